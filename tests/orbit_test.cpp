/*
 * Holds the orbit constants to their bit patterns, and the radius to one double and one printed
 * line. The comparisons are exact, with no tolerance, so even a last-bit change in a constant
 * fails.
 */
#include "orbitradius/orbit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

TEST(OrbitConstants, HaveTheirExactBitPatterns) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(lookangle::DAY_SECONDS), 0x40F5180000000000U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(lookangle::GM_TIMES_DAY), 0x43FDDEFCD8CC46C0U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(lookangle::FOUR_PI_SQUARED), 0x4043BD3CC9BE45E7U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(lookangle::CUBE_ROOT_EXPONENT), 0x3FD55553EF6B5D46U);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(lookangle::METRES_PER_KM), 0x408F400000000000U);
}

TEST(OrbitRadius, IsTheRadiusLookangleUses) {
  EXPECT_EQ(lookangle::orbit_radius_km(), 42240.31010821187);
  // Six decimals: 42240.31010821187 prints as 42240.310108.
  EXPECT_EQ(lookangle::orbit_radius_line(), "42240.310108 Km\n");
}

}  // namespace
