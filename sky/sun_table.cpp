#include "sky/sun_table.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "sky/sun.h"

namespace lookangle::sky {

namespace {

constexpr double kSegmentSeconds = SunTable::kSegmentDays * kSecondsPerDay;
constexpr int kNodes = SunTable::kDegree + 1;
// Days covered beyond each end of the window asked for.
constexpr double kMarginDays = 2;

using Place = std::array<double, 4>;  // x, y, z (km) and the equation of the equinoxes

Place place_at(double unix_seconds) {
  const SunOfDate sun = sun_of_date(sun_days_tt(Instant{unix_seconds}));
  return {sun.position.x, sun.position.y, sun.position.z, sun.equation_of_equinoxes};
}

}  // namespace

SunTable::SunTable(Instant from, double days)
    : start_(from.unix_seconds - kMarginDays * kSecondsPerDay) {
  constexpr int n = kDegree;
  const auto count = static_cast<std::size_t>(std::ceil((days + 2 * kMarginDays) / kSegmentDays));
  segments_.resize(count);
  // cos(π j k / n), the nodes' Chebyshev polynomials.
  std::array<std::array<double, kNodes>, kNodes> chebyshev{};
  for (int j = 0; j < kNodes; ++j) {
    for (int k = 0; k < kNodes; ++k) {
      chebyshev.at(j).at(k) = std::cos(std::numbers::pi * j * k / n);
    }
  }
  // The place at the nodes, node j at x = cos(π j / n) of the segment's
  // [-1, 1]: node 0 its end, node n its start, the end of the one before.
  std::array<Place, kNodes> values{};
  values.at(n) = place_at(start_);
  for (std::size_t i = 0; i < count; ++i) {
    const double a = start_ + static_cast<double>(i) * kSegmentSeconds;
    const double half = kSegmentSeconds / 2;
    if (i > 0) {
      values.at(n) = values.at(0);
    }
    values.at(0) = place_at(a + kSegmentSeconds);
    for (int j = 1; j < n; ++j) {
      values.at(j) = place_at(a + half + half * chebyshev.at(1).at(j));
    }
    Segment& segment = segments_.at(i);
    for (int k = 0; k < kNodes; ++k) {
      for (int c = 0; c < 4; ++c) {
        double sum = 0;
        for (int j = 0; j < kNodes; ++j) {
          const double weight = j == 0 || j == n ? 0.5 : 1;
          sum += weight * values.at(j).at(c) * chebyshev.at(j).at(k);
        }
        const double scale = k == 0 || k == n ? 1.0 / n : 2.0 / n;
        segment.at(4 * k + c) = scale * sum;
      }
    }
  }
}

bool SunTable::covers(Instant t) const {
  const double end = start_ + static_cast<double>(segments_.size()) * kSegmentSeconds;
  return t.unix_seconds >= start_ && t.unix_seconds <= end && !segments_.empty();
}

Vector SunTable::position(Instant t) const {
  if (!covers(t)) {
    return sun_position(t);
  }
  const auto i = std::min(static_cast<std::size_t>((t.unix_seconds - start_) / kSegmentSeconds),
                          segments_.size() - 1);
  const double half = kSegmentSeconds / 2;
  const double x =
      (t.unix_seconds - (start_ + static_cast<double>(i) * kSegmentSeconds + half)) / half;
  // Clenshaw's recurrence, the four series at once.
  const Segment& segment = segments_[i];
  Place b1{};
  Place b2{};
  for (int k = kDegree; k >= 1; --k) {
    for (std::size_t c = 0; c < 4; ++c) {
      const double b = segment[4 * k + c] + 2 * x * b1[c] - b2[c];
      b2[c] = b1[c];
      b1[c] = b;
    }
  }
  Place p{};
  for (std::size_t c = 0; c < 4; ++c) {
    p[c] = segment[c] + x * b1[c] - b2[c];
  }
  return earth_fixed_sun({{p[0], p[1], p[2]}, p[3]}, t);
}

}  // namespace lookangle::sky
