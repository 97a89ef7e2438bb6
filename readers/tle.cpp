#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "readers/element_reading.h"

namespace lookangle::sky::reader {

namespace {

constexpr std::size_t kTleColumns = 69;

// Columns `first` to `last` of a TLE line (from 1, both included).
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  return line.substr(first - 1, last - first + 1);
}

// The sum of the digits of columns 1 to 68, each minus sign counting 1, modulo 10.
int checksum(std::string_view line) {
  int sum = 0;
  for (const char c : line.substr(0, kTleColumns - 1)) {
    if (is_digit(c)) {
      sum += c - '0';
    } else if (c == '-') {
      sum += 1;
    }
  }
  return sum % 10;
}

// Columns 3 to 7: five digits (leading blanks count as zeros), or Alpha-5: a
// letter for the two leading digits (A = 10 ... Z = 33, skipping I and O)
// before four digits, so that "A0000" is 100000 and "Z9999" 339999.
std::optional<std::uint32_t> catalogue_number(std::string_view field) {
  std::uint32_t value = 0;
  std::size_t at = 0;
  const char lead = field[0];
  if (lead >= 'A' && lead <= 'Z') {
    if (lead == 'I' || lead == 'O') {
      return std::nullopt;
    }
    value = static_cast<std::uint32_t>(lead - 'A' + 10);
    value -= static_cast<std::uint32_t>(lead > 'I') + static_cast<std::uint32_t>(lead > 'O');
    at = 1;
  } else {
    while (at + 1 < field.size() && field[at] == ' ') {
      ++at;
    }
  }
  for (; at < field.size(); ++at) {
    if (!is_digit(field[at])) {
      return std::nullopt;
    }
    value = value * 10 + static_cast<std::uint32_t>(field[at] - '0');
  }
  return value;
}

// Digits read after an implied decimal point ("1859667" is 0.1859667),
// leading blanks counting as zeros.
std::optional<double> implied_point(std::string_view field) {
  std::string digits = "0.";
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') {
    digits += '0';
    ++at;
  }
  const std::string_view rest = field.substr(at);
  if (rest.empty() || !std::all_of(rest.begin(), rest.end(), is_digit)) {
    return std::nullopt;
  }
  digits += rest;
  return lookangle::read_decimal(digits);
}

// The TLE's exponent form: an optional sign, digits read after an implied
// decimal point, and the power of ten as a sign and a digit: " 28098-4" is
// 0.28098e-4 and "-11606-4" is -0.11606e-4.
std::optional<double> exponent_form(std::string_view field) {
  const std::string_view text = trim(field);
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    ++at;
  }
  const std::size_t digits_start = at;
  while (at < text.size() && is_digit(text[at])) {
    ++at;
  }
  if (at == digits_start || at + 2 != text.size() || (text[at] != '-' && text[at] != '+') ||
      !is_digit(text[at + 1])) {
    return std::nullopt;
  }
  std::string written = "0.";
  written += text.substr(digits_start, at - digits_start);
  written += 'e';
  written += text.substr(at);
  const auto value = lookangle::read_decimal(written);
  if (!value) {
    return std::nullopt;
  }
  return negative ? -*value : *value;
}

// A two-digit year of a TLE (the epoch's, the launch's): 57 to 99 are 1957 to
// 1999, 00 to 56 are 2000 to 2056 (the first satellite flew in 1957).
int full_year(int two_digits) { return two_digits >= 57 ? 1900 + two_digits : 2000 + two_digits; }

int two_digits(std::string_view field) { return (field[0] - '0') * 10 + (field[1] - '0'); }

// Columns 10 to 17: the launch's year, its number in the year and the piece,
// "58002B  " as "1958-002B". Blank or not of that form: empty.
std::string designator(std::string_view field) {
  const std::string_view text = trim(field);
  if (text.size() < 6 || !std::all_of(text.begin(), text.begin() + 5, is_digit)) {
    return {};
  }
  const std::string_view piece = text.substr(5);
  if (piece.size() > 3 ||
      !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return {};
  }
  return std::to_string(full_year(two_digits(text))) + "-" + std::string(text.substr(2, 3)) +
         std::string(piece);
}

