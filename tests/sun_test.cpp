// The Sun: Meeus's worked example, the Sun-transit outage search against an
// independent scan of the sky, and the instants of a given solar azimuth.
#include "sky/sun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "sky/earth.h"
#include "sky/sidereal.h"
#include "sky/sun_outage.h"
#include "sky/sun_table.h"
#include "sky/time.h"

namespace {

using lookangle::sky::Instant;
using lookangle::sky::Look;
using lookangle::sky::Observer;
using lookangle::sky::Outage;
using lookangle::sky::Site;
using lookangle::sky::Vector;

constexpr double kRadian = std::numbers::pi / 180;
constexpr double kDay = 86400;

// The angle between two directions given as elevation and azimuth (degrees),
// by the haversine formula: another road than the search's vectors.
double separation(const Look& a, const Look& b) {
  const double h = std::pow(std::sin((b.elevation - a.elevation) * kRadian / 2), 2) +
                   std::cos(a.elevation * kRadian) * std::cos(b.elevation * kRadian) *
                       std::pow(std::sin((b.azimuth - a.azimuth) * kRadian / 2), 2);
  return 2 * std::asin(std::sqrt(h)) / kRadian;
}

TEST(SunPlace, MeeusExample) {
  // Meeus, "Astronomical Algorithms" (2nd ed.), Example 25.a: 1992 October
  // 13.0 TD, JDE 2448908.5. His low-accuracy theory alone gives 13h13m31.4s,
  // −7°47'06"; the accurate place he gives from VSOP87 (Example 25.b) is
  // α = 13h13m30.749s, δ = −7°47'01.74", R = 0.99760775 AU. The theory with
  // its periodic terms comes within 0.001° of the accurate place.
  const auto sun = lookangle::sky::sun_place(2448908.5 - 2451545.0);
  const double alpha = (13 + 13 / 60.0 + 30.749 / 3600) * 15;
  const double delta = -(7 + 47 / 60.0 + 1.74 / 3600);
  EXPECT_NEAR((sun.right_ascension - alpha) * std::cos(delta * kRadian), 0, 0.001);
  EXPECT_NEAR(sun.declination, delta, 0.001);
  EXPECT_NEAR(sun.distance_au, 0.99760775, 2e-5);
  // Example 25.a's true obliquity 23.43999° and its Ω = 264.65°, whose
  // nutation in longitude +0.00476° gives the equation of the equinoxes.
  EXPECT_NEAR(sun.obliquity, 23.43999, 1e-5);
  EXPECT_NEAR(sun.equation_of_equinoxes, 0.00476 * std::cos(23.43999 * kRadian), 1e-5);
}

TEST(SunPlace, EarthFixedPositionIsThePlaceTurnedBySiderealTime) {
  // 2026-03-20T12:00Z: the distance is R, and the declination survives the turn.
  const Instant t{1774008000};
  const Vector sun = lookangle::sky::sun_position(t);
  const auto place = lookangle::sky::sun_place(lookangle::sky::days_since_j2000(t) +
                                               lookangle::sky::kTerrestrialMinusUtc / kDay);
  EXPECT_NEAR(lookangle::sky::norm(sun) / lookangle::sky::kAstronomicalUnit, place.distance_au,
              1e-12);
  EXPECT_NEAR(std::asin(sun.z / lookangle::sky::norm(sun)) / kRadian, place.declination, 1e-12);
  // Its longitude is the right ascension less the apparent sidereal time.
  const double sidereal = lookangle::sky::gmst_1982(t) / kRadian + place.equation_of_equinoxes;
  EXPECT_NEAR(
      std::remainder(std::atan2(sun.y, sun.x) / kRadian - place.right_ascension + sidereal, 360.0),
      0, 1e-9);
}

// A satellite on a circular geosynchronous orbit of inclination
// `inclination` crossing the equator northward above `longitude` at
// `node_time` (inclination 0: stationary).
std::function<Vector(Instant)> satellite(double longitude, double inclination = 0,
                                         double node_time = 1772000000) {
  return [=](Instant t) {
    const double r = lookangle::sky::geostationary_radius();
    const double u = 2 * std::numbers::pi * (t.unix_seconds - node_time) / 86164.0905;
    const double i = inclination * kRadian;
    // The orbit turns with the Earth: in the Earth's frame it is the figure
    // eight of an inclined geosynchronous satellite.
    const double x = r * (std::cos(u) * std::cos(u) + std::sin(u) * std::sin(u) * std::cos(i));
    const double y = -r * std::sin(u) * std::cos(u) * (1 - std::cos(i));
    const double l = longitude * kRadian;
    return Vector{std::cos(l) * x - std::sin(l) * y, std::sin(l) * x + std::cos(l) * y,
                  r * std::sin(u) * std::sin(i)};
  };
}

struct OutageCase {
  const char* name;
  Site site;
  double satellite_longitude;
  double inclination;
  double angle;
  double from;  // Unix seconds
  double days;
  int count;
};

void PrintTo(const OutageCase& c, std::ostream* out) { *out << c.name; }

// Whether the Sun is within `angle` of the satellite, both above the horizon.
bool inside(const Observer& site, const std::function<Vector(Instant)>& satellite_at, double t,
            double angle) {
  const Look sun = lookangle::sky::sun_look(site, Instant{t});
  const Look sat = site.look_at(satellite_at(Instant{t}));
  return sun.elevation > 0 && sat.elevation > 0 && separation(sun, sat) <= angle;
}

double separation_at(const Observer& site, const std::function<Vector(Instant)>& satellite_at,
                     double t) {
  return separation(lookangle::sky::sun_look(site, Instant{t}),
                    site.look_at(satellite_at(Instant{t})));
}

class Outages : public testing::TestWithParam<OutageCase> {};

// Every outage agrees with a scan of the window every 30 s, and each of its
// ends is a crossing to within a second: inside a second one side, outside a
// second the other (unless it is an end of the window).
TEST_P(Outages, AgreeWithAScanOfTheSky) {
  const OutageCase& c = GetParam();
  const Observer site(c.site);
  const auto satellite_at = satellite(c.satellite_longitude, c.inclination);
  const double to = c.from + c.days * kDay;
  const std::vector<Outage> outages =
      lookangle::sky::find_outages(site, satellite_at, Instant{c.from}, c.days, c.angle);
  ASSERT_EQ(outages.size(), static_cast<std::size_t>(c.count));

  struct Stretch {
    double first, last;
  };
  std::vector<Stretch> scanned;
  bool was_inside = false;
  constexpr double kScanStep = 30;
  for (int step = 0; c.from + step * kScanStep <= to; ++step) {
    const double t = c.from + step * kScanStep;
    const bool now = inside(site, satellite_at, t, c.angle);
    if (now && !was_inside) {
      scanned.push_back({t, t});
    }
    if (now) {
      scanned.back().last = t;
    }
    was_inside = now;
  }
  ASSERT_EQ(scanned.size(), outages.size());

  for (std::size_t i = 0; i < outages.size(); ++i) {
    SCOPED_TRACE(i);
    const double start = outages[i].start.unix_seconds;
    const double peak = outages[i].peak.unix_seconds;
    const double end = outages[i].end.unix_seconds;
    EXPECT_LE(start, scanned[i].first);
    EXPECT_GT(start, scanned[i].first - kScanStep);
    EXPECT_GE(end, scanned[i].last);
    EXPECT_LT(end, scanned[i].last + kScanStep);
    EXPECT_LE(start, peak);
    EXPECT_LE(peak, end);
    EXPECT_LE(outages[i].least_separation, c.angle);
    EXPECT_NEAR(outages[i].least_separation, separation_at(site, satellite_at, peak), 1e-6);
    if (start > c.from) {
      EXPECT_TRUE(inside(site, satellite_at, start + 1, c.angle));
      EXPECT_FALSE(inside(site, satellite_at, start - 1, c.angle));
    }
    if (end < to) {
      EXPECT_TRUE(inside(site, satellite_at, end - 1, c.angle));
      EXPECT_FALSE(inside(site, satellite_at, end + 1, c.angle));
    }
    if (peak - 1 > start && peak + 1 < end) {  // the least, to a second
      EXPECT_LE(outages[i].least_separation, separation_at(site, satellite_at, peak - 1));
      EXPECT_LE(outages[i].least_separation, separation_at(site, satellite_at, peak + 1));
    }
  }
}

// The same search reading the Sun from a table of the window finds the same
// outages: the same instants to a millisecond (the least's, a flat one, to
// its own 0.01 s) and the same least separations to 1e-10°.
TEST_P(Outages, AreTheSameWithTheSunFromATable) {
  const OutageCase& c = GetParam();
  const Observer site(c.site);
  const auto satellite_at = satellite(c.satellite_longitude, c.inclination);
  const lookangle::sky::SunTable table(Instant{c.from}, c.days);
  const std::vector<Outage> direct =
      lookangle::sky::find_outages(site, satellite_at, Instant{c.from}, c.days, c.angle);
  const std::vector<Outage> read =
      lookangle::sky::find_outages(site, satellite_at, Instant{c.from}, c.days, c.angle, table);
  ASSERT_EQ(read.size(), direct.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(read[i].start.unix_seconds, direct[i].start.unix_seconds, 1e-3);
    EXPECT_NEAR(read[i].peak.unix_seconds, direct[i].peak.unix_seconds, 1e-2);
    EXPECT_NEAR(read[i].end.unix_seconds, direct[i].end.unix_seconds, 1e-3);
    EXPECT_NEAR(read[i].least_separation, direct[i].least_separation, 1e-10);
  }
}

constexpr Site kLondon{51.5, -0.12, 0};
constexpr double k20260220 = 1771545600;
constexpr double k20260315 = 1773532800;

INSTANTIATE_TEST_SUITE_P(
    Sun, Outages,
    testing::Values(
        // 19.2°E from London, a 0.9° beam: four days about 1 March.
        OutageCase{"spring", kLondon, 19.2, 0, 0.45 + 0.267, k20260220, 25, 4},
        // South of the equator near the date line the Sun passes at midnight UTC.
        OutageCase{"midnight", {-10, 178, 0}, -177, 0, 3, k20260315, 15, 13},
        // A 60° beam: four hours a day.
        OutageCase{"wide", kLondon, 19.2, 0, 30, k20260315, 3, 3},
        // The satellite low in the west, a beam wider than its elevation: the
        // Sun sets inside it.
        OutageCase{"sunset", kLondon, -60, 0, 60, k20260315, 2, 2},
        // Polar summer and a beam of all but the opposite sky: one outage,
        // the whole window, days joined and cut at the window's ends.
        OutageCase{"polar", {75, 0, 0}, 0, 0, 170, 1750000000, 3, 1},
        // Begun during an outage (2026-03-01T10:47:39Z, its peak).
        OutageCase{"cut", kLondon, 19.2, 0, 0.45 + 0.267, 1772362059, 0.5, 1},
        // An inclined satellite's figure eight moves the season.
        OutageCase{"inclined", kLondon, 19.2, 6, 0.45 + 0.267, 1771000000, 40, 3},
        // Inclined 10° to 15°: the satellite swings across the Sun's path in
        // hours, and the least of a day falls well below the separation at
        // the Sun's passage (the day filter's margin).
        OutageCase{"inclined_10", kLondon, 19.2, 10, 1.5, 1771000000, 60, 7},
        OutageCase{"inclined_12_tropics", {20, 30, 0}, 25, 12, 3, 1771000000, 60, 7},
        OutageCase{"inclined_15", {-30, 150, 0}, 160, 15, 1, 1771000000, 60, 7},
        OutageCase{"inclined_15_wide", {45, -75, 0}, -80, 15, 4, 1771000000, 60, 13},
        // Below the horizon: on the far side of the Earth, and from 85°N.
        OutageCase{"far", {40, -100, 0}, 80, 0, 5, k20260220, 40, 0},
        OutageCase{"arctic", {85, 0, 0}, 0, 0, 5, k20260220, 40, 0}),
    [](const testing::TestParamInfo<OutageCase>& info) { return std::string(info.param.name); });

TEST(Outages, OnePerDayAroundTheEquinoxEachAcrossMidnight) {
  const Observer site({-10, 178, 0});
  const auto outages =
      lookangle::sky::find_outages(site, satellite(-177), Instant{k20260315}, 15, 3);
  ASSERT_FALSE(outages.empty());
  int across = 0;
  for (std::size_t i = 0; i < outages.size(); ++i) {
    EXPECT_LT(outages[i].start.unix_seconds, outages[i].peak.unix_seconds);
    EXPECT_LT(outages[i].peak.unix_seconds, outages[i].end.unix_seconds);
    if (std::floor(outages[i].start.unix_seconds / kDay) !=
        std::floor(outages[i].end.unix_seconds / kDay)) {
      ++across;
    }
    if (i > 0) {  // about a day apart: not split at midnight
      EXPECT_NEAR(outages[i].peak.unix_seconds - outages[i - 1].peak.unix_seconds, kDay, 600);
    }
  }
  EXPECT_GE(across, 5);
}

// An outage across midnight UTC has for its least the least of the whole
// outage, on both days: against a scan of every second of it. Near the date
// line south of the equator the Sun passes at midnight UTC; in a polar
// summer with a beam of all but the opposite sky, the days join into one
// outage across each midnight.
TEST(Outages, TheLeastOfAnOutageAcrossMidnight) {
  struct Case {
    Site site;
    double satellite_longitude;
    double angle;
    double from;
    double days;
    int across;  // outages across a midnight, at least
  };
  for (const Case& c : {Case{{-10, 178, 0}, -177, 3, k20260315, 15, 5},
                        Case{{75, 0, 0}, 0, 170, 1750000000, 3, 1}}) {
    const Observer site(c.site);
    const auto satellite_at = satellite(c.satellite_longitude);
    const auto outages =
        lookangle::sky::find_outages(site, satellite_at, Instant{c.from}, c.days, c.angle);
    int across = 0;
    for (const Outage& o : outages) {
      const double start = o.start.unix_seconds;
      const double end = o.end.unix_seconds;
      if (std::floor(start / kDay) == std::floor(end / kDay)) {
        continue;
      }
      ++across;
      double least = 180;
      double when = start;
      for (int second = 0; start + second <= end; ++second) {
        const double t = start + second;
        const double here = separation_at(site, satellite_at, t);
        if (here < least) {
          least = here;
          when = t;
        }
      }
      SCOPED_TRACE(start);
      // The scan's least is at most half a second's motion (about 0.002°)
      // above the true one.
      EXPECT_LE(o.least_separation, least + 1e-9);
      EXPECT_GE(o.least_separation, least - 0.003);
      EXPECT_NEAR(o.peak.unix_seconds, when, 2);
    }
    EXPECT_GE(across, c.across);
  }
}

// Each day's passage of the Sun by the satellite is foretold from the days
// before, so that a day far from an outage costs one look at the Sun and
// the satellite: counted by the satellite's looks, each with one of the
// Sun's, over a year from London (the passages near 10:48 UTC, so that
// the days counted from 22:48 hold one each).
TEST(Outages, ADayClearOfOutagesCostsOneLook) {
  constexpr double k20270101 = 1798761600;
  constexpr double kDayStart = k20270101 - 1.2 * 3600;
  for (const double inclination : {0.0, 6.0, 15.0}) {
    SCOPED_TRACE(inclination);
    const auto position = satellite(19.2, inclination);
    std::vector<int> looks(368);
    const std::function<Vector(Instant)> counted = [&](Instant t) {
      const auto day = static_cast<std::size_t>(std::floor((t.unix_seconds - kDayStart) / kDay));
      ++looks.at(std::min(day + 1, looks.size() - 1));
      return position(t);
    };
    const lookangle::sky::SunTable table(Instant{k20270101}, 365);
    const auto outages = lookangle::sky::find_outages(Observer(kLondon), counted,
                                                      Instant{k20270101}, 365, 0.717, table);
    EXPECT_GE(outages.size(), 6U);
    // The days searched for an outage (some fifteen) cost some 20 to 60.
    EXPECT_GE(std::count(looks.begin(), looks.end(), 1), 345);
  }
}

TEST(Outages, WideBeamEndsAtSunset) {
  const Observer site(kLondon);
  const auto outages =
      lookangle::sky::find_outages(site, satellite(-60), Instant{k20260315}, 2, 60);
  ASSERT_EQ(outages.size(), 2U);
  for (const Outage& o : outages) {
    EXPECT_GT(o.end.unix_seconds - o.start.unix_seconds, 3 * 3600);
    EXPECT_NEAR(lookangle::sky::sun_look(site, o.end).elevation, 0, 1e-3);
    EXPECT_LT(separation_at(site, satellite(-60), o.end.unix_seconds), 60);
  }
}

// In the tropics at the equinoxes a satellite low in the east stands on the
// Sun's path as it rises (low in the west, as it sets): the Sun comes within
// the angle below the horizon, and the outage begins at sunrise (ends at
// sunset), where the Sun's elevation is 0. Its least is the least above the
// horizon: at sunrise itself on the days the Sun passes the satellite
// before it has risen. Against a scan of every second of the window, with
// the Sun worked out at each instant and read from a table.
TEST(Outages, CutAtSunriseAndSunsetInTheTropics) {
  struct Case {
    const char* name;
    double satellite_longitude;  // from 10°N 0°E, 0.16° above the horizon
    bool rising;                 // the Sun rises during the outages, else sets
    int least_at_horizon;        // outages whose least is at the horizon
  };
  constexpr Site kTropics{10, 0, 0};
  constexpr double k20260312 = 1773273600;
  constexpr double kDays = 4;
  constexpr double kAngle = 2;
  const Observer site(kTropics);
  const lookangle::sky::SunTable table(Instant{k20260312}, kDays);
  for (const Case& c : {Case{"sunrise", 81, true, 3}, Case{"sunset", -81, false, 2}}) {
    SCOPED_TRACE(c.name);
    const auto satellite_at = satellite(c.satellite_longitude);

    struct Stretch {
      double first, last;  // the first and last whole seconds inside
      double least;        // the least separation at those seconds
      double least_at;
    };
    std::vector<Stretch> scanned;
    bool was_inside = false;
    for (int second = 0; second <= kDays * kDay; ++second) {
      const double t = k20260312 + second;
      const bool now = inside(site, satellite_at, t, kAngle);
      if (now) {
        const double here = separation_at(site, satellite_at, t);
        if (!was_inside) {
          scanned.push_back({t, t, here, t});
        }
        Stretch& s = scanned.back();
        s.last = t;
        if (here < s.least) {
          s.least = here;
          s.least_at = t;
        }
      }
      was_inside = now;
    }
    ASSERT_EQ(scanned.size(), 4U);

    for (const bool from_table : {false, true}) {
      SCOPED_TRACE(from_table ? "table" : "direct");
      const std::vector<Outage> outages =
          from_table
              ? lookangle::sky::find_outages(site, satellite_at, Instant{k20260312}, kDays, kAngle,
                                             table)
              : lookangle::sky::find_outages(site, satellite_at, Instant{k20260312}, kDays, kAngle);
      ASSERT_EQ(outages.size(), scanned.size());
      int least_at_horizon = 0;
      for (std::size_t i = 0; i < outages.size(); ++i) {
        SCOPED_TRACE(i);
        const Outage& o = outages[i];
        const double start = o.start.unix_seconds;
        const double end = o.end.unix_seconds;
        EXPECT_LE(start, scanned[i].first);
        EXPECT_GT(start, scanned[i].first - 1);
        EXPECT_GE(end, scanned[i].last);
        EXPECT_LT(end, scanned[i].last + 1);
        // The end at the horizon: the Sun at 0° there (it moves 0.004° a
        // second), and a second beyond still within the angle, below the
        // horizon, where the outage would have gone on.
        const double cut = c.rising ? start : end;
        const double beyond = c.rising ? cut - 1 : cut + 1;
        EXPECT_NEAR(lookangle::sky::sun_look(site, Instant{cut}).elevation, 0, 1e-4);
        EXPECT_LT(lookangle::sky::sun_look(site, Instant{beyond}).elevation, 0);
        EXPECT_LT(separation_at(site, satellite_at, beyond), kAngle);
        EXPECT_GT(site.look_at(satellite_at(Instant{beyond})).elevation, 0);
        // The other end is the angle's.
        const double other = c.rising ? end : start;
        EXPECT_NEAR(separation_at(site, satellite_at, other), kAngle, 1e-4);
        // The least above the horizon: the scan's, to half a second's motion.
        EXPECT_LE(o.least_separation, scanned[i].least + 1e-9);
        EXPECT_GE(o.least_separation, scanned[i].least - 0.003);
        EXPECT_NEAR(o.least_separation, separation_at(site, satellite_at, o.peak.unix_seconds),
                    1e-9);
        EXPECT_NEAR(o.peak.unix_seconds, scanned[i].least_at, 2);
        if (o.peak.unix_seconds == cut) {
          ++least_at_horizon;
        }
      }
      EXPECT_EQ(least_at_horizon, c.least_at_horizon);
    }
  }
}

TEST(Outages, NoneWithoutAWindowOrAnAngle) {
  const Observer site(kLondon);
  EXPECT_TRUE(
      lookangle::sky::find_outages(site, satellite(19.2), Instant{k20260220}, 0, 1).empty());
  EXPECT_TRUE(
      lookangle::sky::find_outages(site, satellite(19.2), Instant{k20260220}, 30, 0).empty());
}

// The search decides most days from the sights of a second before the
// passage, by how far the separation can move in that time: from any site,
// the Sun's sight line turns under 15.05° an hour. At the equinox the Earth
// turns 360.986° a day against the stars and the Sun's right ascension gains
// about 0.9°, so the fastest, on the celestial equator, is near 15.004°.
TEST(Outages, TheSunsSightLineTurnsAtMostAsFastAsTheSearchAssumes) {
  constexpr double kStep = 60;  // s: the arc travelled is at least the angle moved
  double fastest = 0;           // degrees an hour
  for (const Site& place : {Site{0, 0, 0}, Site{0.5, 100, 8000}, Site{-35, -60, 0},
                            Site{60, 150, 0}, Site{89.9, 20, 0}}) {
    const Observer site(place);
    // 2000-01-01 to 2100, every 9.7 days (so through every hour of the day).
    for (int i = 0; i < 3766; ++i) {
      const double t = 946684800 + i * 9.7 * kDay;
      const double moved = separation(lookangle::sky::sun_look(site, Instant{t}),
                                      lookangle::sky::sun_look(site, Instant{t + kStep}));
      fastest = std::max(fastest, moved / kStep * 3600);
    }
  }
  EXPECT_LT(fastest, 15.05);
  EXPECT_GT(fastest, 14.99);
}

struct BearingCase {
  const char* name;
  Site site;
  double azimuth;
  double day;  // Unix seconds of 00:00 UTC
  int count;
  int below;  // how many of them with the Sun below the horizon
};

void PrintTo(const BearingCase& c, std::ostream* out) { *out << c.name; }

class Bearings : public testing::TestWithParam<BearingCase> {};

TEST_P(Bearings, SunStandsAtTheAzimuth) {
  const BearingCase& c = GetParam();
  const Observer site(c.site);
  const auto instants = lookangle::sky::sun_bearing_instants(site, c.azimuth, Instant{c.day});
  ASSERT_EQ(instants.size(), static_cast<std::size_t>(c.count));
  int below = 0;
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const double t = instants[i].when.unix_seconds;
    EXPECT_GE(t, c.day);
    EXPECT_LT(t, c.day + kDay);
    if (i > 0) {
      EXPECT_GT(t, instants[i - 1].when.unix_seconds);
    }
    const Look sun = lookangle::sky::sun_look(site, instants[i].when);
    EXPECT_NEAR(std::remainder(sun.azimuth - c.azimuth, 360.0), 0, 1e-4);
    EXPECT_DOUBLE_EQ(instants[i].sun_elevation, sun.elevation);
    below += sun.elevation < 0 ? 1 : 0;
  }
  EXPECT_EQ(below, c.below);
}

