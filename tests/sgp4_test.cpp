#include "sky/sgp4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/exact_arithmetic.h"
#include "readers/element_files.h"
#include "sky/sidereal.h"

namespace lookangle::sky {
// For GoogleTest's messages.
void PrintTo(Sgp4Error error, std::ostream* out) {
  *out << static_cast<int>(error) << " (" << describe(error) << ")";
}
}  // namespace lookangle::sky

namespace {

using lookangle::sky::ElementSet;
using lookangle::sky::Instant;
using lookangle::sky::propagate;
using lookangle::sky::sgp4_init;
using lookangle::sky::Sgp4Error;
using lookangle::sky::Vector;

std::string read_file(const std::string& name) {
  std::ifstream in(std::string(SGP4_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

double number(const std::string& text) {
  char* end = nullptr;
  return std::strtod(text.c_str(), &end);
}

// One case of SGP4-VER.TLE: its element set, and the run's stop and step
// minutes, which line 2 carries after column 69.
struct VerificationCase {
  ElementSet elements;
  double stop = 0;
  double step = 0;
};

// The verification's error cases were edited by hand and keep no checksums.
std::vector<VerificationCase> read_cases(const std::string& text) {
  const lookangle::sky::ElementFile file =
      lookangle::sky::read_elements(text, "SGP4-VER.TLE", {.tle_checksums = false});
  EXPECT_TRUE(file.problems.empty());
  const std::vector<std::string> lines = lines_of(text);
  std::vector<VerificationCase> cases;
  for (const ElementSet& set : file.sets) {
    VerificationCase c{set};
    const std::string& line2 = set.line < lines.size() ? lines[set.line] : lines.back();
    EXPECT_EQ(line2.rfind("2 ", 0), 0U) << "line " << set.line + 1;
    std::istringstream run(line2.size() > 69 ? line2.substr(69) : std::string());
    double start = 0;
    run >> start >> c.stop >> c.step;
    cases.push_back(c);
  }
  return cases;
}

// The case of the object numbered `norad`, or none.
const VerificationCase* case_numbered(const std::vector<VerificationCase>& cases,
                                      std::uint32_t norad) {
  const auto found = std::find_if(cases.begin(), cases.end(), [&](const VerificationCase& v) {
    return v.elements.norad == norad;
  });
  return found == cases.end() ? nullptr : &*found;
}

// A block of tcppver.out: the catalogue number and its rows of minutes,
// position (km) and velocity (km/s).
struct Row {
  double minutes;
  Vector r, v;
};
struct Expected {
  std::uint32_t norad = 0;
  std::vector<Row> rows;
};

std::vector<Expected> read_expected(const std::string& text) {
  std::vector<Expected> blocks;
  for (const std::string& line : lines_of(text)) {
    std::istringstream in(line);
    std::vector<std::string> fields{std::istream_iterator<std::string>(in),
                                    std::istream_iterator<std::string>()};
    if (fields.size() == 2 && fields[1] == "xx") {
      blocks.push_back({static_cast<std::uint32_t>(number(fields[0])), {}});
    } else if (fields.size() >= 7 && !blocks.empty()) {
      blocks.back().rows.push_back({number(fields[0]),
                                    {number(fields[1]), number(fields[2]), number(fields[3])},
                                    {number(fields[4]), number(fields[5]), number(fields[6])}});
    }
  }
  return blocks;
}

// The largest difference on an axis: the published rows are rounded on each
// axis, to 1e-8 km and 1e-9 km/s.
double distance(const Vector& a, const Vector& b) {
  return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

// Where the published run stops early: the satellite (and which of its cases,
// for 20413 has two), the error met at the next step, and whether the error
// is met at the epoch already, in the initialisation.
struct Failure {
  std::uint32_t norad;
  std::size_t occurrence;
  Sgp4Error error;
  bool at_epoch;
};
const Failure kFailures[] = {
    {20413, 1, Sgp4Error::decayed, false},            // a perigee under the surface, years on
    {22312, 0, Sgp4Error::eccentricity, false},       // re-entering: drag takes e below -0.001
    {28350, 0, Sgp4Error::eccentricity, false},       // perigee 127 km: drag takes e below -0.001
    {28872, 0, Sgp4Error::decayed, false},            // sub-orbital, lost in 50 minutes
    {29141, 0, Sgp4Error::decayed, false},            // the last stage of decay
    {33333, 0, Sgp4Error::semi_latus_rectum, false},  // eccentricity 0.995, heavy drag
    {33334, 0, Sgp4Error::perturbed_eccentricity, true},  // 1e-5 revolutions a day
};

// Every case of SGP4-VER.TLE at every minute of tcppver.out, positions within
// 1e-6 km and velocities within 1e-9 km/s on each axis, and the early stops
// of the published run met with their errors at the next step.
TEST(Sgp4, MatchesThePublishedVerificationStates) {
  const std::vector<VerificationCase> cases = read_cases(read_file("SGP4-VER.TLE"));
  const std::vector<Expected> expected = read_expected(read_file("tcppver.out"));
  ASSERT_EQ(cases.size(), 33U);
  ASSERT_EQ(expected.size(), cases.size());

  double worst_r = 0;
  double worst_v = 0;
  std::uint32_t worst_r_norad = 0;
  std::uint32_t worst_v_norad = 0;
  std::size_t rows = 0;
  std::size_t failures_seen = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const ElementSet& elements = cases[k].elements;
    ASSERT_EQ(elements.norad, expected[k].norad);
    const auto occurrence = static_cast<std::size_t>(std::count_if(
        cases.begin(), cases.begin() + static_cast<std::ptrdiff_t>(k),
        [&](const VerificationCase& c) { return c.elements.norad == elements.norad; }));
    const Failure* failure = nullptr;
    for (const Failure& f : kFailures) {
      if (f.norad == elements.norad && f.occurrence == occurrence) {
        failure = &f;
      }
    }
    SCOPED_TRACE("satellite " + std::to_string(elements.norad));

    const lookangle::sky::Sgp4Init init = sgp4_init(elements);
    if (failure != nullptr && failure->at_epoch) {
      // The published run prints the previous case's last state for it.
      EXPECT_EQ(init.error, failure->error);
      ++failures_seen;
      continue;
    }
    ASSERT_TRUE(init.ok()) << describe(init.error);
    for (const Row& row : expected[k].rows) {
      const lookangle::sky::Sgp4Result result = propagate(init.propagator, row.minutes);
      ASSERT_TRUE(result.ok()) << row.minutes << " min: " << describe(result.error);
      const double dr = distance(result.state.position_km, row.r);
      const double dv = distance(result.state.velocity_km_s, row.v);
      EXPECT_LT(dr, 1e-6) << row.minutes << " min";
      EXPECT_LT(dv, 1e-9) << row.minutes << " min";
      if (dr > worst_r) {
        worst_r = dr;
        worst_r_norad = elements.norad;
      }
      if (dv > worst_v) {
        worst_v = dv;
        worst_v_norad = elements.norad;
      }
      ++rows;
    }
    const double last = expected[k].rows.back().minutes;
    if (failure == nullptr) {
      EXPECT_NEAR(last, cases[k].stop, 1e-6) << "the run stops early";
    } else {
      const double next = last + cases[k].step;
      EXPECT_LT(next, cases[k].stop + 1e-6);
      const lookangle::sky::Sgp4Result result = propagate(init.propagator, next);
      EXPECT_EQ(result.error, failure->error) << next << " min";
      ++failures_seen;
    }
  }
  EXPECT_EQ(failures_seen, std::size(kFailures));
  EXPECT_EQ(rows, 666U);
  std::printf("%zu states: worst position %.3g km (%u), velocity %.3g km/s (%u)\n", rows, worst_r,
              worst_r_norad, worst_v, worst_v_norad);
  RecordProperty("worst_position_km", std::to_string(worst_r));
  RecordProperty("worst_velocity_km_s", std::to_string(worst_v));
}

bool same(const lookangle::sky::StateVector& a, const lookangle::sky::StateVector& b) {
  const auto equal = [](const Vector& u, const Vector& v) {
    return u.x == v.x && u.y == v.y && u.z == v.z;
  };
  return equal(a.position_km, b.position_km) && equal(a.velocity_km_s, b.velocity_km_s);
}

// The resonance integrator keeps no memory between calls: backwards, forwards
// and repeated calls give the same bits.
TEST(Sgp4, DependsOnTheTimeAlone) {
  const std::vector<VerificationCase> cases = read_cases(read_file("SGP4-VER.TLE"));
  for (const std::uint32_t norad : {8195U, 24208U}) {  // 12-hour and 24-hour resonance
    const VerificationCase* const c = case_numbered(cases, norad);
    ASSERT_NE(c, nullptr);
    const lookangle::sky::Sgp4Init init = sgp4_init(c->elements);
    ASSERT_TRUE(init.ok());
    const lookangle::sky::Sgp4Result first = propagate(init.propagator, 2000.0);
    ASSERT_TRUE(first.ok());
    for (const double t : {5000.0, -3000.0, 2000.0, 10.0, 2000.0}) {
      const lookangle::sky::Sgp4Result r = propagate(init.propagator, t);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(same(r.state, first.state), t == 2000.0) << norad << " at " << t << " min";
    }
    const Instant at{c->elements.epoch.unix_seconds + (2000.0 * 60)};
    EXPECT_TRUE(same(propagate(init.propagator, at).state, first.state)) << norad;
  }
}

// Resonance steps kept from the calls before give the bits of a propagator
// made afresh for each time: forward, backward and in a shuffled order,
// on whole steps, just either side of them and across the epoch.
TEST(Sgp4, KeptResonanceStepsChangeNoBit) {
  const std::vector<VerificationCase> cases = read_cases(read_file("SGP4-VER.TLE"));
  std::vector<double> times;
  for (int k = -12; k <= 60; ++k) {
    for (const double off : {-1e-9, 0.0, 1e-9, 0.37, 359.5, 719.999}) {
      times.push_back(k * 720.0 + off);
    }
  }
  std::vector<double> backward(times.rbegin(), times.rend());
  std::vector<double> shuffled = times;
  std::mt19937 random(26);  // a fixed order, the same every run
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  for (const std::uint32_t norad : {8195U, 24208U}) {  // 12-hour and 24-hour resonance
    const VerificationCase* const c = case_numbered(cases, norad);
    ASSERT_NE(c, nullptr);
    const lookangle::sky::Sgp4Init init = sgp4_init(c->elements);
    ASSERT_TRUE(init.ok());
    for (const std::vector<double>* order : {&times, &backward, &shuffled}) {
      lookangle::sky::ResonanceSteps steps;
      for (const double t : *order) {
        const lookangle::sky::Sgp4Result kept = propagate(init.propagator, t, steps);
        const lookangle::sky::Sgp4Result fresh = propagate(sgp4_init(c->elements).propagator, t);
        ASSERT_EQ(kept.error, fresh.error) << norad << " at " << t << " min";
        ASSERT_TRUE(same(kept.state, fresh.state)) << norad << " at " << t << " min";
      }
      EXPECT_EQ(steps.forward.size(), 61u) << norad;  // the epoch and 60 steps on
      EXPECT_EQ(steps.backward.size(), 13u) << norad;
    }
  }
}

// A time that is no number (NaN, infinite) is refused, by every model and
// with steps kept or not, rather than integrated toward.
TEST(Sgp4, RefusesATimeThatIsNoNumber) {
  const std::vector<VerificationCase> cases = read_cases(read_file("SGP4-VER.TLE"));
  for (const std::uint32_t norad : {5U, 8195U, 24208U}) {  // near-Earth, 12- and 24-hour
    const VerificationCase* const c = case_numbered(cases, norad);
    ASSERT_NE(c, nullptr);
    const lookangle::sky::Sgp4Init init = sgp4_init(c->elements);
    ASSERT_TRUE(init.ok());
    for (const double t :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
      lookangle::sky::ResonanceSteps steps;
      EXPECT_EQ(propagate(init.propagator, t).error, Sgp4Error::time) << norad;
      EXPECT_EQ(propagate(init.propagator, t, steps).error, Sgp4Error::time) << norad;
    }
  }
}

TEST(Sgp4, RefusesElementsOutOfRange) {
  ElementSet e;
  e.mean_motion = 1.0027;
  e.eccentricity = 1;
  EXPECT_EQ(sgp4_init(e).error, Sgp4Error::eccentricity);
  e.eccentricity = 0.001;
  e.mean_motion = 0;
  EXPECT_EQ(sgp4_init(e).error, Sgp4Error::mean_motion);
  EXPECT_EQ(describe(Sgp4Error::decayed), "the satellite has decayed");
}

// Elements no orbit has, each alone in a good set (a near-Earth one and a
// 24-hour one): the propagator refuses them, at the start or at a time, and
// never gives a position or velocity that is not a finite number.
TEST(Sgp4, ElementsNoOrbitHasGiveAnErrorNeverANonFiniteState) {
  const std::vector<VerificationCase> cases = read_cases(read_file("SGP4-VER.TLE"));
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double ElementSet::*member;
    double value;
  };
  const Case changes[] = {
      {"mean motion 1e308", &ElementSet::mean_motion, 1e308},
      {"mean motion 1e200", &ElementSet::mean_motion, 1e200},
      {"mean motion NaN", &ElementSet::mean_motion, kNaN},
      {"mean motion infinite", &ElementSet::mean_motion, kInfinity},
      {"eccentricity NaN", &ElementSet::eccentricity, kNaN},
      {"inclination NaN", &ElementSet::inclination, kNaN},
      {"node infinite", &ElementSet::raan, kInfinity},
      {"mean anomaly NaN", &ElementSet::mean_anomaly, kNaN},
      {"BSTAR 1e308", &ElementSet::bstar, 1e308},
      {"BSTAR NaN", &ElementSet::bstar, kNaN},
  };
  for (const std::uint32_t norad : {5U, 24208U}) {
    const VerificationCase* const c = case_numbered(cases, norad);
    ASSERT_NE(c, nullptr);
    for (const Case& change : changes) {
      ElementSet elements = c->elements;
      elements.*change.member = change.value;
      const lookangle::sky::Sgp4Init init = sgp4_init(elements);
      bool refused = !init.ok();
      for (const double t : {0.0, 1.0, 1440.0, -1440.0}) {
        if (!init.ok()) {
          break;
        }
        const lookangle::sky::Sgp4Result result = propagate(init.propagator, t);
        const auto& r = result.state.position_km;
        const auto& v = result.state.velocity_km_s;
        EXPECT_TRUE(!result.ok() ||
                    (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) &&
                     std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)))
            << norad << " " << change.what << " at " << t << " min";
        refused = refused || !result.ok();
      }
      EXPECT_TRUE(refused) << norad << " " << change.what;
    }
  }
}

// The exact remainder is the library's fmod bit for bit: for the sidereal
// time's 2π and divisors of other sizes, on whole multiples and a last place
// either side of them (where the quotient rounds to a whole number), signed
// zeros, values of every size, and what is no finite number.
TEST(ExactRemainder, IsTheLibrarysFmodBitForBit) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  std::mt19937_64 random(628318);  // a fixed seed, the same every run
  std::uniform_real_distribution<double> unit(-1, 1);
  int checked = 0;
  for (const double y : {2 * std::numbers::pi, 360.0, 1.0, 0.1, 1e-3, 7.25e5}) {
    std::vector<double> values{0.0,
                               -0.0,
                               1e-310,
                               -1e-310,
                               y,
                               -y,
                               std::nextafter(y, 0.0),
                               4503599627370496.0 * y,
                               1e300,
                               -1e300,
                               kInfinity,
                               -kInfinity,
                               std::numeric_limits<double>::quiet_NaN()};
    for (int q = -3000; q <= 3000; q += 7) {
      const double whole = q * y;
      values.insert(values.end(), {whole, std::nextafter(whole, kInfinity),
                                   std::nextafter(whole, -kInfinity), whole + (y / 3)});
    }
    for (int i = 0; i < 20000; ++i) {
      values.push_back(unit(random) * y * std::pow(10.0, i % 17));
    }
    for (const double x : values) {
      const double got = lookangle::exact_remainder(x, y);
      const double want = std::fmod(x, y);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x << " " << y;
      } else {
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << std::hexfloat << x << " " << y;
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000);
}

// Vallado's example: 1992-08-20 12:14 UT1 is 152.578787810° of GMST (to
// 4e-8°, the rounding of the example's Julian centuries; the formula
// evaluated exactly gives 152.5787878516575°).
TEST(Sidereal, GivesThePublishedGreenwichMeanSiderealTime) {
  const Instant t{714312000.0 + 14 * 60};  // 1992-08-20T12:14:00Z
  EXPECT_NEAR(lookangle::sky::gmst_1982(t) * 180 / std::numbers::pi, 152.578787810, 5e-8);
  EXPECT_NEAR(lookangle::sky::gmst_1982(t) * 180 / std::numbers::pi, 152.5787878516575, 1e-10);
  const Instant j2000{lookangle::sky::kUnixSecondsOfJ2000};  // 280.46061837504°
  EXPECT_NEAR(lookangle::sky::gmst_1982(j2000) * 180 / std::numbers::pi, 280.46061837504, 1e-10);
}

TEST(Sidereal, TurnsTemeAboutThePoleByTheSiderealTime) {
  const Instant t{714312000.0 + 14 * 60};
  const double theta = lookangle::sky::gmst_1982(t);
  const Vector a{7000, -1200, 3000};
  const Vector b = lookangle::sky::teme_to_earth_fixed(a, t);
  EXPECT_NEAR(lookangle::sky::norm(b), lookangle::sky::norm(a), 1e-9);
  EXPECT_EQ(b.z, a.z);
  // The x axis of TEME lies at longitude −θ.
  const Vector x = lookangle::sky::teme_to_earth_fixed({1, 0, 0}, t);
  EXPECT_NEAR(std::atan2(x.y, x.x),
              -(theta > std::numbers::pi ? theta - 2 * std::numbers::pi : theta), 1e-15);
}

}  // namespace
