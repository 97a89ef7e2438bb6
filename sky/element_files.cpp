#include "sky/element_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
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

namespace lookangle::sky {

namespace {

// ---------------------------------------------------------------- text

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

bool is_blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return is_blank(c) || c == '\r'; });
}

bool is_comment_line(std::string_view line) { return trim(line).starts_with('#'); }

// Text from the file as a name or an identifier: trimmed of blanks, a tab
// inside as a blank, and each control character (C0, DEL, C1) and each byte
// that is not well-formed UTF-8 as U+FFFD, so that it can be printed as it is.
std::string clean_text(std::string_view raw) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  const std::string_view text = trim(raw);
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_length(text, at);
    const auto byte = static_cast<unsigned char>(text[at]);
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0;
    if (text[at] == '\t') {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7F || c1) {
      out += kReplacement;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

// A double in a message, in the fewest digits that give it back.
std::string number_text(double value) { return shortest_text(value); }

// Digits alone, at most 2³² − 1.
std::optional<std::uint32_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), is_digit)) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// A classification letter (U, C, S, ...), upper-cased; blank is U.
std::optional<char> classification_of(std::string_view text) {
  if (text.empty()) {
    return 'U';
  }
  if (text.size() != 1) {
    return std::nullopt;
  }
  const char c = text[0];
  if (c >= 'a' && c <= 'z') {
    return static_cast<char>(c - 'a' + 'A');
  }
  if (c >= 'A' && c <= 'Z') {
    return c;
  }
  return std::nullopt;
}

// The elements' own limits, whatever the form: what SGP4 can start from.
std::string range_error(const ElementSet& set) {
  if (!(set.mean_motion > 0)) {
    return "the mean motion " + number_text(set.mean_motion) + " revolutions a day is not positive";
  }
  if (!(set.eccentricity >= 0 && set.eccentricity < 1)) {
    return "the eccentricity " + number_text(set.eccentricity) + " is not 0 to below 1";
  }
  if (!(set.inclination >= 0 && set.inclination <= 180)) {
    return "the inclination " + number_text(set.inclination) + " degrees is not 0 to 180";
  }
  return {};
}

// ---------------------------------------------------------------- TLE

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