constexpr double k20260614 = 1781395200;
constexpr double k20251221 = 1766275200;

INSTANTIATE_TEST_SUITE_P(
    Sun, Bearings,
    testing::Values(
        // The azimuth of 19.2°E from London, once a day.
        BearingCase{"london", kLondon, 155.85, k20260315, 1, 0},
        // North in polar summer (the midnight Sun) and polar night: past the wrap.
        BearingCase{"midnight_sun", {80, 20, 0}, 0, k20260614, 1, 0},
        BearingCase{"north_west", {80, 20, 0}, 300, k20260614, 1, 0},
        BearingCase{"polar_night", {80, 20, 0}, 359.5, k20251221, 1, 1},
        // 10°N in June: the Sun passes north of the zenith; its azimuth swings
        // about north, reaching 10° twice (once by night) and south never.
        BearingCase{"tropic_north", {10, 0, 0}, 10, k20260614, 2, 1},
        BearingCase{"tropic_south", {10, 0, 0}, 180, k20260614, 0, 0},
        BearingCase{"south_tropic", {-10, 0, 0}, 350, k20260614, 2, 1}),
    [](const testing::TestParamInfo<BearingCase>& info) { return std::string(info.param.name); });

// The instants of a solar azimuth against a scan of the day every 30 s, at
// sites all round the world: where the Sun's turning points in azimuth (in
// the tropics) or its crossing of the target fall near midnight UTC, at
// longitudes near 180°, the search must neither lose nor double an instant.
TEST(Bearings, AgreeWithAScanAllRoundTheWorld) {
  constexpr double kStep = 30;
  constexpr int kSamples = static_cast<int>(kDay / kStep);
  int checked = 0;
  for (const double day : {k20260315, k20260614, k20251221}) {
    for (const double latitude : {-65.0, -23.0, -12.0, -3.0, 8.0, 19.0, 40.0, 70.0}) {
      for (const double longitude : {-179.5, -150.0, -90.0, -30.0, 0.0, 60.0, 120.0, 175.0}) {
        const Observer site({latitude, longitude, 0});
        std::vector<double> azimuths(kSamples + 1);
        for (int i = 0; i <= kSamples; ++i) {
          azimuths[i] = lookangle::sky::sun_look(site, Instant{day + i * kStep}).azimuth;
        }
        for (const double target : {5.0, 100.0, 178.0, 260.0, 345.0}) {
          // A crossing: the difference changes sign while small (not the
          // jump of the opposite azimuth).
          std::vector<double> crossings;
          for (int i = 0; i < kSamples; ++i) {
            const double a = std::remainder(azimuths[i] - target, 360.0);
            const double b = std::remainder(azimuths[i + 1] - target, 360.0);
            if ((a < 0) != (b < 0) && std::fabs(a) < 90 && std::fabs(b) < 90) {
              crossings.push_back(day + i * kStep);
            }
          }
          const auto instants = lookangle::sky::sun_bearing_instants(site, target, Instant{day});
          SCOPED_TRACE(std::to_string(day) + " " + std::to_string(latitude) + " " +
                       std::to_string(longitude) + " " + std::to_string(target));
          ASSERT_EQ(instants.size(), crossings.size());
          for (std::size_t i = 0; i < instants.size(); ++i) {
            EXPECT_GE(instants[i].when.unix_seconds, crossings[i]);
            EXPECT_LE(instants[i].when.unix_seconds, crossings[i] + kStep);
          }
          checked += static_cast<int>(instants.size());
        }
      }
    }
  }
  EXPECT_GT(checked, 600);
}

