#include "report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "cp437.h"

using geosync::look_angle_report;
using geosync::print_longitude;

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

TEST(LookAngleReport, HugeAnglesStillGiveAReport) {
  // Long seconds fields reach about 2.8e21 degrees; the report must still end.
  EXPECT_EQ(look_angle_report(2.7e21, -2.7e21, 2.7e21),
            cp437("Elevation =  -8.46°\nBearing (from south) =   0.13°\n"
                  "No geosync satellites visible from there\nLimit latitude is appx ± 81.32°\n"));
  const std::string arc = look_angle_report(2.7e21, 2.7e21, 0);
  EXPECT_EQ(arc.substr(arc.find("Satellites")),
            cp437("Satellites   0.0°  thru   0.0°  are visible\n"));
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
