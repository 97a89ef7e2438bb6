#pragma once

// The SVG pieces the charts are drawn with: elements, their numbers, and
// the widths text takes (no font is at hand: an estimate a little wide).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lookangle::dish {

// The advance of a character, in ems, for the layout: a little more than
// a common sans-serif face gives it (DejaVu Sans, Liberation Sans, Arial),
// bold included, so that text laid out to fit does fit.
inline constexpr double kEm = 0.72;  // a character of no class below
inline constexpr double kDotRadius = 6;

// SVG numbers to two decimals.
std::string number(double value);

// The width of `words` in ems.
double ems(std::string_view words);

// The width text of `size` units takes, about and at most.
double text_width(std::string_view words, double size);

// The elements, each on a line of its own; `style` and `extra` their
// attributes as written ("stroke=\"#555555\""). Text is escaped for XML.
void line(std::string& svg, double x1, double y1, double x2, double y2, std::string_view style);
// XML text: &, < and > as entities; a character XML does not take (a C0
// control, a byte that is not UTF-8, a non-character such as U+FFFE) as
// U+FFFD.
void append_xml_text(std::string& svg, std::string_view content);
void text(std::string& svg, double x, double y, std::string_view anchor, std::string_view content,
          std::string_view extra = {});
void circle(std::string& svg, double x, double y, std::string_view style,
            double radius = kDotRadius);

// `attribute="value"`, and font-size="size".
std::string colour(std::string_view attribute, std::string_view value);
std::string size_attribute(double size);

// `words` broken at blanks into lines of at most `width` at `size`; a word
// longer than a line is broken between its characters.
std::vector<std::string> wrapped(std::string_view words, double size, double width);

}  // namespace lookangle::dish
