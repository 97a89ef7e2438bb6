#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "sky/earth.h"

// A horizon profile: the elevation of the ground, trees and buildings seen
// from the dish, as a function of true azimuth, and the stretches of the
// geostationary arc that stand above it.
namespace lookangle::sky {

struct HorizonPoint {
  double azimuth;    // degrees clockwise from true north, [0, 360)
  double elevation;  // degrees above the horizon, -10 to 90
};

struct HorizonFile {
  // Sorted by azimuth, one a distinct azimuth; empty when refused.
  std::vector<HorizonPoint> points;
  // Of the text's reading only: the lines not used, in the file's order:
  // the line (from 1) and what is wrong with it, a message without the
  // file's name or line. A line that does not read as a point is skipped
  // and told. Kept when the file is refused, to be shown first.
  std::vector<std::pair<std::size_t, std::string>> problems;
  std::size_t bad_lines = 0;  // how many lines were told so
  // Not empty when the file is refused as a whole (an azimuth outside 0 to
  // 360, an elevation outside -10 to 90, one azimuth, 360 being 0, at two
  // elevations, fewer than two distinct points, a line longer than
  // SourceReader::kLongestLine, 64 KiB without a point, a failed read): why,
  // as a message without the file's name or line. Points at one azimuth of
  // one elevation are one point, as a profile closed at 360 gives 0 twice.
  std::string refused;
  // The line whose point refused the file, from 1; 0 when no one line did.
  std::size_t refused_line = 0;
  int read_error = 0;  // the errno of a read that failed, which refused the file
};

// Where a bad line of a horizon file goes as it is read: its line (from 1)
// and what is wrong with it.
using HorizonProblemSink = std::function<void(std::size_t line, std::string what)>;

// Reads a horizon profile from `source` as it comes: lines of
// `AZIMUTH ELEVATION` in degrees, the two decimal numbers separated by
// blanks (spaces, tabs) or one comma with blanks about it or not; a `#`
// starts a comment to the end of its line; blank lines are skipped; CR LF
// line ends and a UTF-8 byte-order mark at the start are allowed. Points may
// come in any order. Memory holds the points and one line. Never throws
// (but std::bad_alloc, and what `problem` throws).
HorizonFile read_horizon(const ByteSource& source, const HorizonProblemSink& problem);

// The same for a whole text in memory, its bad lines collected in `problems`.
HorizonFile read_horizon(std::string_view text);

// The horizon's elevation (degrees) at `azimuth` (degrees, any turn):
// linear in azimuth between the points about it, and between the last and
// the first across north. `sorted` is as read_horizon gives it: by azimuth,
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