// In the tropics, with the Sun on the pole's side of the zenith, its azimuth
// swings to and fro about north (or south): an azimuth just inside either
// end of the swing comes twice within minutes, about the turning point of
// the search. At every whole longitude the swing's ends come 4 minutes
// later in UTC, so some of them fall about midnight, at the ends of the day.
TEST(Bearings, JustInsideTheSwingAtEveryLongitude) {
  constexpr double kStep = 30;
  constexpr int kSamples = static_cast<int>(kDay / kStep);
  struct Swing {
    double latitude;
    double day;
    double centre;  // the azimuth the swing is about
  };
  int pairs = 0;
  for (const Swing& swing : {Swing{10, k20260614, 0}, Swing{-12, k20251221, 180}}) {
    for (int longitude = -180; longitude < 180; ++longitude) {
      const Observer site({swing.latitude, static_cast<double>(longitude), 0});
      std::vector<double> from_centre(kSamples + 1);
      double most = -180;
      double least = 180;
      for (int i = 0; i <= kSamples; ++i) {
        const double azimuth =
            lookangle::sky::sun_look(site, Instant{swing.day + i * kStep}).azimuth;
        from_centre[i] = std::remainder(azimuth - swing.centre, 360.0);
        most = std::max(most, from_centre[i]);
        least = std::min(least, from_centre[i]);
      }
      for (const double inside : {most - 0.05, least + 0.05}) {
        std::vector<double> crossings;
        for (int i = 0; i < kSamples; ++i) {
          if ((from_centre[i] < inside) != (from_centre[i + 1] < inside)) {
            crossings.push_back(swing.day + i * kStep);
          }
        }
        const double target = lookangle::sky::full_turn(swing.centre + inside);
        const auto instants =
            lookangle::sky::sun_bearing_instants(site, target, Instant{swing.day});
        SCOPED_TRACE(std::to_string(swing.latitude) + " " + std::to_string(longitude) + " " +
                     std::to_string(target));
        ASSERT_EQ(instants.size(), crossings.size());
        for (std::size_t i = 0; i < instants.size(); ++i) {
          EXPECT_GE(instants[i].when.unix_seconds, crossings[i]);
          EXPECT_LE(instants[i].when.unix_seconds, crossings[i] + kStep);
        }
        pairs += crossings.size() == 2 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(pairs, 1000);
}

}  // namespace