// Columns 19 to 32: the epoch's two-digit year, then its day of the year
// with a fraction ("00179.78495062"), day 1.0 being 1 January 00:00 UTC.
std::string read_epoch(std::string_view field, Instant& epoch) {
  const std::string_view year_digits = field.substr(0, 2);
  const std::string_view day = trim(field.substr(2));
  const auto invalid = [&] {
    return "line 1's epoch " + quoted_field(field) + " is not YYDDD.DDDDDDDD";
  };
  if (!is_digit(year_digits[0]) || !is_digit(year_digits[1])) {
    return invalid();
  }
  std::size_t at = 0;
  std::int64_t day_number = 0;
  while (at < day.size() && is_digit(day[at]) && at < 3) {
    day_number = day_number * 10 + (day[at] - '0');
    ++at;
  }
  if (at == 0) {
    return invalid();
  }
  // The fraction's digits F (n of them) are F × 86400e9 / 10ⁿ ns, a whole
  // number of nanoseconds for n up to 11: the field leaves room for 10.
  std::int64_t fraction = 0;
  std::int64_t nanoseconds_per_unit = 86'400'000'000'000;
  if (at < day.size() && day[at] == '.') {
    ++at;
    while (at < day.size() && is_digit(day[at])) {
      fraction = fraction * 10 + (day[at] - '0');
      nanoseconds_per_unit /= 10;
      ++at;
    }
  }
  if (at != day.size()) {
    return invalid();
  }
  const int year = full_year(two_digits(year_digits));
  const int length = is_leap_year(year) ? 366 : 365;
  if (day_number < 1 || day_number > length) {
    return "line 1's epoch day " + std::to_string(day_number) + " is not a day of " +
           std::to_string(year) + " (1 to " + std::to_string(length) + ")";
  }
  const std::int64_t nanoseconds = fraction * nanoseconds_per_unit;
  const std::int64_t seconds =
      (days_from_civil({year, 1, 1}) + day_number - 1) * 86400 + nanoseconds / 1'000'000'000;
  epoch = instant_from_parts(seconds, nanoseconds % 1'000'000'000);
  return {};
}

// A number in a TLE field, blanks around it allowed; `what` names the field
// in the message.
std::string read_field_number(std::string_view field, std::string_view what, double& out) {
  const auto value = lookangle::read_decimal(trim(field));
  if (!value) {
    return std::string(what) + " " + quoted_field(trim(field)) + " is not a number";
  }
  out = *value;
  return {};
}

std::string read_whole(std::string_view field, std::string_view what, std::uint32_t& out) {
  const std::string_view text = trim(field);
  if (text.empty()) {
    out = 0;
    return {};
  }
  const auto value = whole_number(text);
  if (!value) {
    return std::string(what) + " " + quoted_field(text) + " is not a whole number";
  }
  out = *value;
  return {};
}

// The columns that stand between fields, blank in every TLE.
constexpr std::array<std::size_t, 8> kLine1Separators{2, 9, 18, 33, 44, 53, 62, 64};
constexpr std::array<std::size_t, 7> kLine2Separators{2, 8, 17, 26, 34, 43, 52};

std::string layout_error(std::string_view line, char number) {
  const std::string which = std::string("line ") + number;
  if (line.size() < kTleColumns) {
    return which + " has " + std::to_string(line.size()) + " columns, not " +
           std::to_string(kTleColumns);
  }
  const auto check = [&](const auto& separators) -> std::string {
    for (const std::size_t column : separators) {
      if (line[column - 1] != ' ') {
        return which + " has " + quoted_field(line.substr(column - 1, 1)) + " in column " +
               std::to_string(column) + ", which is blank between fields";
      }
    }
    return {};
  };
  return number == '1' ? check(kLine1Separators) : check(kLine2Separators);
}

std::string checksum_error(std::string_view line, char number) {
  const std::string which = std::string("line ") + number;
  const char written = line[kTleColumns - 1];
  if (!is_digit(written)) {
    return which + "'s checksum column 69 holds " + quoted_field(std::string_view(&written, 1)) +
           ", not a digit";
  }
  const int sum = checksum(line);
  if (sum != written - '0') {
    return which + "'s checksum is " + std::to_string(sum) + ", not the " + written +
           " in column 69";
  }
  return {};
}

// Both lines' layout, checksums (when `reading` checks them) and catalogue
// number, which must agree, into `norad`: "" or what is wrong.
std::string check_lines(std::string_view one, std::string_view two, const ElementReading& reading,
                        std::uint32_t& norad) {
  for (const auto& [line, number] : {std::pair{one, '1'}, std::pair{two, '2'}}) {
    std::string error = layout_error(line, number);
    if (error.empty() && reading.tle_checksums) {
      error = checksum_error(line, number);
    }
    if (!error.empty()) {
      return error;
    }
  }
  const auto number_one = catalogue_number(columns(one, 3, 7));
  const auto number_two = catalogue_number(columns(two, 3, 7));
  for (const auto& [number, line, which] :
       {std::tuple{number_one, one, "1"}, std::tuple{number_two, two, "2"}}) {
    if (!number) {
      return std::string("line ") + which + "'s catalogue number " +
             quoted_field(columns(line, 3, 7)) +
             " is neither five digits nor Alpha-5 (a letter but I or O, then four digits)";
    }
  }
  if (*number_one != *number_two) {
    return "line 2's catalogue number " + std::to_string(*number_two) + " differs from line 1's " +
           std::to_string(*number_one);
  }
  norad = *number_one;
  return {};
}

// One two-line set, its lines cut to 69 columns; empty on success.
std::string read_tle(std::string_view one, std::string_view two, const ElementReading& reading,
                     ElementSet& set) {
  if (std::string error = check_lines(one, two, reading, set.norad); !error.empty()) {
    return error;
  }
  const auto classification = classification_of(trim(columns(one, 8, 8)));
  if (!classification) {
    return "line 1's classification " + quoted_field(columns(one, 8, 8)) + " is not a letter";
  }
  set.classification = *classification;
  set.cospar = designator(columns(one, 10, 17));
  std::string error = read_epoch(columns(one, 19, 32), set.epoch);
  if (error.empty()) {
    error = read_field_number(columns(one, 34, 43), "line 1's mean motion derivative",
                              set.mean_motion_dot);
  }
  if (!error.empty()) {
    return error;
  }
  const auto ddot = exponent_form(columns(one, 45, 52));
  if (!ddot) {
    return "line 1's second derivative " + quoted_field(columns(one, 45, 52)) +
           " is not of the form \" 12345-6\"";
  }
  set.mean_motion_ddot = *ddot;
  const auto bstar = exponent_form(columns(one, 54, 61));
  if (!bstar) {
    return "line 1's BSTAR " + quoted_field(columns(one, 54, 61)) +
           " is not of the form \" 12345-6\"";
  }
  set.bstar = *bstar;
  const auto eccentricity = implied_point(columns(two, 27, 33));
  if (!eccentricity) {
    return "line 2's eccentricity " + quoted_field(columns(two, 27, 33)) + " is not seven digits";
  }
  set.eccentricity = *eccentricity;
  for (const auto& [field, what, out] :
       {std::tuple{columns(two, 9, 16), "line 2's inclination", &set.inclination},
        std::tuple{columns(two, 18, 25), "line 2's right ascension of the node", &set.raan},
        std::tuple{columns(two, 35, 42), "line 2's argument of perigee", &set.argument_of_perigee},
        std::tuple{columns(two, 44, 51), "line 2's mean anomaly", &set.mean_anomaly},
        std::tuple{columns(two, 53, 63), "line 2's mean motion", &set.mean_motion}}) {
    error = read_field_number(field, what, *out);
    if (!error.empty()) {
      return error;
    }
  }
  error = read_whole(columns(one, 65, 68), "line 1's element set number", set.element_set_number);
  if (error.empty()) {
    error = read_whole(columns(two, 64, 68), "line 2's revolution number", set.revolution_number);
  }
  if (error.empty()) {
    error = range_error(set);
  }
  return error;
}

// A name line: "0 " before it dropped, trimmed, made printable.
std::string name_of(std::string_view line) {
  if (line.starts_with("0 ") || line == "0") {
    line.remove_prefix(1);
  }
  return clean_text(line);
}

bool is_line_one(std::string_view line) { return line.starts_with("1 "); }
bool is_line_two(std::string_view line) { return line.starts_with("2 "); }

// A line kept past the next one: a name line waiting for its set, a line 1
// waiting for its line 2.
struct HeldLine {
  std::string text;
  std::size_t number = 0;
};

// Reads a TLE file's lines in turn: name lines, and the sets after them.
class TleReader {
 public:
  TleReader(Reading& reading, const ElementReading& options)
      : reading_(reading), options_(options) {}

  // Takes the next line that is neither blank nor a comment.
  void take(std::string_view line, std::size_t number) {
    if (one_) {
      if (is_line_two(line)) {
        set(line, number);
        return;
      }
      reading_.problem(one_->number, "a TLE line 1 without a line 2 after it");
      one_.reset();
      name_.reset();
    }
    if (is_line_two(line)) {
      tle_lines_ = true;
      reading_.confirm();
      name_without_set();
      reading_.problem(number, "a TLE line 2 without a line 1 before it");
      return;
    }
    if (!is_line_one(line)) {
      name_without_set();
      name_ = HeldLine{std::string(line), number};
      return;
    }
    tle_lines_ = true;
    reading_.confirm();
    one_ = HeldLine{std::string(line), number};
  }

  // After the last line: whether any line looked like a TLE's.
  bool finish() {
    if (one_) {
      reading_.problem(one_->number, "a TLE line 1 without a line 2 after it");
      one_.reset();
      name_.reset();
    }
    name_without_set();
    return tle_lines_;
  }

 private:
  void name_without_set() {
    if (name_) {
      reading_.problem(name_->number, "the name line " + quoted_field(name_->text) +
                                          " has no TLE line 1 after it");
      name_.reset();
    }
  }

  // Line 2 after the line 1 held. A fault is told at the line that holds
  // it; the elements' own limits (mean motion, eccentricity, inclination)
  // at line 2, where those fields are.
  void set(std::string_view two, std::size_t two_number) {
    const std::string_view one = one_->text;
    ElementSet set;
    std::string error =
        read_tle(one.substr(0, kTleColumns), two.substr(0, kTleColumns), options_, set);
    if (!error.empty()) {
      const std::size_t at_fault = error.starts_with("line 1") ? one_->number : two_number;
      reading_.problem(at_fault, std::move(error));
    } else {
      set.name = name_ ? name_of(name_->text) : std::string();
      set.line = name_ ? name_->number : one_->number;
      reading_.set(std::move(set));
    }
    one_.reset();
    name_.reset();
  }

  Reading& reading_;
  const ElementReading& options_;
  std::optional<HeldLine> name_;  // a name line waiting for its set
  std::optional<HeldLine> one_;   // a line 1 waiting for its line 2
  bool tle_lines_ = false;
};

}  // namespace

// The TLE file from its first line that is neither blank nor a comment on.
void read_tle_file(Reading& reading, std::string_view first, std::size_t first_number,
                   const ElementReading& options) {
  reading.summary().format = ElementFormat::tle;
  TleReader reader(reading, options);
  reader.take(first, first_number);
  SourceReader& in = reading.in();
  std::string_view line;
  for (;;) {
    if (reading.give_up("TLE line")) {
      return;
    }
    const std::size_t number = in.line();
    const SourceReader::Result result = in.next_line(line);
    if (result == SourceReader::Result::too_long) {
      reading.refuse(too_long_line(number));
      return;
    }
    if (result == SourceReader::Result::end) {
      break;
    }
    if (!is_blank_line(line) && !is_comment_line(line)) {
      reader.take(line, number);
    }
  }
  if (!reader.finish() && reading.summary().sets == 0) {
    reading.refuse("not an element file (TLE, OMM CSV or OMM JSON)");
  }
}

}  // namespace lookangle::sky::reader
