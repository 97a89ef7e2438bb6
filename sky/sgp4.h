#pragma once

#include <string_view>
#include <vector>

#include "sky/earth.h"
#include "sky/elements.h"
#include "sky/time.h"

// SGP4 and SDP4, the propagators that mean elements from an element service
// are made for: Spacetrack Report #3 (Hoots and Roehrich, 1980) with the
// corrections of "Revisiting Spacetrack Report #3" (Vallado, Crawford,
// Hujsak and Kelso, AIAA 2006-6753), WGS-72 constants, the improved mode of
// operation. Orbits of 225 minutes or longer take the deep-space terms: the
// Sun's and the Moon's, and the resonances of 12-hour and 24-hour orbits.
namespace lookangle::sky {

// The published error conditions, with their published numbers.
enum class Sgp4Error {
  none = 0,
  eccentricity = 1,            // mean eccentricity below -0.001, or 1 or more
  mean_motion = 2,             // mean motion not above zero
  perturbed_eccentricity = 3,  // eccentricity with the lunar-solar periodics outside [0, 1]
  semi_latus_rectum = 4,       // negative semi-latus rectum
  suborbital = 5,              // reserved: epoch elements below the surface (not raised)
  decayed = 6,                 // the satellite is below the Earth's surface
  time = 7,                    // the time asked for is not a finite number
  // Not one of the published conditions: elements far outside any orbit
  // (a mean motion of 1e308) that give a position or velocity that is not
  // a finite number.
  not_finite = 8,
};

// A short English text for messages, e.g. "the satellite has decayed".
std::string_view describe(Sgp4Error error);

// A position and velocity in TEME, the true equator and mean equinox of the
// instant: the frame the propagators give.
struct StateVector {
  Vector position_km;
  Vector velocity_km_s;
};

// The initialised state of the propagator for one element set: the elements
// in the model's units (radians, radians a minute, Earth radii) and every
// coefficient that does not change with time. A plain value, to copy freely;
// its members are the model's own and only worth reading for diagnosis.
struct Propagator {
  Instant epoch{0};

  // Mean elements at the epoch. mean_motion is the Brouwer ("un-Kozai'd")
  // mean motion, radians a minute; semi_major_axis in Earth radii.
  double eccentricity = 0;
  double inclination = 0;
  double raan = 0;
  double argument_of_perigee = 0;
  double mean_anomaly = 0;
  double mean_motion = 0;
  double semi_major_axis = 0;
  double bstar = 0;

  bool deep_space = false;       // period of 225 minutes or more: SDP4
  bool simplified_drag = false;  // perigee under 220 km, or deep space: drag to t² only

  // Secular rates of the mean anomaly, argument of perigee and node (radians a minute).
  double mean_anomaly_rate = 0;
  double perigee_rate = 0;
  double node_rate = 0;

  // Drag (the report's C1, C4, C5, D2 to D4 and their products).
  double c1 = 0, c4 = 0, c5 = 0;
  double d2 = 0, d3 = 0, d4 = 0;
  double t2cof = 0, t3cof = 0, t4cof = 0, t5cof = 0;
  double omgcof = 0, xmcof = 0, nodecf = 0;
  double eta = 0, delmo = 0, sin_mean_anomaly = 0;

  // Functions of the inclination of the short-period and long-period terms.
  double con41 = 0;   // 3 cos² i − 1
  double x1mth2 = 0;  // 1 − cos² i
  double x7thm1 = 0;  // 7 cos² i − 1
  double xlcof = 0, aycof = 0;

  // The lunar-solar terms of one body (the Sun's, then the Moon's): the
  // amplitudes of its long-period terms in e, i, M, ω and Ω, and its mean
  // anomaly (radians at the epoch, radians a minute) and eccentricity.
  struct ThirdBody {
    double e2 = 0, e3 = 0, i2 = 0, i3 = 0;
    double l2 = 0, l3 = 0, l4 = 0;
    double gh2 = 0, gh3 = 0, gh4 = 0;
    double h2 = 0, h3 = 0;
    double mean_anomaly = 0, rate = 0, eccentricity = 0;
  };
  ThirdBody sun, moon;

  // Secular rates of the deep-space terms (per minute).
  double dedt = 0, didt = 0, dmdt = 0, domdt = 0, dnodt = 0;

  // Resonance with the Earth's rotation.
  enum class Resonance { none, synchronous, half_day };
  Resonance resonance = Resonance::none;
  double gsto = 0;  // Greenwich sidereal angle at the epoch, radians
  double xfact = 0, xlamo = 0;
  double del1 = 0, del2 = 0, del3 = 0;  // 24-hour terms
  double d2201 = 0, d2211 = 0, d3210 = 0, d3222 = 0, d4410 = 0;
  double d4422 = 0, d5220 = 0, d5232 = 0, d5421 = 0, d5433 = 0;  // 12-hour terms
};

// A state, or the error condition met at that time.
struct Sgp4Result {
  StateVector state{};  // zeros when error is set
  Sgp4Error error = Sgp4Error::none;

  [[nodiscard]] bool ok() const { return error == Sgp4Error::none; }
};

// The propagator for `elements`, or the error condition they meet: the
// initialisation propagates to the epoch, as published, and elements that
// fail there are refused (so do an eccentricity of 1 or more and a mean
// motion not above zero, before any arithmetic, and a number that is not
// finite, as not_finite). The elements are in the units of elements.h; no
// propagation gives a position or velocity that is not a finite number.
struct Sgp4Init {
  Propagator propagator;  // usable when error is none
  Sgp4Error error = Sgp4Error::none;

  [[nodiscard]] bool ok() const { return error == Sgp4Error::none; }
};
Sgp4Init sgp4_init(const ElementSet& elements);

// The state at `minutes_since_epoch` (negative before the epoch). A function
// of its arguments alone: the resonance integrator starts from the epoch on
// every call, so calls in any order give the same answers.
Sgp4Result propagate(const Propagator& propagator, double minutes_since_epoch);

// The state at the instant `t`.
Sgp4Result propagate(const Propagator& propagator, Instant t);

// The states the resonance integrator of one propagator has passed through,
// at its whole steps of 720 minutes from the epoch, forward and backward: a
// propagation given them continues from the step nearest its time, not the
// epoch, and keeps the steps it passes. The integration from the epoch goes
// through the same steps with the same numbers, so an answer is the same
// bits as propagate's without them, whatever the calls before it and their
// order. A track or a search then costs its looks, not their distance from
// the epoch. One ResonanceSteps serves one propagator (as made for it, empty
// at first); a plain value, which like any other is not to be changed from
// two threads at once. Propagators without a resonance never use it.
struct ResonanceSteps {
  struct Step {
    double mean_longitude;  // the integrator's λ, radians
    double mean_motion;     // its n, radians a minute
  };
  std::vector<Step> forward;   // at 0, 720, 1440, ... minutes
  std::vector<Step> backward;  // at 0, -720, -1440, ... minutes
};

// As propagate(propagator, minutes_since_epoch), continuing from `steps`.
Sgp4Result propagate(const Propagator& propagator, double minutes_since_epoch,
                     ResonanceSteps& steps);

// As propagate(propagator, t), continuing from `steps`.
Sgp4Result propagate(const Propagator& propagator, Instant t, ResonanceSteps& steps);

}  // namespace lookangle::sky
