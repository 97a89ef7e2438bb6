#pragma once

#include <optional>
#include <string>

#include "sky/earth.h"

namespace geosync::dish {

// Everything dishpoint says about one look. Longitudes east positive.
struct Record {
  double satellite;  // the satellite's longitude, degrees east
  sky::Site site;
  sky::Look look;
  std::optional<double> magnetic;  // the magnetic azimuth, with a declination
  double mask;                     // degrees
  bool visible;                    // the satellite's elevation is at least the mask
  std::optional<sky::Arc> arc;     // the stretch of the arc above the mask
};

Record compute(double satellite, const sky::Site& site, double mask,
               std::optional<double> declination);

// The formats, each returning text with "\n" line ends. Text uses the UTF-8
// degree sign and hemisphere letters; JSON (one object on one line) and CSV
// give every number in the shortest form that reads back to the same double.
std::string format_text(const Record& record);
std::string format_json(const Record& record);
std::string csv_header();
std::string format_csv(const Record& record);

// The sky chart of the look: one self-contained SVG 1.1 document, the same
// bytes for the same look.
std::string sky_chart(const Record& record);

}  // namespace geosync::dish
