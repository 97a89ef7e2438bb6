// Horizon profiles: reading them, their elevation around the circle, and the
// stretches of the geostationary arc above them, the last against a dense
// scan of the arc with Observer::look_at.
#include "sky/horizon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sky/earth.h"

namespace {

using lookangle::sky::Arc;
using lookangle::sky::horizon_elevation;
using lookangle::sky::HorizonPoint;
using lookangle::sky::normalise_longitude;
using lookangle::sky::Observer;
using lookangle::sky::read_horizon;
using lookangle::sky::Site;
using lookangle::sky::visible_arcs;
using Problems = std::vector<std::pair<std::size_t, std::string>>;

TEST(ReadHorizon, ReadsPointsInAnyOrderAndSortsThem) {
  const auto file = read_horizon(
      "\xEF\xBB\xBF# measured with an inclinometer\r\n"
      "180 12.5\r\n"
      "\r\n"
      "  90,3   # the neighbour's roof\r\n"
      "270 ,\t-2\r\n"
      "0\t+1e1\r\n"
      "360.0 10\n"
      "45.25 , .5");
  EXPECT_EQ(file.refused, "");
  EXPECT_EQ(file.problems, Problems{});  // 0 and 360 are one point, at one elevation
  const std::vector<std::pair<double, double>> expected{
      {0, 10}, {45.25, 0.5}, {90, 3}, {180, 12.5}, {270, -2}};
  ASSERT_EQ(file.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(file.points[i].azimuth, expected[i].first);
    EXPECT_EQ(file.points[i].elevation, expected[i].second);
  }
}

TEST(ReadHorizon, SkipsBadLinesAndTellsEach) {
  const auto file = read_horizon(
      "10 5\n"
      "20\n"
      "30 east\n"
      "north 4\n"
      "40 1 2\n"
      "50,,3\n"
      "60,\n"
      ",70 3\n"
      "80 nan\n"
      "90 1e999\n"
      "10 5\n"
      "100 0x10\n"
      "120 7\n"
      "360 2\n"
      "0 2\n");
  EXPECT_EQ(file.refused, "");
  const Problems expected{
      {2, "an azimuth alone: a point is AZIMUTH ELEVATION"},
      {3, "the elevation \"east\" is not a number"},
      {4, "the azimuth \"north\" is not a number"},
      {5, "more than AZIMUTH ELEVATION: \"2\""},
      {6, "two commas"},
      {7, "nothing after the comma"},
      {8, "a comma before the azimuth"},
      {9, "the elevation \"nan\" is not a number"},
      {10, "the elevation \"1e999\" is not a number"},
      {12, "the elevation \"0x10\" is not a number"},
  };
  EXPECT_EQ(file.problems, expected);
  EXPECT_EQ(file.bad_lines, expected.size());
  ASSERT_EQ(file.points.size(), 3U);
  EXPECT_EQ(file.points[0].azimuth, 0);
  EXPECT_EQ(file.points[0].elevation, 2);
  EXPECT_EQ(file.points[1].elevation, 5);
  EXPECT_EQ(file.points[2].azimuth, 120);
}

TEST(ReadHorizon, OneAzimuthGivenTwiceIsOnePointOrNone) {
  // A point repeated, and a profile closed at 360 as at 0, are one point.
  for (const char* text :
       {"10 5\n20 1\n10 5\n", "0 5\n90 3\n360 5\n", "360 5\n90 3\n0 5\n360 5\n"}) {
    const auto file = read_horizon(text);
    EXPECT_EQ(file.refused, "") << text;
    EXPECT_EQ(file.problems, Problems{}) << text;
    EXPECT_EQ(file.points.size(), 2U) << text;
  }
  // Two elevations at one azimuth: the file is refused once, at the first
  // line that contradicts an earlier one.
  struct Case {
    const char* text;
    const char* refused;
    std::size_t line;
  };
  for (const Case& c : {
           Case{"0 5\n90 3\n360 6\n",
                "azimuth 360 at elevation 6, where line 1 gives 0 (the same azimuth) at 5: give "
                "each azimuth one elevation",
                3},
           Case{"10 5\n20 1\n20 1\n10 6\n10 5\n20 2\n",
                "azimuth 10 at elevation 6, where line 1 gives 10 at 5: give each azimuth one "
                "elevation",
                4},
       }) {
    const auto file = read_horizon(c.text);
    EXPECT_EQ(file.refused, c.refused) << c.text;
    EXPECT_EQ(file.refused_line, c.line) << c.text;
    EXPECT_EQ(file.problems, Problems{}) << c.text;
    EXPECT_TRUE(file.points.empty());
  }
}

TEST(ReadHorizon, AFieldInAMessageIsShortAndPrintable) {
  // 80 characters of a long field, then how many bytes were left out; a
  // control byte as \xHH, never as itself.
  const std::string field(60'000, '7');
  const auto file = read_horizon("0 1\n90 2\n45 " + std::string(1, '\0') + "x\n180 3 " +
                                 field.substr(0, 60000) + "\n");
  ASSERT_EQ(file.problems.size(), 2U);
  EXPECT_EQ(file.problems[0],
            (Problems::value_type{3, "the elevation \"\\x00x\" is not a number"}));
  EXPECT_EQ(file.problems[1].second,
            "more than AZIMUTH ELEVATION: \"" + field.substr(0, 80) + "\"... (59920 more bytes)");
}

TEST(ReadHorizon, ALineLongerThan64KiBOrNoPointIn64KiBRefusesTheFile) {
  const auto long_line = read_horizon("0 1\n90 2\n# " + std::string(65536, 'x') + "\n180 3\n");
  EXPECT_EQ(long_line.refused,
            "the line is longer than 65536 bytes, which no line of a horizon profile is");
  EXPECT_EQ(long_line.refused_line, 3U);
  // A line of 65536 bytes is still read.
  EXPECT_EQ(read_horizon("0 1\n90 2\n#" + std::string(65535, 'x') + "\r\n180 3\n").refused, "");
  std::string junk;
  while (junk.size() <= 65536) {
    junk += "AAAA\n";
  }
  const auto no_point = read_horizon(junk + "0 1\n90 2\n");
  EXPECT_EQ(no_point.refused,
            "not a horizon profile: no AZIMUTH ELEVATION line in its first 65536 bytes");
  EXPECT_TRUE(no_point.problems.empty());  // held back, and dropped
  // Bad lines first, then points: all told, in the file's order.
  const auto late = read_horizon("x\ny\n0 1\nz\n90 2\n");
  EXPECT_EQ(late.problems, (Problems{{1, "an azimuth alone: a point is AZIMUTH ELEVATION"},
                                     {2, "an azimuth alone: a point is AZIMUTH ELEVATION"},
                                     {4, "an azimuth alone: a point is AZIMUTH ELEVATION"}}));
}

TEST(ReadHorizon, RefusesWholeFiles) {
  struct Case {
    const char* text;
    const char* refused;
    std::size_t line;
  };
  const Case cases[] = {
      {"0 1\n361 2\n", "the azimuth 361 is outside 0 to 360", 2},
      {"-0.5 1\n10 2\n", "the azimuth -0.5 is outside 0 to 360", 1},
      {"0 1\n10 90.5\n", "the elevation 90.5 is outside -10 to 90", 2},
      {"0 -10.01\n10 2\n20 400\n", "the elevation -10.01 is outside -10 to 90", 1},
      {"", "a horizon needs two points or more at distinct azimuths, and the file has 0", 0},
      {"# nothing\n180 5\n",
       "a horizon needs two points or more at distinct azimuths, and the file has 1", 0},
      {"0 5\n360 5\n",
       "a horizon needs two points or more at distinct azimuths, and the file has 1", 0},
  };
  for (const auto& c : cases) {
    const auto file = read_horizon(c.text);
    EXPECT_EQ(file.refused, c.refused) << c.text;
    EXPECT_EQ(file.refused_line, c.line) << c.text;
    EXPECT_TRUE(file.points.empty());
  }
  // The bad lines are still told, before the refusal.
  const auto file = read_horizon("0 x\n10 100\n20 y\n");
  EXPECT_EQ(file.refused_line, 2U);
  EXPECT_EQ(file.problems, (Problems{{1, "the elevation \"x\" is not a number"},
                                     {3, "the elevation \"y\" is not a number"}}));
  // -10, 0, 90 and 360 are inside.
  EXPECT_EQ(read_horizon("0 -10\n90 90\n360 -10\n").refused, "");
}

TEST(HorizonElevation, InterpolatesAroundTheCircleAcrossNorth) {
  const std::vector<HorizonPoint> profile{{10, 20}, {90, 0}, {350, 10}};
  struct Case {
    double azimuth, elevation;
  };
  const Case cases[] = {{0, 15},  {360, 15}, {-5, 12.5}, {355, 12.5}, {5, 17.5},  {10, 20},
                        {50, 10}, {90, 0},   {220, 5},   {350, 10},   {725, 17.5}};
  for (const auto& c : cases) {
    EXPECT_NEAR(horizon_elevation(profile, c.azimuth), c.elevation, 1e-12) << c.azimuth;
  }
  EXPECT_EQ(horizon_elevation(profile, 90), 0);  // a point's own elevation, exactly
  EXPECT_EQ(horizon_elevation({{0, 1}, {180, 3}}, 270), 2);
  EXPECT_EQ(horizon_elevation({{100, 7}}, 3), 7);
  EXPECT_EQ(horizon_elevation({}, 3), -90);
}

// The elevation less what it must clear, on the satellite at `longitude`.
double margin(const Observer& observer, double mask, const std::vector<HorizonPoint>& profile,
              double longitude) {
  const auto look = observer.look_at(longitude);
  return look.elevation - std::fmax(mask, horizon_elevation(profile, look.azimuth));
}

// East of `from`, in [0, 360).
double east_of(double from, double longitude) {
  const double d = std::fmod(longitude - from + 720, 360.0);
  return d >= 360 ? 0 : d;
}

// Checks stretches against the scan: each end cut by the horizon within 1e-6°
// of where the margin changes sign, clear inside, hidden outside; and the
// satellite at every `step` degrees along the mask's arc clear exactly when
// it is in a stretch (but within 1e-6° of an end). Returns the number of ends
// cut by the horizon.
int check_stretches(const Site& site, double mask, const std::vector<HorizonPoint>& profile,
                    const std::vector<Arc>& stretches, double step) {
  const Observer observer(site);
  const auto arc = observer.visible_arc(mask);
  if (!arc) {
    EXPECT_TRUE(stretches.empty());
    return 0;
  }
  const double span = arc->whole ? 360 : east_of(arc->west, arc->east);
  const auto at = [&](double s) { return margin(observer, mask, profile, arc->west + s); };
  constexpr double kEnd = 1e-6;
  int cut = 0;
  double previous_east = -1;
  for (const auto& stretch : stretches) {
    EXPECT_FALSE(stretch.whole);
    const double west = east_of(arc->west, stretch.west);
    double east = east_of(arc->west, stretch.east);
    if (east <= west) {
      east += 360;  // across the whole arc's ends
    }
    EXPECT_GT(west, previous_east) << "in order, apart";
    previous_east = east;
    EXPECT_GE(at((west + east) / 2), 0) << stretch.west << " to " << stretch.east;
    if (stretch.west != arc->west || arc->whole) {
      ++cut;
      EXPECT_LT(at(west - kEnd), 0) << "west end " << stretch.west;
      EXPECT_GE(at(west + kEnd), 0) << "west end " << stretch.west;
    }
    if (stretch.east != arc->east || arc->whole) {
      ++cut;
      EXPECT_GE(at(east - kEnd), 0) << "east end " << stretch.east;
      EXPECT_LT(at(east + kEnd), 0) << "east end " << stretch.east;
    }
  }
  const auto steps = static_cast<int>(span / step);
  for (int i = 0; i <= steps; ++i) {
    const double s = i * step;
    bool inside = false;
    bool near_end = false;
    for (const auto& stretch : stretches) {
      const double west = east_of(arc->west, stretch.west);
      const double east = east_of(arc->west, stretch.east);
      const bool across = east <= west;
      inside = inside || (across ? (s >= west || s <= east) : (s >= west && s <= east));
      near_end = near_end || std::fabs(s - west) < kEnd || std::fabs(s - east) < kEnd;
    }
    if (!near_end) {
      EXPECT_EQ(at(s) >= 0, inside) << "at " << normalise_longitude(arc->west + s);
    }
  }
  return cut;
}

const Site kSites[] = {{48.2, 16.4, 180}, {-33.9, 151.2, 40}, {64.1, -21.9, 0},  {1.3, 103.8, 15},
                       {-54.8, -68.3, 0}, {36.0, 179.5, 0},   {0.0, -78.5, 2800}};

TEST(VisibleArcs, ALevelHorizonIsAMask) {
  for (const auto& site : kSites) {
    const Observer observer(site);
    const double top = observer.look_at(site.longitude).elevation;
    for (const double level : {0.1 * top, 0.5 * top, 0.9 * top}) {
      const auto arcs = visible_arcs(observer, 0, {{0, level}, {180, level}});
      const auto masked = observer.visible_arc(level);
      ASSERT_TRUE(masked.has_value());
      ASSERT_EQ(arcs.size(), 1U) << site.latitude << ", " << level << "°";
      EXPECT_NEAR(normalise_longitude(arcs[0].west - masked->west), 0, 1e-9);
      EXPECT_NEAR(normalise_longitude(arcs[0].east - masked->east), 0, 1e-9);
    }
    // Below the mask the horizon changes nothing.
    const auto arcs = visible_arcs(observer, 5, {{0, -3}, {120, 4.9}, {240, 0}});
    ASSERT_EQ(arcs.size(), 1U);
    EXPECT_EQ(arcs[0].west, observer.visible_arc(5)->west);
    EXPECT_EQ(arcs[0].east, observer.visible_arc(5)->east);
  }
}

TEST(VisibleArcs, AWallSplitsTheArcAndANotchOpensIt) {
  const Site vienna{48.2, 16.4, 180};
  // A wall of 60° from azimuth 170° to 190°, above every satellite.
  const std::vector<HorizonPoint> wall{{0, 0}, {169.9, 0}, {170, 60}, {190, 60}, {190.1, 0}};
  const auto split = visible_arcs(Observer(vienna), 0, wall);
  ASSERT_EQ(split.size(), 2U);
  EXPECT_EQ(check_stretches(vienna, 0, wall, split, 0.01), 2);
  // Satellites behind it: 7.5° either side of the site's 16.4°E (on a sphere
  // without parallax, tan ΔL = sin φ tan 10°: 7.49°).
  EXPECT_NEAR(split[0].east, 16.4 - 7.49, 0.05);
  EXPECT_NEAR(split[1].west, 16.4 + 7.49, 0.05);

  // The same wall high all round but for a notch 0.05° wide at 200°: one
  // stretch of the arc, far narrower than any grid worth scanning.
  const std::vector<HorizonPoint> notch{{0, 60}, {199.95, 60}, {199.975, 0}, {200, 60}};
  const auto through = visible_arcs(Observer(vienna), 0, notch);
  ASSERT_EQ(through.size(), 1U);
  EXPECT_EQ(check_stretches(vienna, 0, notch, through, 0.001), 2);
  EXPECT_LT(east_of(through[0].west, through[0].east), 0.05);

  // A straight slope through two satellites 0.2° apart east of the meridian,
  // a wall beyond it: the arc bows above the chord between them alone, a
  // stretch with no horizon point in it, found by its turning point.
  const Observer observer(vienna);
  const auto first = observer.look_at(vienna.longitude + 4.2);
  const auto second = observer.look_at(vienna.longitude + 4.4);
  const double slope = (second.elevation - first.elevation) / (second.azimuth - first.azimuth);
  const auto on_chord = [&](double azimuth) {
    return HorizonPoint{azimuth, first.elevation + slope * (azimuth - first.azimuth)};
  };
  const std::vector<HorizonPoint> chord{{0, 60},
                                        {second.azimuth - 10.1, 60},
                                        on_chord(second.azimuth - 10),
                                        on_chord(first.azimuth + 10),
                                        {first.azimuth + 10.1, 60}};
  const auto bow = visible_arcs(observer, 0, chord);
  ASSERT_EQ(bow.size(), 1U);
  EXPECT_NEAR(bow[0].west, vienna.longitude + 4.2, 1e-6);
  EXPECT_NEAR(bow[0].east, vienna.longitude + 4.4, 1e-6);
  EXPECT_EQ(check_stretches(vienna, 0, chord, bow, 0.001), 2);
}

TEST(VisibleArcs, AcrossTheAntimeridianAndTheWholeArc) {
  // The arc of a site at 178°E crosses 180°; a tree at azimuth 340° cuts it
  // west of the site, and the eastern stretch ends beyond 180°.
  const Site fiji{-17.8, 178.0, 10};
  const std::vector<HorizonPoint> tree{{0, 0}, {335, 0}, {340, 75}, {345, 0}};
  const auto stretches = visible_arcs(Observer(fiji), 0, tree);
  EXPECT_EQ(stretches.size(), 2U);
  EXPECT_EQ(check_stretches(fiji, 0, tree, stretches, 0.01), 2);
  for (const auto& stretch : stretches) {
    EXPECT_GT(stretch.west, -180);
    EXPECT_LE(stretch.east, 180);
  }
  ASSERT_EQ(stretches.size(), 2U);
  EXPECT_LT(stretches[1].east, 0);

  // Near the pole under a mask of -10° the whole arc is up; a ridge due
  // south hides the satellites about the site's meridian, and the rest is
  // one stretch through 180°.
  const Site pole{89.5, 0, 0};
  ASSERT_TRUE(Observer(pole).visible_arc(-10)->whole);
  EXPECT_TRUE(visible_arcs(Observer(pole), -10, {{0, -10}, {180, -10}})[0].whole);
  const std::vector<HorizonPoint> ridge{{0, -10}, {150, -10}, {160, 0}, {200, 0}, {210, -10}};
  const auto around = visible_arcs(Observer(pole), -10, ridge);
  ASSERT_EQ(around.size(), 1U);
  EXPECT_GT(around[0].west, 0);
  EXPECT_LT(around[0].east, 0);
  EXPECT_EQ(check_stretches(pole, -10, ridge, around, 0.01), 2);
  // Nothing up at all.
  EXPECT_TRUE(visible_arcs(Observer(pole), -10, {{0, 5}, {180, 5}}).empty());
  EXPECT_TRUE(visible_arcs(Observer(Site{80, 0, 0}), 10, {}).empty());
}

TEST(VisibleArcs, RuggedProfilesAgainstADenseScan) {
  // 3600 points 0.1° apart, rough at every scale, about the arc's height.
  std::mt19937 random(20260101);
  std::uniform_real_distribution<double> jitter(-1, 1);
  int cut = 0;
  for (const auto& site : kSites) {
    const Observer observer(site);
    const double top = observer.look_at(site.longitude).elevation;
    std::vector<HorizonPoint> rugged;
    double elevation = top / 2;
    for (int i = 0; i < 3600; ++i) {
      elevation = std::fmax(-10, std::fmin(90, elevation + 0.8 * jitter(random)));
      elevation += (top * 0.6 - elevation) * 0.01;
      rugged.push_back({i / 10.0, elevation});
    }
    const auto stretches = visible_arcs(observer, 3, rugged);
    cut += check_stretches(site, 3, rugged, stretches, 0.002);
  }
  EXPECT_GT(cut, 50);
}

}  // namespace
