#pragma once

#include "sky/earth.h"
#include "sky/time.h"

namespace lookangle::sky {

// Greenwich mean sidereal time, IAU 1982 (Aoki et al.), in radians in
// [0, 2π), with UT1 taken as UTC. The sidereal time of SGP4's frame.
double gmst_1982(Instant t);

// A vector in TEME (the frame of SGP4) at `t` turned into the Earth-fixed
// frame of earth.h: a rotation by the GMST about z, polar motion ignored
// (the pole wanders under 15 m from its mean position).
Vector teme_to_earth_fixed(const Vector& teme, Instant t);

}  // namespace lookangle::sky
