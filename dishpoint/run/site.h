#pragma once

// The observer's site: two angles, LAT,LON as a map copies it, or the
// environment's ICBM_LONG and ICBM_LAT.
#include <string>
#include <string_view>

#include "common/console.h"
#include "dishpoint/run/plan.h"
#include "sky/earth.h"

namespace lookangle::dish {

// The observer's site from its two angles; `error` names the bad one.
struct SiteValue {
  sky::Site site{};
  std::string error;
  // Said on standard error with the answer: the order a site of two bare
  // numbers was read in, which a map would have written the other way.
  std::string note{};
};

// The site of LONGITUDE and LATITUDE, their names in the messages; the
// height --height's.
SiteValue read_site(std::string_view longitude, std::string_view latitude,
                    std::string_view longitude_name, std::string_view latitude_name,
                    const Inputs& inputs);

// Whether an operand is a site as a map copies it, LAT,LON: no angle has a
// comma, but for a decimal one (2,24W), which is not a site.
bool is_map_site(std::string_view operand);

// The site of one operand LAT,LON in signed decimal degrees, north and east
// positive, as a map copies it: "53.48,-2.24", "53.48, -2.24".
SiteValue map_site(std::string_view operand, double height_m);

// The observer from the environment, ICBM_LONG and ICBM_LAT.
SiteValue environment_site(Console& console, const Inputs& inputs);

// The observer of one look: the operands, or the environment when only the
// satellite is given.
SiteValue operand_site(Console& console, const Inputs& inputs);

// The observer of --list: LONGITUDE LATITUDE, or the environment.
SiteValue list_site(Console& console, const Inputs& inputs);

}  // namespace lookangle::dish
