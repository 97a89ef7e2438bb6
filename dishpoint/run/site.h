#pragma once

// The observer's site: two angles, LAT,LON as a map copies it, or the
// environment's ICBM_LONG and ICBM_LAT.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/console.h"
#include "common/io.h"
#include "dishpoint/run/plan.h"
#include "readers/places.h"
#include "sky/earth.h"

namespace lookangle::dish {

// The observer's site from its two angles, or a place's name; `error`
// names the bad one, and `status` is the run's exit status for it: 2 for a
// usage error, 1 for a gazetteer that cannot be read.
struct SiteValue {
  SiteValue() = default;
  SiteValue(sky::Site where, std::string why, std::optional<places::Place> named = std::nullopt,
            int exit_status = 2)
      : site(where), error(std::move(why)), place(std::move(named)), status(exit_status) {}

  sky::Site site{};
  std::string error;
  std::optional<places::Place> place;  // the place a name gave
  int status = 2;
  // Said on standard error with the answer: the order a site of two bare
  // numbers was read in, which a map would have written the other way.
  std::string note{};
};

// The gazetteer of a run: its file read the first time a name is looked up
// (DISHPOINT_PLACES, else beside the program or in ../share/lookangle/ from
// it), so that a run by coordinates never reads it.
class PlaceBook {
 public:
  explicit PlaceBook(Console& console) : console_(console) {}

  // The gazetteer, or none with why in `error`.
  const places::Gazetteer* gazetteer(std::string& error);

  // The file it was read from.
  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  Console& console_;
  bool tried_ = false;
  std::optional<places::Gazetteer> gazetteer_;
  std::string error_;
  std::string path_;
};

// The site of a place's name ("Manchester", "Köln", "Springfield, IL, US"):
// the place's centre, at `height_m`. A name of several places without one
// clearly the most populous is an error that lists them with the operand that
// picks each; a name of none gives the nearest names.
SiteValue place_site(PlaceBook& book, std::string_view operand, double height_m);

// Whether an operand may name a place: neither a LAT,LON nor an angle.
bool may_be_place(std::string_view operand);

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

// The run's answer to a site that could not be had: a usage error, or a
// gazetteer not read (status 1).
int site_failure(ProgramOutput& output, const SiteValue& site);

// The observer from the environment, ICBM_LONG and ICBM_LAT.
SiteValue environment_site(Console& console, const Inputs& inputs);

// The observer of one look: the operands, or the environment when only the
// satellite is given.
SiteValue operand_site(Console& console, const Inputs& inputs, PlaceBook& book);

// The observer of --list: LONGITUDE LATITUDE, or the environment.
SiteValue list_site(Console& console, const Inputs& inputs, PlaceBook& book);

}  // namespace lookangle::dish
