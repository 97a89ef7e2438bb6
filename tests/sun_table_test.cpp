// The table of the Sun's place that a run's searches share, against the
// place worked out directly at every instant.
#include "sky/sun_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "sky/earth.h"
#include "sky/sun.h"
#include "sky/time.h"

namespace {

using lookangle::sky::Instant;
using lookangle::sky::SunTable;
using lookangle::sky::Vector;

constexpr double kDay = 86400;
constexpr double k2000 = 946684800;  // 2000-01-01T00:00:00Z

std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

bool same_bits(const Vector& a, const Vector& b) {
  return bits_of(a.x) == bits_of(b.x) && bits_of(a.y) == bits_of(b.y) &&
         bits_of(a.z) == bits_of(b.z);
}

// A year's table from each 1 January of 2000 to 2099, read at instants
// spread over its whole span (its margins included) that fall at every
// phase of its segments and the day, nodes and segment ends among them:
// within 1e-10° of the direct place in direction (it strays some 2e-11°,
// as much as the direct place's own rounding), the distance within a metre.
TEST(SunTable, HoldsToTheDirectPlaceFrom2000To2100) {
  double worst = 0;
  double worst_distance = 0;
  std::uint64_t state = 12345;
  const auto uniform = [&state] {  // a linear congruential generator: [0, 1)
    state = state * 6364136223846793005U + 1442695040888963407U;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int year = 0; year < 100; ++year) {
    const double from = k2000 + std::floor(year * 365.25) * kDay;
    const SunTable table(Instant{from}, 365);
    const double first = from - 2 * kDay;
    const double last = from + 367 * kDay;
    const auto check = [&](double t) {
      ASSERT_TRUE(table.covers(Instant{t})) << t;
      const Vector read = table.position(Instant{t});
      const Vector direct = lookangle::sky::sun_position(Instant{t});
      worst = std::max(worst, lookangle::sky::angle_between(read, direct));
      worst_distance = std::max(
          worst_distance, std::fabs(lookangle::sky::norm(read) - lookangle::sky::norm(direct)));
    };
    for (int i = 0; i < 400; ++i) {
      check(first + uniform() * (last - first));
    }
    // Each segment's ends and a node between them, exactly.
    for (int segment = 0; first + segment * SunTable::kSegmentDays * kDay <= last; ++segment) {
      const double t = first + segment * SunTable::kSegmentDays * kDay;
      check(t);
      check(t + SunTable::kSegmentDays * kDay / 2);
    }
  }
  EXPECT_LT(worst, 1e-10);
  EXPECT_LT(worst_distance, 1e-3);  // km
}

// Where the table does not reach, and in a table of nothing, the place is
// sun_position's own, to the bit.
TEST(SunTable, BeyondItsSpanIsTheDirectPlace) {
  const double from = 1798761600;  // 2027-01-01
  const SunTable table(Instant{from}, 365);
  for (const double t : {from - 3 * kDay, from + 390 * kDay, from + 2000 * kDay}) {
    EXPECT_FALSE(table.covers(Instant{t}));
    EXPECT_TRUE(same_bits(table.position(Instant{t}), lookangle::sky::sun_position(Instant{t})));
  }
  EXPECT_TRUE(table.covers(Instant{from - 2 * kDay}));
  EXPECT_TRUE(table.covers(Instant{from + 367 * kDay}));
  const SunTable none;
  EXPECT_FALSE(none.covers(Instant{from}));
  EXPECT_TRUE(same_bits(none.position(Instant{from}), lookangle::sky::sun_position(Instant{from})));
}

}  // namespace
