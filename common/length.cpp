#include "common/length.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/decimal.h"
#include "common/short_text.h"
#include "common/text.h"
#include "common/utf8.h"

namespace lookangle {

namespace {

constexpr std::string_view kBlanks = " \t";

struct Unit {
  ShortText<7> symbol;
  LengthUnit unit;
};

constexpr std::array<Unit, 5> kUnits = {{
    {"mm", LengthUnit::mm},
    {"cm", LengthUnit::cm},
    {"m", LengthUnit::m},
    {"in", LengthUnit::in},
    {"ft", LengthUnit::ft},
}};

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// Where the number ends: the first byte that cannot be part of a decimal
// number's text (a sign, digits, a point, an exponent).
std::size_t number_end(std::string_view text) noexcept {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    const bool exponent_sign =
        (c == '+' || c == '-') && (at == 0 || text[at - 1] == 'e' || text[at - 1] == 'E');
    // An "e" belongs to the number only when a digit or sign follows it.
    const bool exponent = (c == 'e' || c == 'E') && at + 1 < text.size() &&
                          (is_digit(text[at + 1]) || text[at + 1] == '+' || text[at + 1] == '-');
    if (!(is_digit(c) || c == '.' || exponent_sign || exponent)) {
      break;
    }
    ++at;
  }
  return at;
}

// The advice for a length written with a decimal comma ("0,6" to "write
// 0.6 (a point, not a comma)"), if it is one.
std::optional<std::string> comma_advice(std::string_view whole) {
  return decimal_comma_advice(whole,
                              [](std::string_view mended) { return read_length(mended).length; });
}

bool letters_only(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' || c == '\t';
  });
}

const Unit* unit_named(std::string_view symbol) {
  for (const Unit& each : kUnits) {
    if (same_letters(symbol, each.symbol)) {
      return &each;
    }
  }
  return nullptr;
}

// The metres of `number` (its text, and `value` as read) in `unit`.
double metres_of(std::string_view number, double value, LengthUnit unit) {
  switch (unit) {
    case LengthUnit::mm:
    case LengthUnit::cm: {
      // The number's own digits in metres, "60e-2", rounded once; with an
      // exponent of its own, the number read divided, rounded twice.
      const double divisor = unit == LengthUnit::mm ? 1000.0 : 100.0;
      const std::optional<double> exact =
          number.find_first_of("eE") == std::string_view::npos
              ? read_decimal(std::string(number) + (unit == LengthUnit::mm ? "e-3" : "e-2"))
              : std::nullopt;
      return exact ? *exact : value / divisor;
    }
    case LengthUnit::in:
      return value * 254.0 / 10000.0;
    case LengthUnit::ft:
      return value * 3048.0 / 10000.0;
    case LengthUnit::bare:
    case LengthUnit::m:
      break;
  }
  return value;
}

}  // namespace

std::string_view unit_symbol(LengthUnit unit) noexcept {
  for (const Unit& each : kUnits) {
    if (each.unit == unit) {
      return each.symbol;
    }
  }
  return "";
}

LengthRead read_length(std::string_view text) {
  const std::string_view whole = trim(text, kBlanks);
  const std::size_t end = number_end(whole);
  const std::string_view number = whole.substr(0, end);
  const std::string_view symbol = trim(whole.substr(end), kBlanks);
  if (std::optional<std::string> advice = comma_advice(whole)) {
    return {std::nullopt, std::move(*advice)};
  }
  const std::optional<double> value = read_decimal(number);
  if (!value || !letters_only(symbol)) {
    return {std::nullopt, "not a length: " + quoted(text) +
                              " (a number, then mm, cm, m, in or ft; metres without one)"};
  }
  LengthUnit unit = LengthUnit::bare;
  if (!symbol.empty()) {
    const Unit* found = unit_named(symbol);
    if (found == nullptr) {
      return {std::nullopt, "unknown unit " + quoted(symbol) + " in " + quoted(text) +
                                ": use mm, cm, m, in or ft"};
    }
    unit = found->unit;
  }
  return {Length{metres_of(number, *value, unit), unit}, ""};
}

std::optional<std::string> bare_dish_question(std::string_view typed) {
  const LengthRead read = read_length(typed);
  if (!read.length || read.length->unit != LengthUnit::bare ||
      !(read.length->metres > kLargestBareDish)) {
    return std::nullopt;
  }
  const std::string number(trim(typed, kBlanks));
  return "a " + number + " m dish? write " + number + "cm, or " + number + "m if you mean it";
}

}  // namespace lookangle
