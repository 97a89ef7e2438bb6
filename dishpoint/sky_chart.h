#pragma once

#include <string>

#include "dishpoint/record.h"

namespace geosync::dish {

// The sky chart of the look: one self-contained SVG 1.1 document, the same
// bytes for the same look.
std::string sky_chart(const Record& record);

}  // namespace geosync::dish