// One two-line set, its lines cut to 69 columns; empty on success.
std::string read_tle(std::string_view one, std::string_view two, const ElementReading& reading,
                     ElementSet& set) {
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
  set.norad = *number_one;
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

// ---------------------------------------------------------------- reading

constexpr std::size_t kLongestLine = SourceReader::kLongestLine;

std::string too_long_line(std::size_t line) {
  return "line " + std::to_string(line) + " is longer than " + std::to_string(kLongestLine) +
         " bytes, which no line of an element file is";
}

// One file's reading: the sets and problems on their way to the sink, and
// whether the content has shown itself an element file yet.
class Reading {
 public:
  Reading(SourceReader& in, const ElementSink& sink, std::string_view source_name,
          ElementSummary& summary)
      : in_(in),
        sink_(sink),
        source_name_(std::make_shared<const std::string>(source_name)),
        summary_(summary) {}

  SourceReader& in() { return in_; }
  ElementSummary& summary() { return summary_; }

  void set(ElementSet&& set) {
    confirm();
    ++summary_.sets;
    set.source = source_name_;
    sink_.set(std::move(set));
  }

  void problem(std::size_t line, std::string what) {
    ++summary_.problems;
    if (confirmed_) {
      sink_.problem({line, std::move(what)});
    } else {
      held_.push_back({line, std::move(what)});
    }
  }

  // The content is an element file's: the problems held back go out.
  void confirm() {
    if (!confirmed_) {
      confirmed_ = true;
      for (ElementDiagnostic& problem : held_) {
        sink_.problem(std::move(problem));
      }
      held_.clear();
      held_.shrink_to_fit();
    }
  }

  // Whether 64 KiB have gone by and the content has not shown an element
  // file: then it is refused, `what` saying what was looked for.
  bool give_up(std::string_view what) {
    if (confirmed_ || in_.offset() <= kLongestLine) {
      return false;
    }
    refuse("not an element file (TLE, OMM CSV or OMM JSON): no " + std::string(what) +
           " in its first " + std::to_string(kLongestLine) + " bytes");
    return true;
  }

  void refuse(std::string why) {
    if (summary_.refused.empty()) {
      summary_.refused = std::move(why);
    }
  }

  // At the end: the held-back problems go out even so.
  void finish() { confirm(); }

 private:
  SourceReader& in_;
  const ElementSink& sink_;
  std::shared_ptr<const std::string> source_name_;
  ElementSummary& summary_;
  bool confirmed_ = false;
  std::vector<ElementDiagnostic> held_;
};

// ---------------------------------------------------------------- TLE files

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

// ---------------------------------------------------------------- OMM

enum Key : std::size_t {
  kObjectName,
  kObjectId,
  kEpoch,
  kMeanMotion,
  kEccentricity,
  kInclination,
  kRaOfAscNode,
  kArgOfPericenter,
  kMeanAnomaly,
  kEphemerisType,
  kClassificationType,
  kNoradCatId,
  kElementSetNo,
  kRevAtEpoch,
  kBstar,
  kMeanMotionDot,
  kMeanMotionDdot,
  kKeyCount,
};

constexpr std::array<std::string_view, kKeyCount> kKeyNames{
    "OBJECT_NAME",     "OBJECT_ID",           "EPOCH",
    "MEAN_MOTION",     "ECCENTRICITY",        "INCLINATION",
    "RA_OF_ASC_NODE",  "ARG_OF_PERICENTER",   "MEAN_ANOMALY",
    "EPHEMERIS_TYPE",  "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO",  "REV_AT_EPOCH",        "BSTAR",
    "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

// What SGP4 cannot do without; the rest defaults (no name, class U, zero
// derivatives, which SGP4 does not use).
constexpr std::array<Key, 9> kRequired{kEpoch,       kMeanMotion,  kEccentricity,
                                       kInclination, kRaOfAscNode, kArgOfPericenter,
                                       kMeanAnomaly, kNoradCatId,  kBstar};

// A column or key name, in either case, blanks around it ignored.
std::optional<Key> key_of(std::string_view name) {
  const std::string_view text = trim(name);
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const std::string_view key = kKeyNames.at(k);
    if (text.size() == key.size() &&
        std::equal(text.begin(), text.end(), key.begin(), [](char a, char b) {
          return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
        })) {
      return static_cast<Key>(k);
    }
  }
  return std::nullopt;
}

struct OmmValue {
  enum class State { absent, text, not_scalar };
  State state = State::absent;
  std::string text;  // a number as written, or a string's content; "true" or "false"
};
using OmmValues = std::array<OmmValue, kKeyCount>;

// One OMM entry; empty on success.
std::string read_omm(const OmmValues& values, ElementSet& set) {
  const auto name = [](Key k) { return std::string(kKeyNames.at(k)); };
  for (std::size_t k = 0; k < kKeyCount; ++k) {
    const auto& value = values.at(k);
    if (value.state == OmmValue::State::not_scalar) {
      // A JSON true or false (its text kept), an object or an array.
      return name(static_cast<Key>(k)) +
             (value.text.empty() ? " is neither text nor a number"
                                 : " is " + value.text + ", neither text nor a number");
    }
  }
  for (const Key k : kRequired) {
    if (values.at(k).state == OmmValue::State::absent || trim(values.at(k).text).empty()) {
      return name(k) + " has no value";
    }
  }
  const auto text = [&](Key k) { return trim(values.at(k).text); };
  set.name = clean_text(text(kObjectName));
  set.cospar = clean_text(text(kObjectId));
  const TimeValue epoch = parse_time(text(kEpoch));
  if (!epoch.error.empty()) {
    return "EPOCH " + quoted_field(text(kEpoch)) + ": " + epoch.error;
  }
  set.epoch = epoch.instant;
  for (const auto& [key, out] :
       {std::pair{kMeanMotion, &set.mean_motion}, std::pair{kEccentricity, &set.eccentricity},
        std::pair{kInclination, &set.inclination}, std::pair{kRaOfAscNode, &set.raan},
        std::pair{kArgOfPericenter, &set.argument_of_perigee},
        std::pair{kMeanAnomaly, &set.mean_anomaly}, std::pair{kBstar, &set.bstar},
        std::pair{kMeanMotionDot, &set.mean_motion_dot},
        std::pair{kMeanMotionDdot, &set.mean_motion_ddot}}) {
    *out = 0;
    if (!text(key).empty()) {
      const auto value = lookangle::read_decimal(text(key));
      if (!value) {
        return name(key) + " " + quoted_field(text(key)) + " is not a number";
      }
      *out = *value;
    }
  }
  for (const auto& [key, out] :
       {std::pair{kNoradCatId, &set.norad}, std::pair{kElementSetNo, &set.element_set_number},
        std::pair{kRevAtEpoch, &set.revolution_number}}) {
    *out = 0;
    if (!text(key).empty()) {
      const auto value = whole_number(text(key));
      if (!value) {
        return name(key) + " " + quoted_field(text(key)) + " is not a whole number";
      }
      *out = *value;
    }
  }
  const auto classification = classification_of(text(kClassificationType));
  if (!classification) {
    return "CLASSIFICATION_TYPE " + quoted_field(text(kClassificationType)) + " is not a letter";
  }
  set.classification = *classification;
  return range_error(set);
}

// ---------------------------------------------------------------- CSV

// RFC 4180 records: fields between commas, a field in double quotes holding
// commas, line ends and doubled quotes. Blanks around a field are dropped.
struct CsvRecord {
  std::vector<std::string> fields;
  std::size_t line = 0;   // where the record starts
  bool unclosed = false;  // a quoted field ran to the end of the data
  bool comment = false;   // the line starts with "#"
};

// Builds a record from its lines, one at a time.
class CsvRecordBuilder {
 public:
  void start(CsvRecord& record, std::size_t line) {
    record = CsvRecord{};
    record.line = line;
    field_.clear();
    at_field_start_ = true;
    in_quotes_ = false;
    first_line_ = true;
  }

  // Feeds the record's next line (without its line end); true when the
  // record is whole, false when a quoted field goes on to the next line.
  bool feed(std::string_view line, CsvRecord& record) {
    if (first_line_) {
      record.comment = trim(line).starts_with('#');
      first_line_ = false;
    }
    for (std::size_t at = 0; at < line.size(); ++at) {
      const char c = line[at];
      if (in_quotes_) {
        if (c != '"') {
          field_ += c;
        } else if (at + 1 < line.size() && line[at + 1] == '"') {
          field_ += '"';
          ++at;
        } else {
          in_quotes_ = false;
        }
      } else if (at_field_start_ && is_blank(c)) {
        continue;
      } else if (at_field_start_ && c == '"') {
        in_quotes_ = true;
        at_field_start_ = false;
      } else if (c == ',') {
        record.fields.emplace_back(trim(field_));
        field_.clear();
        at_field_start_ = true;
      } else {
        field_ += c;
        at_field_start_ = false;
      }
    }
    if (in_quotes_) {
      field_ += '\n';
      return false;
    }
    record.fields.emplace_back(trim(field_));
    return true;
  }

  // The data ended inside a quoted field.
  void end(CsvRecord& record) {
    record.unclosed = true;
    record.fields.push_back(std::move(field_));
  }

 private:
  std::string field_;
  bool at_field_start_ = true;
  bool in_quotes_ = false;
  bool first_line_ = true;
};

// Reads records from `in`, the first starting with the line given.
class CsvReader {
 public:
  CsvReader(Reading& reading, std::string_view first, std::size_t first_number)
      : reading_(reading), first_(first), first_number_(first_number) {}

  // The next record; false at the end of the data, or when it was refused.
  bool next(CsvRecord& record) {
    SourceReader& in = reading_.in();
    std::string_view line;
    std::size_t number = in.line();
    bool have = false;
    if (first_number_ != 0) {
      line = first_;
      number = first_number_;
      first_number_ = 0;
      have = true;
    } else {
      const auto result = in.next_line(line);
      if (result == SourceReader::Result::too_long) {
        reading_.refuse(too_long_line(number));
        return false;
      }
      have = result == SourceReader::Result::line;
    }
    if (!have) {
      return false;
    }
    builder_.start(record, number);
    std::size_t size = line.size();
    while (!builder_.feed(line, record)) {
      number = in.line();
      const auto result = in.next_line(line);
      size += line.size() + 1;
      if (result == SourceReader::Result::too_long || size > kLongestLine) {
        reading_.refuse("the record from line " + std::to_string(record.line) + " is longer than " +
                        std::to_string(kLongestLine) + " bytes (a quoted field not closed?)");
        return false;
      }
      if (result == SourceReader::Result::end) {
        builder_.end(record);
        return true;
      }
    }
    return true;
  }

 private:
  Reading& reading_;
  std::string_view first_;
  std::size_t first_number_;
  CsvRecordBuilder builder_;
};

bool blank_record(const CsvRecord& record) {
  return record.fields.size() == 1 && record.fields[0].empty() && !record.unclosed;
}

// Whether a line, the first that is not blank or a comment, names an OMM column.
bool names_omm_column(std::string_view line) {
  CsvRecordBuilder builder;
  CsvRecord record;
  builder.start(record, 1);
  static_cast<void>(builder.feed(line, record));
  return std::any_of(record.fields.begin(), record.fields.end(),
                     [](const std::string& field) { return key_of(field).has_value(); });
}

// The header's columns: each one's key, if it is one of ours. Empty on
// success, else why the file is refused.
std::string read_csv_header(const CsvRecord& header, std::vector<std::optional<Key>>& columns) {
  std::array<bool, kKeyCount> named{};
  for (const std::string& field : header.fields) {
    const auto key = key_of(field);
    if (key) {
      if (named.at(*key)) {
        return "the CSV header names " + std::string(kKeyNames.at(*key)) + " twice";
      }
      named.at(*key) = true;
    }
    columns.push_back(key);
  }
  std::string missing;
  for (const Key k : kRequired) {
    if (!named.at(k)) {
      missing += (missing.empty() ? "" : ", ") + std::string(kKeyNames.at(k));
    }
  }
  if (!missing.empty()) {
    return "the CSV header (line " + std::to_string(header.line) + ") lacks the columns " + missing;
  }
  return {};
}

// One record after the header: a set, or a problem.
void read_csv_record(CsvRecord& record, const std::vector<std::optional<Key>>& columns,
                     Reading& reading) {
  if (record.fields.size() != columns.size()) {
    reading.problem(record.line, std::to_string(record.fields.size()) +
                                     " fields where the header has " +
                                     std::to_string(columns.size()) +
                                     (record.fields.size() > columns.size()
                                          ? " (a comma in a field that is not in double quotes?)"
                                          : ""));
    return;
  }
  OmmValues values;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i]) {
      values.at(*columns[i]) = {OmmValue::State::text, std::move(record.fields[i])};
    }
  }
  ElementSet set;
  std::string error = read_omm(values, set);
  if (!error.empty()) {
    reading.problem(record.line, std::move(error));
    return;
  }
  set.line = record.line;
  reading.set(std::move(set));
}

