#include "dishpoint/model/angles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "common/angle_parse.h"
#include "common/decimal.h"
#include "common/text.h"
#include "common/utf8.h"
#include "sky/earth.h"

namespace lookangle::dish {

namespace {

constexpr std::string_view kDegreeSign = "\u00B0";

// The angle as the grammar reads it, the marks people paste (19.2°E,
// 51°30'N, 0°7'12"W) turned into its colons, and for each of its bytes the
// byte of the text as given that it stands for.
struct Marked {
  std::string text;
  std::vector<std::size_t> origin;                // one more entry than `text`: the end
  std::size_t bad_mark = std::string_view::npos;  // a mark out of place, in the text as given
};

// Whether `text` holds a mark at all: most do not, and need no copy.
bool has_marks(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return c == '\xC2' || c == '\'' || c == '"'; });
}

Marked unmark(std::string_view given) {
  Marked marked;
  std::size_t fields = 1;  // the number fields begun so far: degrees, minutes, seconds
  for (std::size_t at = 0; at < given.size();) {
    std::size_t length = 1;
    std::size_t field = 0;  // the field a mark ends: 1 degrees, 2 minutes, 3 seconds
    if (given.substr(at).starts_with(kDegreeSign)) {
      length = kDegreeSign.size();
      field = 1;
    } else if (given[at] == '\'') {
      field = 2;
    } else if (given[at] == '"') {
      field = 3;
    } else if (given[at] == ':') {
      ++fields;
    }
    if (field != 0) {
      if (field != fields) {
        marked.bad_mark = at;
        break;
      }
      // A mark with a number after it separates the fields; one at the end is dropped.
      const std::size_t next = at + length;
      if (next < given.size() && (is_digit(given[next]) || given[next] == '.')) {
        marked.text += ':';
        marked.origin.push_back(at);
        ++fields;
      }
      at = next;
      continue;
    }
    marked.text += given[at];
    marked.origin.push_back(at);
    ++at;
  }
  marked.origin.push_back(given.size());
  return marked;
}

// "unexpected "X" at column 3", the character as given and its column in characters.
std::string unexpected(std::string_view given, std::size_t at) {
  const std::size_t length = utf8_length(given, at);
  return "unexpected " + quoted(given.substr(at, length == 0 ? 1 : length)) + " at column " +
         std::to_string(utf8_column(given, at));
}

// The digits of a field from `at`, and their value (capped: only "60 or
// more" and "more than three digits" matter).
struct Digits {
  std::size_t count = 0;
  std::size_t significant = 0;  // leading zeros aside
  long value = 0;
};

Digits digits_from(std::string_view text, std::size_t at) {
  Digits digits;
  for (std::size_t i = at; i < text.size() && is_digit(text[i]); ++i) {
    ++digits.count;
    if (digits.significant > 0 || text[i] != '0') {
      ++digits.significant;
    }
    if (digits.value < 100000) {
      digits.value = digits.value * 10 + (text[i] - '0');
    }
  }
  return digits;
}

// The fields' own limits, on the text as written: the grammar itself wraps
// whole degrees and minutes at 16 bits and takes minutes and seconds of any
// size. Leading zeros are allowed (0:00:00).
std::string field_error(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const Digits degrees = digits_from(text, at);
  if (degrees.significant > 3) {
    return "whole degrees of more than three digits";
  }
  at += degrees.count;
  if (at >= text.size() || text[at] != ':') {
    return {};
  }
  ++at;
  const Digits minutes = digits_from(text, at);
  if (minutes.value >= 60) {
    return "minutes of 60 or more";
  }
  at += minutes.count;
  if (at < text.size() && text[at] == ':') {
    ++at;
    if (digits_from(text, at).value >= 60) {
      return "seconds of 60 or more";
    }
  }
  return {};
}

// The letters an angle of this kind takes, in both cases.
std::string_view letters_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::longitude:
    case AngleKind::declination:
      return "EeWw";
    case AngleKind::latitude:
      return "NnSs";
    case AngleKind::mask:
      return "";
  }
  return "";
}

// Whether the angle's letter `letter` is one its kind takes.
bool letter_fits(char letter, AngleKind kind) {
  const std::string_view letters = letters_of(kind);
  return std::find(letters.begin(), letters.end(), letter) != letters.end();
}

// What is wrong with the angle's letter at `at`, one its kind does not take.
std::string letter_error(std::string_view text, std::size_t at, AngleKind kind) {
  const std::string_view letters = letters_of(kind);
  const std::string letter = quoted(text.substr(at, 1));
  if (letters.empty()) {
    return "takes no letter, but has " + letter;
  }
  return "takes " + std::string(1, letters[0]) + " or " + std::string(1, letters[2]) + ", not " +
         letter;
}

