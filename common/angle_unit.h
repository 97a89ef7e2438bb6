#pragma once

#include <numbers>

namespace lookangle {

// A degree in radians: degrees × kRadian are radians, radians / kRadian degrees.
inline constexpr double kRadian = std::numbers::pi / 180;

}  // namespace lookangle