// The CSV file from its header, the first line that is neither blank nor a comment.
void read_csv_file(Reading& reading, std::string_view first, std::size_t first_number) {
  reading.summary().format = ElementFormat::omm_csv;
  CsvReader reader(reading, first, first_number);
  CsvRecord record;
  if (!reader.next(record)) {
    return;
  }
  std::vector<std::optional<Key>> columns;
  std::string refused = read_csv_header(record, columns);
  if (!refused.empty()) {
    reading.refuse(std::move(refused));
    return;
  }
  reading.confirm();
  while (reader.next(record)) {
    if (record.unclosed) {
      reading.problem(record.line, "a quoted field is not closed");
    } else if (!blank_record(record)) {
      read_csv_record(record, columns, reading);
    }
  }
}

// ---------------------------------------------------------------- JSON

// nlohmann-json's message without its prefix: "at line 1, column 2: syntax error ...".
std::string json_error_text(std::string_view what) {
  constexpr std::string_view kParseError = "parse error ";
  const std::size_t at = what.find(kParseError);
  if (at != std::string_view::npos) {
    what.remove_prefix(at + kParseError.size());
  }
  constexpr std::size_t kLongest = 200;
  std::string text = clean_text(what.substr(0, std::min(what.size(), kLongest)));
  if (what.size() > kLongest) {
    text += "...";
  }
  return text;
}