std::string limit_text(double limit) { return std::to_string(static_cast<int>(limit)); }

// The refusal of a bare longitude or declination, with both ways to write
// it, the map's reading (east positive) first: "-2.24" is 2.24W there.
std::string bare_error(std::string_view given, bool negative) {
  std::string_view magnitude = given;
  if (magnitude.starts_with('-')) {
    magnitude.remove_prefix(1);
  }
  const std::string shown(magnitude);
  return "write " + shown + (negative ? "W" : "E") + " or " + shown + (negative ? "E" : "W") +
         ", or say --positive=east";
}

// The largest magnitude an angle of `kind` may have (degrees); none for a
// mask, whose range is the option's.
std::optional<double> limit_of(AngleKind kind) {
  switch (kind) {
    case AngleKind::longitude:
      return 360;
    case AngleKind::latitude:
      return 90;
    case AngleKind::declination:
      return 180;
    case AngleKind::mask:
      break;
  }
  return std::nullopt;
}

// The angle `given` whose grammar gave `degrees` (north and west positive, a
// bare number as written; `lettered` when a compass letter followed), in
// range and with its sign as `kind` and `bare` take it.
AngleValue checked_value(std::string_view given, double degrees, bool lettered, AngleKind kind,
                         BareSign bare) {
  const std::optional<double> limit = limit_of(kind);
  if (!limit) {
    return {degrees, {}};
  }
  if (std::fabs(degrees) > *limit) {
    return {0, "beyond " + limit_text(*limit) + "\u00B0"};
  }
  if (kind == AngleKind::latitude) {
    return {degrees, {}};
  }
  if (!lettered && degrees != 0 && bare == BareSign::refused) {
    return {0, bare_error(given, degrees < 0), true};
  }
  // East positive, whichever way it was written.
  const double east = !lettered && bare == BareSign::east ? degrees : -degrees;
  return {kind == AngleKind::longitude ? sky::normalise_longitude(east) + 0.0 : east + 0.0, {}};
}

}  // namespace

AngleValue check_angle(std::string_view given, AngleKind kind, BareSign bare) {
  given = without_byte_order_mark(given);
  if (given.empty()) {
    return {0, "no angle given"};
  }
  // Most angles have no marks, and need no copy. The grammar takes no mark:
  // a text it reads to its end (but for a letter) has none.
  AngleParse parsed = parse_angle(given);
  const bool whole = parsed.accepted && parsed.end + 1 >= given.size();
  std::optional<Marked> marked;
  if (!whole && has_marks(given)) {
    marked = unmark(given);
    if (marked->bad_mark != std::string_view::npos) {
      return {0, unexpected(given, marked->bad_mark)};
    }
    parsed = parse_angle(marked->text);
  }
  const std::string_view text = marked ? std::string_view(marked->text) : given;
  // The byte of the text as given that the grammar's byte `at` stands for.
  const auto origin = [&](std::size_t at) { return marked ? marked->origin[at] : at; };
  if (!parsed.accepted || (parsed.end < text.size() && text[parsed.end] == '\n')) {
    return {0, unexpected(given, origin(parsed.end))};
  }
  if (std::none_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(parsed.end),
                   [](char c) { return is_digit(c); })) {
    return {0, "no number"};
  }
  const bool lettered = parsed.end < text.size();
  if (lettered && parsed.end + 1 < text.size()) {
    return {0, unexpected(given, origin(parsed.end + 1))};
  }
  if (std::string error = field_error(text); !error.empty()) {
    return {0, error};
  }
  if (lettered && !letter_fits(text[parsed.end], kind)) {
    return {0, letter_error(text, parsed.end, kind)};
  }

  // The grammar gives north and west positive, a bare number as written; a
  // zero is a plain zero.
  return checked_value(given, parsed.degrees + 0.0, lettered, kind, bare);
}

bool plainly_no_angle(std::string_view given) {
  // The grammar takes no letter before a digit but N, E, S or W, and those
  // alone are "no number"; a mark is no letter, so that none is taken away.
  if (given.empty()) {
    return false;
  }
  const char first = given.front();
  return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

std::optional<std::string> angle_comma_advice(std::string_view given, AngleKind kind) {
  return decimal_comma_advice(given, [kind](std::string_view mended) {
    const AngleValue value = check_angle(mended, kind);
    return value.error.empty() || value.bare;
  });
}

}  // namespace lookangle::dish
