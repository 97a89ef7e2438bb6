// The options are defined once, in dishpoint's table: the manual page and
// the README list exactly those, in its order, with its value names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "dishpoint/cli/options.h"

namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> table() {
  std::vector<std::string> options;
  for (const auto& rule : lookangle::dish::option_table()) {
    options.push_back(lookangle::dish::option_synopsis(rule));
  }
  return options;
}

// Each match as the table's synopsis: group 1 the short name (if any), 2 the
// long name (roff's "\-" read as "-"), 3 a "[" for a value that may be left
// out, 4 the value (if any).
std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    std::string option = (*it)[1].matched ? "-" + (*it)[1].str() + ", --" : "    --";
    option += std::regex_replace((*it)[2].str(), std::regex(R"(\\-)"), "-");
    if ((*it)[4].matched) {
      option += ((*it)[3].length() > 0 ? "[=" : "=") + (*it)[4].str() +
                ((*it)[3].length() > 0 ? "]" : "");
    }
    found.push_back(option);
  }
  return found;
}

TEST(OptionsDocumented, TheManualPageListsTheTable) {
  const std::string page = read(DISHPOINT_MANUAL);
  const auto start = page.find(".SH OPTIONS");
  const auto end = page.find(".SH", start + 1);
  ASSERT_NE(start, std::string::npos);
  // .BR \-H ", " \-\-height =\fIMETRES\fR, or .BR \-\-max\-age =\fIDAYS\fR, or .B \-\-list,
  // or .BR \-\-motor [=\fIMOUNT\fR]
  const std::regex item(
      R"(\.TP\n\.BR? (?:\\-(\w) ", " )?\\-\\-((?:[a-z]|\\-)+)(?: (\[?)=\\fI([A-Z_:]+(?:\[[A-Z:\[\]]+\])?)\\fR\]?)?\n)");
  EXPECT_EQ(matches(page.substr(start, end - start), item), table());
}

TEST(OptionsDocumented, TheReadmeListsTheTable) {
  // The paragraph's words, whatever its line breaks.
  std::string readme = read(PROJECT_README);
  std::replace(readme.begin(), readme.end(), '\n', ' ');
  const auto start = readme.find("comes from `ICBM_LONG` and `ICBM_LAT`. Options:");
  ASSERT_NE(start, std::string::npos);
  const auto end = readme.find("`man dishpoint`", start);
  // `-H`/`--height=METRES`, or `--max-age=DAYS`, or `--motor[=MOUNT]`
  const std::regex item(
      R"(`(?:-(\w)`/`)?--([a-z-]+)(?:(\[?)=([A-Z_:]+(?:\[[A-Z:\[\]]+\])?)\]?)?`)");
  EXPECT_EQ(matches(readme.substr(start, end - start), item), table());
}

}  // namespace
