#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sky/earth.h"

// A horizon profile: the elevation of the ground, trees and buildings seen
// from the dish, as a function of true azimuth, and the stretches of the
// geostationary arc that stand above it.
namespace lookangle::sky {

struct HorizonPoint {
  double azimuth;    // degrees clockwise from true north, [0, 360)
  double elevation;  // degrees above the horizon, -10 to 90
};

// The horizon's elevation (degrees) at `azimuth` (degrees, any turn):
// linear in azimuth between the points about it, and between the last and
// the first across north. `sorted` is as a horizon file gives it (read_horizon): by azimuth,
// distinct, in [0, 360). One point is a level horizon; none hides nothing
// (−90). A binary search: O(log n).
double horizon_elevation(const std::vector<HorizonPoint>& sorted, double azimuth);

// The stretches of the geostationary arc seen from `observer` whose
// elevation is at least both `mask_deg` and the horizon of `sorted` (as for
// horizon_elevation) at their azimuth: parts of the mask's own arc
// (Observer::visible_arc), west to east from its west end, each as an Arc
// (longitudes in (-180, 180]; `east` below `west` when it crosses 180°).
// Ends cut by the horizon are within 1e-9° of where the elevation meets it,
// on the side that clears; the others are the mask's arc's, exactly. The
// whole arc (Arc::whole) stays whole only when nothing of it is hidden; cut,
// its stretches are ordinary, from -180° eastward, the one through 180°
// joined into one and last. Empty when nothing clears.
//
// No stretch is missed, however narrow: the horizon's points are found on
// the arc in closed form, pieces of the arc that clear or are hidden by a
// margin are settled by bounds, and where the elevation less a straight
// piece of the horizon might rise over it and fall back between two
// evaluations its turning point is found. At the zenith (a site on the
// equator, the satellite on its meridian) the azimuth means nothing and the
// mask alone counts.
std::vector<Arc> visible_arcs(const Observer& observer, double mask_deg,
                              const std::vector<HorizonPoint>& sorted);

}  // namespace lookangle::sky
