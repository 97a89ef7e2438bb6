#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "sky/earth.h"
#include "sky/time.h"

// The Sun's place over a stretch of time, worked out once and read by every
// search over it (a batch's sites and satellites): Chebyshev segments of the
// place of date of sun.h and of the equation of the equinoxes.
namespace lookangle::sky {

class SunTable {
 public:
  // Segments of this many days, each a polynomial of this degree in time
  // through the place at its Chebyshev-Lobatto nodes (both ends among
  // them, so that neighbouring segments meet there). Over 2000 to 2100 the
  // table strays under 2e-11° from the direct place between its nodes, no
  // more than the rounding of the direct place itself (eight days of 11th
  // degree stray as little; 32 days of 12th, 3e-9°). 0.75 places of the Sun
  // a day to make.
  static constexpr double kSegmentDays = 16;
  static constexpr int kDegree = 12;

  // A table that covers no instant: every position is sun_position's.
  SunTable() = default;

  // A table that covers [from - 2 days, from + days + 2 days]: the searches
  // of a window reach somewhat beyond its ends.
  SunTable(Instant from, double days);

  // The Sun's centre at `t`, km, Earth-fixed: sun_position(t) to within
  // 1e-10° in direction where the table covers `t`, and sun_position(t)
  // itself elsewhere.
  [[nodiscard]] Vector position(Instant t) const;

  [[nodiscard]] bool covers(Instant t) const {
    return t.unix_seconds >= start_ && t.unix_seconds <= end_;
  }

 private:
  // The Chebyshev coefficients of one segment, the position's x, y and z
  // (km) and the equation of the equinoxes (radians) interleaved by degree.
  using Segment = std::array<double, std::size_t{4} * (kDegree + 1)>;
  double start_ = 0;  // Unix seconds: the first segment's start
  double end_ = -1;   // the last one's end; before start_ for a table of none
  std::vector<Segment> segments_;
};

}  // namespace lookangle::sky
