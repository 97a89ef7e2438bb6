#pragma once

#include <optional>

#include "sky/earth.h"

namespace geosync::dish {

// Everything dishpoint says about one look. Longitudes east positive, angles
// in degrees.
struct Record {
  double satellite;  // the satellite's longitude
  sky::Site site;
  sky::Look look;
  std::optional<double> magnetic;  // the magnetic azimuth, with a declination
  double mask;
  bool visible;                 // the satellite's elevation is at least the mask
  std::optional<sky::Arc> arc;  // the stretch of the arc above the mask
};

Record compute(double satellite, const sky::Site& site, double mask,
               std::optional<double> declination);

}  // namespace geosync::dish
