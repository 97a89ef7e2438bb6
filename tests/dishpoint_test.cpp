// dishpoint: the geometry on looks whose answers are known without the code,
// then whole runs over a stand-in console, command lines and a batch.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/angles.h"
#include "dishpoint/program.h"
#include "dishpoint/run/batch_reader.h"
#include "dishpoint_runs.h"
#include "fake_console.h"
#include "sky/earth.h"

namespace {

using lookangle::sky::look_at;
using lookangle::sky::Site;
using lookangle::sky::visible_arc;

// Absolute tolerances. The spacing of doubles near 42164 is about 7e-12, so 1e-9 km leaves room
// for a little over a hundred rounding steps and still catches a wrong constant or formula.
constexpr double kAngle = 1e-9;   // degrees
constexpr double kLength = 1e-9;  // km

// Straight below the satellite the range is simply the orbit's radius less the equatorial radius:
// 42164.17 - 6378.137 = 35786.03 km, a delay of about 119.37 ms. The azimuth and skew are not
// checked, since a dish pointing straight up has no definite bearing.
TEST(DishGeometry, UnderTheSatelliteOnTheEquator) {
  const auto look = look_at(19.2, Site{0, 19.2, 0});
  EXPECT_NEAR(look.elevation, 90, kAngle);
  EXPECT_NEAR(look.range_km,
              lookangle::sky::geostationary_radius() - lookangle::sky::kSemiMajorAxis, kLength);
  EXPECT_NEAR(look.delay_ms, look.range_km / 299792.458 * 1000, 1e-12);
  EXPECT_NEAR(lookangle::sky::geostationary_radius(), 42164.17, 0.005);
}

// With satellite and observer on one meridian, the dish faces due south from 40°N and due north
// from 40°S. The two latitudes mirror each other across the equator, so both elevations must agree
// as well.
TEST(DishGeometry, OnTheSatellitesMeridianSouthOrNorthWithNoSkew) {
  const auto north = look_at(-75, Site{40, -75, 0});
  EXPECT_NEAR(north.azimuth, 180, kAngle);
  EXPECT_NEAR(north.skew, 0, kAngle);
  const auto south = look_at(-75, Site{-40, -75, 0});
  // Due north may come out as 0 or as 359.999..., which are far apart as numbers. Adding half a
  // turn first brings both next to 180: 0 + 180 = 180, and 359.999 + 180 = 539.999, which fmod
  // reduces to 179.999.
  EXPECT_NEAR(std::fmod(south.azimuth + 180, 360), 180, kAngle);  // 0, or just below 360
  EXPECT_NEAR(south.skew, 0, kAngle);
  EXPECT_NEAR(south.elevation, north.elevation, kAngle);
}

// The observers at 35° and -15° stand 25° either side of the satellite at 10°, with the same
// latitude and height. Reflection in the satellite's meridian swaps them, so azimuths add up to a
// full turn, skews change sign and elevations match. The satellite is never on an observer's
// meridian here, so no azimuth sits at the 0/360 seam.
TEST(DishGeometry, AMirrorObserverSeesTheMirrorAzimuthAndTheOppositeSkew) {
  for (const double latitude : {-60.0, -10.0, 35.0, 70.0}) {
    const auto east = look_at(10, Site{latitude, 35, 250});
    const auto west = look_at(10, Site{latitude, -15, 250});
    EXPECT_NEAR(east.azimuth + west.azimuth, 360, 1e-9) << latitude;
    EXPECT_NEAR(east.skew, -west.skew, 1e-9) << latitude;
    EXPECT_NEAR(east.elevation, west.elevation, 1e-9) << latitude;
  }
}

struct SkewCase {
  const char* name;
  double satellite;  // degrees east
  Site site;
  // An independent figure: filling it in from look_at's own result would make the test compare the
  // code with itself.
  double skew;  // degrees, evaluated apart from this code by the definition of the skew
};

// North of the equator a satellite to the west gives a positive skew, one to
// the east a negative one; south of it the other way round. Beside the
// equator the skew nears ±90° without crossing it.
TEST(DishGeometry, TheSkewsSignInEachQuadrant) {
  // The longitude difference decides the side: -101 seen from -75 is 26° to the west, which at
  // 40°N gives +27.77. The last four rows use latitudes of 1.35° north and south with the same two
  // satellites, so the size of the skew stays and only its sign may change.
  const SkewCase cases[] = {
      {"north, satellite west", -101, Site{40, -75, 0}, 27.774056020},
      {"north, satellite east", -50, Site{40, -75, 0}, -26.916444594},
      {"south, satellite west", 138, Site{-33.87, 151.21, 0}, -18.904763706},
      {"south, satellite east", 160, Site{-33.87, 151.21, 0}, 12.895755940},
      {"just north, satellite west", 75, Site{1.35, 103.82, 15}, 87.213419262},
      {"just south, satellite west", 75, Site{-1.35, 103.82, 15}, -87.213419262},
      {"just north, satellite east", 130, Site{1.35, 103.82, 15}, -86.954189135},
      {"just south, satellite east", 130, Site{-1.35, 103.82, 15}, 86.954189135},
  };
  // The table is rounded to nine decimals, an error of at most 5e-10, which is well inside the
  // 1e-6 allowed.
  for (const auto& c : cases) {
    EXPECT_NEAR(look_at(c.satellite, c.site).skew, c.skew, 1e-6) << c.name;
  }
}

TEST(DishGeometry, TheArcIsSymmetricAndShrinksAsTheMaskRises) {
  const Site site{51.5, -0.12, 30};
  double previous = 180;
  // The masks must stay in ascending order, because each half-width is compared with the one
  // before it.
  for (const double mask : {-5.0, 0.0, 5.0, 10.0, 20.0, 25.0}) {
    const auto arc = visible_arc(site, mask);
    // This has to be an ASSERT: the lines below dereference the optional, which is undefined when
    // it is empty.
    ASSERT_TRUE(arc) << mask;
    // Plain subtraction works because this site is near longitude 0 and both ends lie well within
    // ±180°. A site near the date line would need its differences brought back into range first.
    const double west = site.longitude - arc->west;
    const double east = arc->east - site.longitude;
    EXPECT_NEAR(west, east, 1e-9) << mask;
    EXPECT_LT(west, previous) << mask;
    previous = west;
    // Each end is where the elevation meets the mask.
    EXPECT_NEAR(look_at(arc->west, site).elevation, mask, kAngle) << mask;
    EXPECT_NEAR(look_at(arc->east, site).elevation, mask, kAngle) << mask;
  }
  EXPECT_FALSE(visible_arc(site, 40));  // the highest satellite stands at about 31°
}

// Whether there is an arc, and whether it is the whole circle, is what the
// elevation itself says of the satellite on the site's meridian and of the
// one opposite it, up to the last place: sites a hair either side of the
// latitude where each stands exactly at the mask.
TEST(DishGeometry, TheArcIsThereWhereTheMeridiansSatelliteClearsTheMask) {
  // Note the swapped arguments: this takes the site first, look_at the satellite first.
  const auto elevation = [](const Site& site, double longitude) {
    return look_at(longitude, site).elevation;
  };
  // The latitude at which f(latitude) crosses zero, by bisection on [low, high].
  const auto crossing = [](auto f, double low, double high) {
    // Requires f to have different signs at low and high, which the ASSERTs before each call
    // establish. An interval of 30° shrinks to neighbouring doubles in about 51 halvings, so the
    // limit of 200 is only a backstop.
    for (int i = 0; i < 200 && low < high; ++i) {
      const double middle = low + (high - low) / 2;
      // Once low and high are neighbouring doubles, the midpoint rounds to one of them and no
      // further progress is possible.
      if (middle <= low || middle >= high) {
        break;
      }
      ((f(middle) >= 0) == (f(low) >= 0) ? low : high) = middle;
    }
    // The low end keeps the sign that f had at the start, so the result is the last double found
    // on that side, and its next neighbour upward is on the other side.
    return low;
  };
  // Counts the comparisons, so that a loop which silently runs zero times cannot pass. A full run
  // makes 2 × 3 × 129 × 4 = 3096 in the first part and 2 × 129 × 4 = 1032 in the second, 4128 in
  // all.
  int checked = 0;
  for (const double height_m : {0.0, 1500.0}) {
    for (const double mask : {-3.0, 0.0, 5.0}) {
      // The meridian's satellite sinks below the mask toward the pole.
      const auto above = [&](double latitude) {
        const Site site{latitude, 7.25, height_m};
        return elevation(site, site.longitude) - mask;
      };
      // At 60° the satellite on the meridian stands at about 22°, above the highest mask of 5°. At
      // the pole it is at about -8.7°, below the lowest mask of -3°. A mask outside that span
      // would leave the bisection without a crossing.
      ASSERT_GE(above(60), 0);
      ASSERT_LT(above(90), 0);
      const double edge = crossing(above, 60, 90);
      // 129 offsets from -0.001° to +0.001° in steps of about 0.0000156°, centred on the edge.
      for (int step = -64; step <= 64; ++step) {
        const double delta = step * (1e-3 / 64);
        // The nextafter values are the closest representable latitudes on either side, where a
        // one-bit difference in rounding would show.
        for (const double latitude :
             {edge + delta, std::nextafter(edge, 0.0), edge, std::nextafter(edge, 90.0)}) {
          const Site site{latitude, 7.25, height_m};
          // Compared exactly, with no tolerance: visible_arc has to reach the same decision as
          // look_at's rounded elevation. A satellite exactly at the mask counts as visible, hence
          // >= and not >.
          EXPECT_EQ(visible_arc(site, mask).has_value(), above(latitude) >= 0)
              << latitude << " " << mask << " " << height_m;
          ++checked;
        }
      }
    }
    // Under a negative mask near the pole even the satellite opposite is
    // above it, and the arc is the whole circle.
    const double mask = -9;  // the pole's satellites stand at about -8.7°
    // The satellite half a turn away is the lowest one for the site, so if it clears the mask, the
    // entire circle does.
    const auto opposite = [&](double latitude) {
      const Site site{latitude, -120.5, height_m};
      return elevation(site, site.longitude + 180) - mask;
    };
    ASSERT_LT(opposite(80), 0);
    ASSERT_GE(opposite(90), 0);
    // This function rises toward the pole, unlike the one above, so the edge is now the last
    // latitude where the opposite satellite is still below the mask.
    const double edge = crossing(opposite, 80, 90);
    for (int step = -64; step <= 64; ++step) {
      const double delta = step * (1e-3 / 64);
      for (const double latitude :
           {edge + delta, std::nextafter(edge, 0.0), edge, std::nextafter(edge, 90.0)}) {
        const Site site{latitude, -120.5, height_m};
        const auto arc = visible_arc(site, mask);
        // An arc must exist on both sides of this edge, since the satellite on the site's own
        // meridian is above the mask throughout. Only the whole flag changes.
        ASSERT_TRUE(arc) << latitude;
        EXPECT_EQ(arc->whole, opposite(latitude) >= 0) << latitude << " " << height_m;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000);
}

// On the equator with no mask, the line of sight at the limit is tangent to the earth, so the
// cosine of the half-width is the earth's radius over the orbit's: 6378.137 / 42164.17 = 0.15127,
// which gives 81.30°.
TEST(DishGeometry, HalfWidthOnTheEquatorIs81Point3Degrees) {
  const auto arc = visible_arc(Site{0, 0, 0}, 0);
  ASSERT_TRUE(arc);
  EXPECT_NEAR(arc->east,
              std::acos(6378.137 / lookangle::sky::geostationary_radius()) * 180 / std::numbers::pi,
              kAngle);
  // The check above shares geostationary_radius() with the code under test. This literal would
  // catch an error in that radius.
  EXPECT_NEAR(arc->east, 81.3, 0.05);
}

struct AngleCase {
  const char* text;
  lookangle::dish::AngleKind kind;
  double degrees;
  // Empty means the text must be accepted. Otherwise degrees is a filler that is never compared.
  const char* error;
};

TEST(DishAngles, RangesLettersAndFieldsAreChecked) {
  using lookangle::dish::AngleKind;
  // Results are signed, east and north positive. A minus and a W cancel, so "-75W" is 75.
  // "0:7:12W" is 7/60 + 12/3600 = 0.12, negated. "270W" wraps from -270 to 90, and "180W" becomes
  // 180, not -180. Columns in messages count from 1, so the X of "12X" is at column 3.
  const AngleCase cases[] = {
      {"19.2E", AngleKind::longitude, 19.2, ""},
      {"75W", AngleKind::longitude, -75, ""},
      {"-75W", AngleKind::longitude, 75, ""},
      {"0:7:12W", AngleKind::longitude, -0.12, ""},
      {"270W", AngleKind::longitude, 90, ""},
      {"180W", AngleKind::longitude, 180, ""},
      {"51:30N", AngleKind::latitude, 51.5, ""},
      {"33.9S", AngleKind::latitude, -33.9, ""},
      {"12E", AngleKind::declination, 12, ""},
      {"5:30", AngleKind::mask, 5.5, ""},
      {"12X", AngleKind::longitude, 0, "unexpected \"X\" at column 3"},
      {"12Nxyz", AngleKind::latitude, 0, "unexpected \"x\" at column 4"},
      {"", AngleKind::longitude, 0, "no angle given"},
      {"-", AngleKind::longitude, 0, "no number"},
      {"361E", AngleKind::longitude, 0, "beyond 360°"},
      {"40000", AngleKind::longitude, 0, "whole degrees of more than three digits"},
      {"91N", AngleKind::latitude, 0, "beyond 90°"},
      {"12:60", AngleKind::latitude, 0, "minutes of 60 or more"},
      {"12:30:75", AngleKind::latitude, 0, "seconds of 60 or more"},
      {"12N", AngleKind::longitude, 0, "takes E or W, not \"N\""},
      {"12E", AngleKind::latitude, 0, "takes N or S, not \"E\""},
      {"12", AngleKind::declination, 0, "write 12E or 12W, or say --positive=east"},
      {"5N", AngleKind::mask, 0, "takes no letter, but has \"N\""},
      {"-11", AngleKind::mask, -11, ""},  // the range is the option's
  };
  for (const auto& c : cases) {
    const auto value = lookangle::dish::check_angle(c.text, c.kind);
    // Checked on every row, so a valid text that is refused fails here with the message it got.
    EXPECT_EQ(value.error, c.error) << c.text;
    if (value.error.empty()) {
      EXPECT_NEAR(value.degrees, c.degrees, 1e-12) << c.text;
    }
  }
}

// The expected text is compared byte for byte, time included, and the declination depends on that
// time. Figures are rounded only when printed: 217.21 + 11.88 would give 229.09, but the unrounded
// sum prints as 229.10.
const std::string kTypical =
    "Satellite:        101.00°W\n"
    "Observer:         40.0000°N 75.0000°W, 0 m\n"
    "Time:             2026-12-24T12:00:00Z\n"
    "Elevation:        36.56°\n"
    "Azimuth:          217.21° true, 229.10° magnetic (WMM2025 declination 11.88°W)\n"
    "LNB skew:         +27.77° (turn the LNB 27.8° clockwise, seen from behind the dish)\n"
    "Range:            38046.7 km\n"
    "Delay:            126.91 ms\n"
    "Visible arc:      153.6°W to 3.6°E\n";

// The whole output of the real program, in every form, help and version
// among them, is pinned by the golden cases (tests/golden).
// clang-format off: one case a line
const Run kRuns[] = {
    {"one look", {"101W", "75W", "40N"}, kTypical, "", 0},
    {"options after the operands", {"101W", "75W", "40N", "--height=0"}, kTypical, "", 0},
    {"bad satellite",
     {"12X", "75W", "40N"},
     "",
     "dishpoint: satellite longitude \"12X\": unexpected \"X\" at column 3\n" + kTry,
     2},
    {"bad latitude",
     {"101W", "75W", "95N"},
     "",
     "dishpoint: observer latitude \"95N\": beyond 90°\n" + kTry,
     2},
    {"unknown option", {"--frob", "101W"}, "", "dishpoint: unknown option \"--frob\"\n" + kTry, 2},
    {"unknown short option", {"-x", "101W"}, "", "dishpoint: unknown option \"-x\"\n" + kTry, 2},
    {"ambiguous prefix",
     {"--h", "101W"},
     "",
     "dishpoint: ambiguous option \"--h\": --height, --horizon, --help\n" + kTry,
     2},
    {"missing value",
     {"101W", "--mask"},
     "",
     "dishpoint: option \"--mask\" needs a value\n" + kTry,
     2},
    {"value for a flag",
     {"--batch=yes"},
     "",
     "dishpoint: option \"--batch\" takes no value\n" + kTry,
     2},
    {"height out of range",
     {"-H", "-501", "101W", "75W", "40N"},
     "",
     "dishpoint: --height \"-501\": outside -500 to 100000 m\n" + kTry,
     2},
    {"height not a number",
     {"--height=tall", "101W", "75W", "40N"},
     "",
     "dishpoint: --height \"tall\": not a number of metres\n" + kTry,
     2},
    {"mask out of range",
     {"--mask=91", "101W", "75W", "40N"},
     "",
     "dishpoint: --mask \"91\": outside -10° to 90°\n" + kTry,
     2},
    {"declination without a letter",
     {"-d", "12", "101W", "75W", "40N"},
     "",
     "dishpoint: --declination \"12\": write 12E or 12W, or say --positive=east\n" + kTry,
     2},
    {"unknown format",
     {"-f", "xml", "101W", "75W", "40N"},
     "",
     "dishpoint: --format \"xml\": not one of text, json, csv\n" + kTry,
     2},
    {"no operand", {}, "", "dishpoint: missing operand: SATELLITE\n" + kTry, 2},
    {"two operands",
     {"101W", "75W"},
     "",
     "dishpoint: missing operand: LATITUDE after LONGITUDE \"75W\"\n" + kTry,
     2},
    {"four operands",
     {"101W", "75W", "40N", "x"},
     "",
     "dishpoint: extra operand \"x\"\n" + kTry,
     2},
    {"no position",
     {"101W"},
     "",
     "dishpoint: no observer position: give LONGITUDE and LATITUDE, or set ICBM_LONG and ICBM_LAT (ICBM_LONG is not set)\n" +
         kTry,
     2},
    {"svg with batch",
     {"-b", "-s", "x.svg"},
     "",
     "dishpoint: --svg draws one look and cannot be used with --batch\n" + kTry,
     2},
};
// clang-format on

TEST(DishpointRuns, CommandLinesGiveTheirExactOutputAndStatus) { expect_runs(kRuns); }

// With only the satellite as operand, the result must equal the one for a position typed in full.
// A bad value is a usage error, status 2, and the message names the variable, so the user knows
// where to correct it.
TEST(DishpointRuns, ThePositionFromTheEnvironment) {
  FakeConsole console;
  console.variables = {{"ICBM_LONG", "75W"}, {"ICBM_LAT", "40N"}};
  const std::vector<std::string_view> args{"101W"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0);
  EXPECT_EQ(console.output, kTypical);

  FakeConsole bad;
  bad.variables = {{"ICBM_LONG", "75W"}, {"ICBM_LAT", "north"}};
  EXPECT_EQ(lookangle::dish::run_dishpoint(bad, args), 2);
  EXPECT_EQ(bad.errors, "dishpoint: ICBM_LAT \"north\": no number\n" + kTry);
}

TEST(DishpointRuns, TheSkyChartGoesToItsFileAndTheReportToStandardOutput) {
  FakeConsole console;
  const std::vector<std::string_view> args{"-s",    "sky.svg", "-m",    "10",
                                           "19.2E", "0:7:12W", "51:30N"};
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0);
  // If the run wrote no such file, operator[] adds an empty entry, and the checks below fail
  // instead of crashing.
  const std::string& svg = console.files["sky.svg"];
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg;
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the mask, above 0°
  EXPECT_NE(svg.find("<polyline"), std::string::npos);
  EXPECT_TRUE(console.output.starts_with("Satellite:        19.20°E\n"));

  // A fresh console, so the second chart cannot be mistaken for the first one.
  FakeConsole again;
  EXPECT_EQ(lookangle::dish::run_dishpoint(again, args), 0);
  EXPECT_EQ(again.files["sky.svg"], svg);  // the same bytes for the same look

  // The command line is valid and only the write fails, so the status is 1, not the 2 of a usage
  // error.
  FakeConsole failing;
  failing.file_failure = EACCES;
  EXPECT_EQ(lookangle::dish::run_dishpoint(failing, args), 1);
  // The system's wording differs between platforms, so it is fetched at run time. The std::string
  // comes first because two char pointers cannot be added.
  EXPECT_EQ(failing.errors,
            std::string("dishpoint: cannot write \"sky.svg\": ") + std::strerror(EACCES) + "\n");
}

TEST(DishpointBatch, BadLinesAreNamedAndTheRestStillRun) {
  FakeConsole console;
  console.input =
      "# two sites and three mistakes\n"
      "101W 75W 40N\n"
      "\n"
      "12X,1E,2N\n"
      "19.2E, 0:7:12W, 51:30N\r\n"
      "1E 2N\n" +
      std::string(5000, 'x') + "\n" + "  # indented comment\n" + "0,,0\n";
  // The 5000 x's begin at offset 85, so five block boundaries fall inside that one line. It must
  // still be reported once, and the lines after it must keep their numbers.
  console.chunk = 1000;  // lines cut by the block boundaries
  // The format is named because a batch writes CSV by default, as the next test shows.
  const std::vector<std::string_view> args{"--batch", "--format", "text"};
  // One bad line is enough for status 1, even though the good lines were computed.
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 1);
  // A record for every line of data, good or bad, with its line number.
  EXPECT_EQ(console.output, "Line:             2\n" + kTypical +
                                "\n"
                                "Line:             4\n"
                                "Error:            satellite longitude \"12X\": unexpected \"X\" "
                                "at column 3\n"
                                "\n"
                                "Line:             5\n"
                                "Satellite:        19.20°E\n"
                                "Observer:         51.5000°N 0.1200°W, 0 m\n"
                                "Time:             2026-12-24T12:00:00Z\n"
                                "Elevation:        28.36°\n"
                                "Azimuth:          155.85° true, 154.61° magnetic (WMM2025 "
                                "declination 1.25°E)\n"
                                "LNB skew:         -14.88° (turn the LNB 14.9° anticlockwise, "
                                "seen from behind the dish)\n"
                                "Range:            38751.9 km\n"
                                "Delay:            129.26 ms\n"
                                "Visible arc:      76.1°W to 75.8°E\n"
                                "\n"
                                "Line:             6\n"
                                "Error:            expected 3 fields, SATELLITE LONGITUDE "
                                "LATITUDE, found 2\n"
                                "\n"
                                "Line:             7\n"
                                "Error:            longer than 4096 bytes\n"
                                "\n"
                                "Line:             9\n"
                                "Error:            an empty field at column 3\n");
  // The same mistakes go to standard error too, each with its line number, so they are seen even
  // when the output is redirected.
  EXPECT_EQ(console.errors,
            "dishpoint: line 4: satellite longitude \"12X\": unexpected \"X\" at column 3\n"
            "dishpoint: line 6: expected 3 fields, SATELLITE LONGITUDE LATITUDE, found 2\n"
            "dishpoint: line 7: longer than 4096 bytes\n"
            "dishpoint: line 9: an empty field at column 3\n");
}

TEST(DishpointBatch, CsvHasItsHeaderAndOneRowALook) {
  FakeConsole console;
  // The last line has no newline and must still give a row.
  console.input = "101W 75W 40N\n75W 75W 85N";
  const std::vector<std::string_view> args{"-b"};
  // A satellite below the horizon is an answer, not an error, so the status stays 0.
  EXPECT_EQ(lookangle::dish::run_dishpoint(console, args), 0);
  const std::string header =
      "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
      "delay_ms,visible,mask,arc_west,arc_east,arc_whole,time,declination,declination_source,"
      "compass,beamwidth,satellite_name,satellite_norad,satellite_cospar,satellite_epoch,"
      "satellite_age_days,satellite_latitude,satellite_radius_km,satellite_inclination,"
      "satellite_drift,satellite_class,skew_direction,line,error\n";
  // An ASSERT, because substr below throws if the output is shorter than the header.
  ASSERT_TRUE(console.output.starts_with(header)) << console.output;
  // Columns give latitude before longitude, the reverse of the input, as signed numbers: 101W 75W
  // 40N becomes -101,40,-75. The elevation is cut to its first digits so that the check does not
  // depend on the last ones.
  EXPECT_TRUE(console.output.substr(header.size()).starts_with("-101,40,-75,0,36.5569"));
  // Nothing of the arc clears the horizon at 85°N: false, and empty arc
  // fields; then the line's number and no error.
  EXPECT_TRUE(console.output.ends_with(
      ",false,0,,,,2026-12-24T12:00:00Z,-46.47652505165941,WMM2025,caution,,,,,,,,,,,,none,2,\n"))
      << console.output;
}

}  // namespace