// The bytes of a JSON text for nlohmann-json's lexer, from the reader, and
// cut short (the lexer then sees the end) where the handler says so.
class JsonInput {
 public:
  explicit JsonInput(SourceReader& in) : in_(in) {}

  int peek() { return cut_ ? -1 : in_.peek(); }
  void advance() {
    const int c = in_.get();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      token_line_ = in_.line();
    }
    if (++since_event_ > kLongestLine) {
      cut_ = true;
    }
  }

  // The line of the last byte taken that is not white space: where the
  // value just handed to the handler ends, or the "{" or "[" that starts one.
  [[nodiscard]] std::size_t token_line() const { return token_line_; }

  // An event of the parser: bytes since the last one are counted from here.
  void event() { since_event_ = 0; }
  // Whether more than kLongestLine bytes went by without an event.
  [[nodiscard]] bool cut() const { return cut_; }

 private:
  SourceReader& in_;
  std::size_t token_line_ = 1;
  std::size_t since_event_ = 0;
  bool cut_ = false;
};

// An input iterator over a JsonInput, as nlohmann-json's iterator input takes one.
class JsonIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  JsonIterator() = default;
  explicit JsonIterator(JsonInput& input) : input_(&input) {}

  char operator*() const { return static_cast<char>(input_->peek()); }
  JsonIterator& operator++() {
    input_->advance();
    return *this;
  }
  bool operator==(const JsonIterator& other) const { return ended() == other.ended(); }
  bool operator!=(const JsonIterator& other) const { return !(*this == other); }

 private:
  [[nodiscard]] bool ended() const { return input_ == nullptr || input_->peek() < 0; }

  JsonInput* input_ = nullptr;
};

