#include "sky/sun_table.h"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "sky/sun.h"

namespace lookangle::sky {

namespace {

constexpr double kSegmentSeconds = SunTable::kSegmentDays * kSecondsPerDay;
constexpr std::size_t kNodes = SunTable::kDegree + 1;
// Days covered beyond each end of the window asked for.
constexpr double kMarginDays = 2;

using Place = std::array<double, 4>;  // x, y, z (km) and the equation of the equinoxes
using Nodes = std::array<Place, kNodes>;

Place place_at(double unix_seconds) {
  const SunOfDate sun = sun_of_date(sun_days_tt(Instant{unix_seconds}));
  return {sun.position.x, sun.position.y, sun.position.z, sun.equation_of_equinoxes};
}

// cos(π j k / n): the Chebyshev polynomial of degree k at node j.
using Cosines = std::array<std::array<double, kNodes>, kNodes>;

Cosines node_cosines() {
  Cosines cosines{};
  for (std::size_t j = 0; j < kNodes; ++j) {
    for (std::size_t k = 0; k < kNodes; ++k) {
      cosines.at(j).at(k) = std::cos(std::numbers::pi * static_cast<double>(j) *
                                     static_cast<double>(k) / SunTable::kDegree);
    }
  }
  return cosines;
}

// The coefficients, interleaved by degree, of the polynomials through the
// values at the Lobatto nodes: a_k = (2 / n) Σ'' f_j cos(π j k / n), the
// end nodes' terms halved, and a_0 and a_n halved again.
template <typename Segment>
void fit(const Nodes& values, const Cosines& cosines, Segment& segment) {
  constexpr std::size_t n = SunTable::kDegree;
  for (std::size_t k = 0; k <= n; ++k) {
    for (std::size_t c = 0; c < 4; ++c) {
      double sum = 0;
      for (std::size_t j = 0; j <= n; ++j) {
        const double weight = j == 0 || j == n ? 0.5 : 1;
        sum += weight * values.at(j).at(c) * cosines.at(j).at(k);
      }
      const double scale = k == 0 || k == n ? 1.0 / n : 2.0 / n;
      segment.at((4 * k) + c) = scale * sum;
    }
  }
}

}  // namespace

SunTable::SunTable(Instant from, double days)
    : start_(from.unix_seconds - kMarginDays * kSecondsPerDay) {
  constexpr std::size_t n = kDegree;
  const auto count = static_cast<std::size_t>(std::ceil((days + 2 * kMarginDays) / kSegmentDays));
  segments_.resize(count);
  end_ = count == 0 ? start_ - 1 : start_ + static_cast<double>(count) * kSegmentSeconds;
  const Cosines cosines = node_cosines();
  // The place at the nodes, node j at x = cos(π j / n) of the segment's
  // [-1, 1]: node 0 its end, node n its start, the end of the one before.
  Nodes values{};
  values.at(n) = place_at(start_);
  for (std::size_t i = 0; i < count; ++i) {
    const double a = start_ + static_cast<double>(i) * kSegmentSeconds;
    const double half = kSegmentSeconds / 2;
    if (i > 0) {
      values.at(n) = values.at(0);
    }
    values.at(0) = place_at(a + kSegmentSeconds);
    for (std::size_t j = 1; j < n; ++j) {
      values.at(j) = place_at(a + half + half * cosines.at(1).at(j));
    }
    fit(values, cosines, segments_.at(i));
  }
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
  for (std::size_t k = kDegree; k >= 1; --k) {
    for (std::size_t c = 0; c < 4; ++c) {
      const double b = segment[(4 * k) + c] + 2 * x * b1[c] - b2[c];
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
