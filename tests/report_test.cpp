#include "lookangle/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cp437.h"
#include "lookangle/geometry.h"

using lookangle::LookAngles;
using lookangle::LookInput;
using lookangle::Pointing;
using lookangle::print_longitude;

std::string look_angle_report(double satellite, double longitude, double latitude) {
  return lookangle::look_angle_report(LookInput{satellite, longitude, latitude});
}

namespace {

struct Case {
  double satellite, longitude, latitude;
  const char* report;
};

TEST(LookAngleReport, WorkedExamples) {
  const Case cases[] = {
      {101, 75, 40,
       "Elevation =  36.55°\nBearing (from south) =  37.19°\nSatellites 153.6°W thru   3.6°E are visible\n"},
      // Southern observer, satellite to the east; the eastern end folds from -230.72.
      {-156, -151.2, -33.9,
       "Elevation =  50.26°\nBearing (from north) =   8.56°\nSatellites  71.7°E thru 129.3°W are visible\n"},
      // The western end folds from 251.18.
      {175, 170, 10,
       "Elevation =  76.86°\nBearing (from south) =  26.74°\nSatellites 108.8°E thru  88.8°W are visible\n"},
      // Below the horizon; the bearing takes the north branch.
      {-100, 75, 40,
       "Elevation = -54.71°\nBearing (from north) =   7.75°\nSatellites 153.7°W thru   3.7°E are visible\n"},
      // On the equator H is exactly 0: both 90 and -90 stay with south.
      {30, 0, 0,
       "Elevation =  55.04°\nBearing (from south) =  90.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      {-30, 0, 0,
       "Elevation =  55.04°\nBearing (from south) = -90.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      // Straight overhead: K exactly 0.
      {20, 20, 0, "Vertically up\nSatellites 101.3°W thru  61.3°E are visible\n"},
      // With the ten-digit π, 180 leaves K just above the threshold.
      {180, 0, 0,
       "Elevation = -90.00°\nBearing (from south) = -90.00°\nSatellites  81.4°W thru  81.4°E are visible\n"},
      {179.999999976, 0, 0, "Vertically down\nSatellites  81.4°W thru  81.4°E are visible\n"},
      // On the satellite's meridian: the fold leaves -2.35e-8, which keeps its minus.
      {20, 20, -30,
       "Elevation =  55.04°\nBearing (from north) =  -0.00°\nSatellites 100.0°W thru  60.0°E are visible\n"},
      {20, 20, 30,
       "Elevation =  55.04°\nBearing (from south) =   0.00°\nSatellites 100.0°W thru  60.0°E are visible\n"},
      // sin d exactly 0 and H below the threshold: -90.
      {0, 0, 0.00001,
       "Elevation =  90.00°\nBearing (from south) = -90.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      // Nothing visible; the look angles come first all the same.
      {75, 75, 85,
       "Elevation =  -3.67°\nBearing (from south) =   0.00°\nNo geosync satellites visible from there\n"
       "Limit latitude is appx ± 81.32°\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(look_angle_report(c.satellite, c.longitude, c.latitude), cp437(c.report))
        << c.satellite << ", " << c.longitude << ", " << c.latitude;
  }
}

// Each threshold with a case on either side of it.
TEST(LookAngleReport, ThresholdsOfTheComponents) {
  const Case cases[] = {
      // H, the south component: sin(0.0001°) is 1.7e-6, sin(0.00001°) 1.7e-7.
      {0, 0, 0.0001,
       "Elevation =  90.00°\nBearing (from south) =   0.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      {0, 0, 0.00006,
       "Elevation =  90.00°\nBearing (from south) =   0.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      {0, 0, 0.000055,
       "Elevation =  90.00°\nBearing (from south) = -90.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      // K, the horizontal component, on the equator: |sin d| × 42240.31 km,
      // 1.03e-6 km for 1.4e-9° and 0.96e-6 km for 1.3e-9°.
      {1.4e-9, 0, 0,
       "Elevation =  90.00°\nBearing (from south) =  90.00°\nSatellites  81.3°W thru  81.3°E are visible\n"},
      {1.3e-9, 0, 0, "Vertically up\nSatellites  81.3°W thru  81.3°E are visible\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(look_angle_report(c.satellite, c.longitude, c.latitude), cp437(c.report))
        << c.satellite << ", " << c.longitude << ", " << c.latitude;
  }
}

TEST(LookAngleGeometry, ValuesBeforeFormatting) {
  const LookAngles typical = lookangle::look_angles({101, 75, 40});
  EXPECT_EQ(typical.pointing, Pointing::angles);
  EXPECT_NEAR(typical.elevation, 36.55, 0.005);
  EXPECT_NEAR(typical.bearing, 37.19, 0.005);
  EXPECT_FALSE(typical.from_north);
  EXPECT_TRUE(typical.arc_visible);
  EXPECT_NEAR(typical.arc_west, 153.6, 0.05);  // not folded
  EXPECT_NEAR(typical.arc_east, -3.6, 0.05);

  const LookAngles beyond = lookangle::look_angles({75, 75, 85});
  EXPECT_FALSE(beyond.arc_visible);
  // acos(6378.099 / 42240.31) with the ten-digit π.
  EXPECT_EQ(lookangle::limit_latitude(), 81.31537523626001);
}

// Long seconds fields reach about 2.8e21 degrees, where sine and cosine
// carry no precision and the maths library decides the digits: the report
// must still end and keep its form.
TEST(LookAngleReport, HugeAnglesStillGiveAReportOfTheUsualForm) {
  for (const double huge : {2.7e21, -2.7e21, 1e300}) {
    const std::string report = look_angle_report(huge, -huge, huge);
    const auto first = report.find('\n');
    ASSERT_NE(first, std::string::npos) << report;
    const std::string head = report.substr(0, first + 1);
    EXPECT_TRUE(head.starts_with("Elevation = ") || head == "Vertically up\n" ||
                head == "Vertically down\n")
        << report;
    EXPECT_TRUE(report.ends_with(" are visible\n") ||
                report.ends_with(cp437("Limit latitude is appx ± 81.32°\n")))
        << report;
  }
}

struct Label {
  double longitude;
  const char* text;
};

TEST(PrintLongitudeFold, MatchesTurnByTurnFolding) {
  const Label cases[] = {
      {180, "180.0°W"},
      {-180, "180.0°E"},
      {540, "180.0°W"},
      {-540, "180.0°E"},
      {181, "179.0°E"},
      {-181, "179.0°W"},
      {359.96, "  0.0°E"},
      {0.04, "  0.0°W"},
      {0, "  0.0° "},
      {-0.0, "  0.0° "},
      {360, "  0.0° "},
      {-360, "  0.0° "},
      {720.5, "  0.5°W"},
      {-230.72, "129.3°W"},
      {251.18, "108.8°E"},
      // 2^53 + 360 no longer changes by subtracting 360; the remainder still folds it.
      {9007199254741352.0, " 32.0°W"},
      {1e300, "  0.0° "},
      {-1e22, " 80.0°W"},
      {std::numeric_limits<double>::infinity(), "  inf°W"},
      {-std::numeric_limits<double>::infinity(), "  inf°E"},
      {std::numeric_limits<double>::quiet_NaN(), "  nan° "},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    print_longitude(out, c.longitude);
    EXPECT_EQ(out, "x" + cp437(c.text)) << c.longitude;
  }
}

}  // namespace