// The entries of an OMM JSON text as nlohmann-json's SAX interface hands
// them over, each read when it ends: numbers keep their text, to be read as
// every other number is.
class OmmJsonHandler {
 public:
  using json = nlohmann::json;

  // Deeper than this, a text is no OMM JSON (which has two levels) and its
  // parse would keep a growing stack.
  static constexpr std::size_t kDeepest = 64;

  OmmJsonHandler(Reading& reading, JsonInput& input) : reading_(reading), input_(input) {}

  bool null() { return scalar(OmmValue{}); }
  bool boolean(bool value) {
    return scalar({OmmValue::State::not_scalar, value ? "true" : "false"});
  }
  bool number_integer(json::number_integer_t value) {
    return scalar({OmmValue::State::text, std::to_string(value)});
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar({OmmValue::State::text, std::to_string(value)});
  }
  bool number_float(json::number_float_t /*value*/, const json::string_t& text) {
    return scalar({OmmValue::State::text, text});
  }
  bool string(json::string_t& text) { return scalar({OmmValue::State::text, text}); }
  bool binary(json::binary_t& /*value*/) { return scalar({OmmValue::State::not_scalar, {}}); }

  bool start_object(std::size_t /*size*/) {
    input_.event();
    if (depth_ == 0 || (depth_ == 1 && !single_)) {
      single_ = depth_ == 0;
      values_ = OmmValues{};
      entry_line_ = input_.token_line();
      in_entry_ = true;
      key_.reset();
      reading_.confirm();
    } else {
      nested_value();
    }
    return deeper();
  }
  bool end_object() {
    input_.event();
    --depth_;
    if (in_entry_ && depth_ == entry_depth()) {
      in_entry_ = false;
      entry();
    }
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    input_.event();
    if (depth_ == 1 && !single_) {
      not_an_object();
    } else if (depth_ > 0) {
      nested_value();
    }
    return deeper() && !gave_up();
  }
  bool end_array() {
    input_.event();
    --depth_;
    return true;
  }
  bool key(json::string_t& name) {
    input_.event();
    if (in_entry_ && depth_ == entry_depth() + 1) {
      key_ = key_of(name);
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (error_.empty()) {
      error_ = input_.cut() ? "a JSON string, number or run of white space longer than " +
                                  std::to_string(kLongestLine) + " bytes, at line " +
                                  std::to_string(input_.token_line())
                            : "not valid JSON " + json_error_text(error.what());
    }
    return false;
  }

  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  [[nodiscard]] std::size_t entry_depth() const { return single_ ? 0 : 1; }

  bool deeper() {
    if (++depth_ > kDeepest) {
      error_ = "JSON nested more than " + std::to_string(kDeepest) + " deep at line " +
               std::to_string(input_.token_line()) + ", which an OMM's is not";
      return false;
    }
    return true;
  }

  bool scalar(OmmValue value) {
    input_.event();
    if (in_entry_ && depth_ == entry_depth() + 1) {
      if (key_) {
        values_.at(*key_) = std::move(value);
      }
    } else if (depth_ == 1 && !single_) {
      not_an_object();
      return !gave_up();
    }
    return true;
  }

  void not_an_object() {
    reading_.problem(input_.token_line(), "an element of the array that is not an object");
  }

  bool gave_up() {
    if (reading_.give_up("JSON object")) {
      error_ = reading_.summary().refused;
      return true;
    }
    return false;
  }

  // An object or array where an entry wants a scalar.
  void nested_value() {
    if (in_entry_ && depth_ == entry_depth() + 1 && key_) {
      values_.at(*key_) = {OmmValue::State::not_scalar, {}};
    }
  }

  void entry() {
    ElementSet set;
    std::string error = read_omm(values_, set);
    if (error.empty()) {
      set.line = entry_line_;
      reading_.set(std::move(set));
    } else {
      reading_.problem(entry_line_, std::move(error));
    }
  }

  Reading& reading_;
  JsonInput& input_;
  OmmValues values_;
  std::size_t entry_line_ = 0;
  std::optional<Key> key_;
  std::size_t depth_ = 0;
  bool single_ = false;  // the text is one object, not an array
  bool in_entry_ = false;
  std::string error_;
};

void read_json_file(Reading& reading) {
  reading.summary().format = ElementFormat::omm_json;
  JsonInput input(reading.in());
  OmmJsonHandler handler(reading, input);
  try {
    nlohmann::json::sax_parse(JsonIterator(input), JsonIterator(), &handler);
  } catch (const nlohmann::json::exception& error) {
    reading.refuse("not valid JSON " + json_error_text(error.what()));
    return;
  }
  if (!handler.error().empty()) {
    reading.refuse(handler.error());
  }
}

}  // namespace

