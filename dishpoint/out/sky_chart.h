#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/record.h"

namespace lookangle::dish {

// The sky chart of the look: one self-contained SVG 1.1 document, the same
// bytes for the same look, 600 units wide and as tall as it needs. `title`
// (any text; empty for none) stands on top. The legend names only what is
// drawn and wraps to the page; no text leaves the page.
// With outages, it draws the Sun's path on the day of the deepest.
std::string sky_chart(const Record& record, std::string_view title = {});

// The chart of --list: every satellite of `records` (from elements) above
// the horizon a small mark, each labelled with its name where one fits and
// else numbered, the key below the legend naming the numbered ones; no
// label covers another or a mark.
std::string list_chart(const sky::Site& site, double mask, const std::vector<Record>& records,
                       std::string_view title = {});

}  // namespace lookangle::dish
