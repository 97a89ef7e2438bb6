#pragma once

#include <string>
#include <vector>

#include "dishpoint/record.h"

namespace lookangle::dish {

// The sky chart of the look: one self-contained SVG 1.1 document, the same
// bytes for the same look.
// With outages, it draws the Sun's path on the day of the deepest.
std::string sky_chart(const Record& record);

// The chart of --list: every satellite of `records` (from elements) a small
// labelled mark, labels kept off each other.
std::string list_chart(const sky::Site& site, double mask, const std::vector<Record>& records);

}  // namespace lookangle::dish