ElementSummary read_elements(const ByteSource& source, std::string_view source_name,
                             const ElementSink& sink, const ElementReading& options) {
  SourceReader in(source);
  ElementSummary summary;
  Reading reading(in, sink, source_name, summary);
  if (in.ahead(3) == "\xEF\xBB\xBF") {
    in.skip(3);
  }
  const std::string_view start = in.ahead(kLongestLine);
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (start[first] == '[' || start[first] == '{')) {
    read_json_file(reading);
  } else {
    std::string_view line;
    SourceReader::Result result = SourceReader::Result::line;
    std::size_t number = in.line();
    while (!reading.give_up("TLE line, OMM CSV header or JSON") &&
           (result = in.next_line(line)) == SourceReader::Result::line &&
           (is_blank_line(line) || is_comment_line(line))) {
      number = in.line();
    }
    if (!summary.refused.empty()) {
      // 64 KiB of blank lines and comments.
    } else if (result == SourceReader::Result::too_long) {
      reading.refuse(too_long_line(number));
    } else if (result == SourceReader::Result::line) {
      if (names_omm_column(line)) {
        read_csv_file(reading, line, number);
      } else {
        read_tle_file(reading, line, number, options);
      }
    }
  }
  if (in.error() != 0) {
    summary.read_error = in.error();
    reading.refuse(error_text(in.error()));
  }
  if (summary.refused.empty()) {
    reading.finish();
    if (summary.sets == 0 && summary.problems == 0) {
      summary.refused = "no element sets in it";
    }
  }
  return summary;
}

ElementFile read_elements(std::string_view text, std::string_view source_name,
                          const ElementReading& options) {
  ElementFile file;
  const ElementSummary summary = read_elements(
      text_source(text), source_name,
      {[&](ElementSet&& set) { file.sets.push_back(std::move(set)); },
       [&](ElementDiagnostic&& problem) { file.problems.push_back(std::move(problem)); }},
      options);
  file.format = summary.format;
  file.refused = summary.refused;
  if (!file.refused.empty()) {
    file.sets.clear();
    file.problems.clear();
  }
  return file;
}

}  // namespace lookangle::sky
