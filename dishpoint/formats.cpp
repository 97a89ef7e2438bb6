/*
 * Turns a computed look, with whatever extras its record holds, into the text report, a JSON line
 * or CSV rows, and supplies the number formatting they share. Each form is put together by a chain
 * of small writers that append to one string in a fixed order, and a writer whose optional part is
 * absent adds nothing, a null or empty columns. Figures for people are rounded to set decimals;
 * JSON and CSV numbers are the shortest text that reads back to the same double. The CSV headers
 * are built apart from the rows, so a change to the columns of one must be made in the other.
 */
#include "dishpoint/formats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/exact_arithmetic.h"
#include "common/fixed.h"
#include "common/number_text.h"
#include "common/utf8.h"
#include "dishpoint/update.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

// The shortest text that reads back to the same double; zero unsigned.
void append_number(std::string& out, double value) { append_shortest(out, value + 0.0); }

// A figure that may be infinite (a height the line of sight never comes down to) as none.
std::optional<double> finite(double value) {
  // JSON has no infinity, so such a figure has to leave as an empty optional, which json_obstacle
  // then writes as null.
  return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The caller names the text for a missing value: "null" in JSON, an empty string in CSV, where the
// commas around it still hold the column's place.
void append_optional(std::string& out, const std::optional<double>& value, std::string_view none) {
  if (value) {
    append_number(out, *value);
  } else {
    out += none;
  }
}

// Text put together in a buffer of its own and handed to `out` in one
// piece as it fills and when the writer ends: a record's many short fields
// then cost a copy each rather than a call into the string.
class PieceWriter {
 public:
  // The writer keeps a reference, so the string must outlive it. Text appended to the string
  // directly while the writer is alive lands ahead of what is still in the buffer.
  explicit PieceWriter(std::string& out) : out_(out) {}
  // A copy would hold the same waiting text and write it a second time when it ended, and its at_
  // would point into the other writer's buffer.
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  // Without an explicit flush, the last of the text reaches the string only here. Hence the braces
  // around writers in the functions below: the scope must end before the next function appends to
  // the same string.
  ~PieceWriter() { flush(); }

  void text(std::string_view piece) {
    // The buffer is emptied before a long piece goes past it, which keeps the order: with 500
    // bytes waiting, a piece of 600 is appended after them. A piece that fits the emptied buffer
    // is copied as usual.
    if (piece.size() > room()) {
      flush();
      if (piece.size() > kSize) {
        out_ += piece;
        return;
      }
    }
    std::memcpy(at_, piece.data(), piece.size());
    at_ += piece.size();
  }
  // A literal: its length known, its copy a few moves.
  template <std::size_t N>
  void text(const char (&piece)[N]) {  // NOLINT(modernize-avoid-c-arrays): a literal's type
    // N counts the literal's closing zero byte, so N - 1 characters are copied. A literal longer
    // than the buffer does not compile, so after a flush there is room for it.
    static_assert(N - 1 <= kSize);
    if (N - 1 > room()) {
      flush();
    }
    std::memcpy(at_, piece, N - 1);
    at_ += N - 1;
  }
  void text(char c) {
    if (room() == 0) {
      flush();
    }
    *at_++ = c;
  }
  // As append_number.
  void number(double value) {
    // The length is not known until the digits are written, so room is made for kShortestLongest
    // characters whatever the value. Adding 0.0 turns a negative zero into a plain one.
    if (room() < kShortestLongest) {
      flush();
    }
    at_ = write_shortest(at_, buffer_.data() + kSize, value + 0.0);
  }
  // An absent value is always written as null here, which suits JSON only; the CSV writers go
  // through append_optional instead.
  void optional(const std::optional<double>& value) {
    if (value) {
      number(*value);
    } else {
      text("null");
    }
  }
  // A name of the program's own in JSON quotes, or null for none (empty).
  void quoted_or_null(std::string_view name) {
    // Nothing is escaped, so this fits fixed names such as "caution" or "WMM2025". A satellite's
    // name, which comes from outside, goes through json_string.
    if (name.empty()) {
      text("null");
    } else {
      text('"');
      text(name);
      text('"');
    }
  }
  void flush() {
    // Setting at_ back to the start makes a second flush add nothing, so the destructor does no
    // harm after an explicit one.
    out_.append(buffer_.data(), at_);
    at_ = buffer_.data();
  }

 private:
  // The size limits what text() takes as one literal and must be at least kShortestLongest, or
  // number() would lack room even after a flush.
  static constexpr std::size_t kSize = 512;
  [[nodiscard]] std::size_t room() const {
    return static_cast<std::size_t>(buffer_.data() + kSize - at_);
  }

  std::string& out_;
  std::array<char, kSize>
      buffer_;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  // The next free byte: what lies before it is written and waiting, what lies after it has not
  // been set since the last flush.
  char* at_ = buffer_.data();
};

// Meant for a look that is vertical: a value other than `up`, `no` included, reads as straight
// down, so the caller tests for `no` first.
std::string_view vertical_text(sky::Vertical vertical) {
  return vertical == sky::Vertical::up ? "straight up" : "straight down";
}

// The azimuth and skew, which a look straight up or down has not.
// (of a sky::Look or a sky::TrackPoint)
template <typename Look>
std::optional<double> azimuth_of(const Look& look) {
  return look.vertical == sky::Vertical::no ? std::optional<double>(look.azimuth) : std::nullopt;
}
template <typename Look>
std::optional<double> skew_of(const Look& look) {
  return look.vertical == sky::Vertical::no ? std::optional<double>(look.skew) : std::nullopt;
}

std::string_view compass_name(Compass compass) {
  switch (compass) {
    case Compass::ok:
      return "ok";
    case Compass::caution:
      return "caution";
    case Compass::unreliable:
      return "unreliable";
  }
  // Reached only by a value that none of the cases name; it is then shown as a compass in order.
  return "ok";
}

std::optional<double> declination_of(const Record& record) {
  return record.north ? std::optional<double>(record.north->declination) : std::nullopt;
}

// The empty view for a missing declination becomes null through quoted_or_null in JSON and an
// empty column in CSV.
std::string_view declination_source(const Record& record) {
  if (!record.north) {
    return {};
  }
  return record.north->given ? "given" : "WMM2025";
}

// An instant to the whole second, as the outage tables give it.
sky::Instant whole_second(sky::Instant t) { return {std::round(t.unix_seconds)}; }

// The time is rounded to the nearest second, not cut: half a second before noon is shown as noon.
std::string second_text(sky::Instant t) { return sky::format_time(whole_second(t)); }

// Both ends are rounded before the subtraction, so the duration agrees with the times printed
// beside it. From 0.6 s to 10.4 s the times show seconds 1 and 10 and the duration is 9, where the
// unrounded difference is 9.8.
double duration_s(const sky::Outage& outage) {
  return whole_second(outage.end).unix_seconds - whole_second(outage.start).unix_seconds;
}

// A time as the text form gives it, to the second: in UTC, or with --local
// in the local time.
std::string text_second(const Record& record, sky::Instant t) {
  // The local offset is asked for at the rounded instant, the one shown. A time that rounds up
  // onto a change of the clocks then gets the offset in force after it.
  const sky::Instant second = whole_second(t);
  return record.local != nullptr ? sky::format_local_time(second, (*record.local)(second))
                                 : second_text(t);
}

// An instant as the text form gives it, a fraction of a second kept: in
// UTC, or with --local in the local time.
std::string text_time(const Record& record, sky::Instant t) {
  return record.local != nullptr ? sky::format_local_time(t, (*record.local)(t))
                                 : sky::format_time(t);
}

// The look's own time, as given (a fraction of a second kept).
std::string look_time_text(const Record& record) {
  return record.local != nullptr ? sky::format_local_time(record.time, (*record.local)(record.time))
                                 : std::string(record.time_text);
}

// With --local, JSON's and CSV's offset of the local time at `t` from UTC:
// ",\"utc_offset\":\"+01:00\"" or ",+01:00"; else nothing.
std::string json_offset(const Record& record, sky::Instant t) {
  // JSON's times stay in UTC and this member follows one of them, hence the leading comma. The
  // offset is taken at the whole second, as second_text rounds the time it belongs to.
  return record.local != nullptr
             ? R"(,"utc_offset":")" + sky::format_offset((*record.local)(whole_second(t)).seconds) +
                   "\""
             : std::string();
}
std::string csv_offset(const Record& record, sky::Instant t) {
  return record.local != nullptr
             ? "," + sky::format_offset((*record.local)(whole_second(t)).seconds)
             : std::string();
}

// "6 min 54 s", "2 h 0 min 5 s", "40 s".
std::string duration_text(double seconds) {
  // The cast drops a fraction of a second, so callers round or floor first. For 7205 s the hours
  // are 2 and the minutes 120 % 60 = 0, still written because there are hours: "2 h 0 min 5 s".
  const auto total = static_cast<long long>(seconds);
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  std::string text;
  if (hours > 0) {
    text += std::to_string(hours) + " h ";
  }
  if (hours > 0 || minutes > 0) {
    text += std::to_string(minutes) + " min ";
  }
  return text + std::to_string(total % 60) + " s";
}

// Metres to 0.1 m; a height the line of sight never comes down to, "any height".
std::string distance_text(double metres) {
  return std::isfinite(metres) ? fixed(metres, 1) + " m" : "any height";
}

// The characters of `text` as a terminal shows them, each one column.
std::size_t columns(std::string_view text) { return utf8_column(text, text.size()) - 1; }

// Width is counted in columns, not bytes, so a degree sign or a UTF-8 name keeps the table
// straight. The min keeps the unsigned subtraction from going below zero: a text wider than the
// column is left whole and pushes the rest along.
std::string left(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, columns(text)), ' ');
}

std::string right(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, columns(text)), ' ') + text;
}

// Counts bytes, unlike left(), which is enough for the plain ASCII of duration_text. The max keeps
// resize from cutting a text longer than the width.
std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

// The magnetic azimuth of a look (a sky::Look or a sky::TrackPoint) with the
// record's declination, to two decimals; "none" straight up or down or
// without a declination.
template <typename Look>
std::string magnetic_text(const Record& record, const Look& look) {
  // The declination is read only after this test, so a record without one needs no check by the
  // caller.
  if (!record.north || look.vertical != sky::Vertical::no) {
    return "none";
  }
  return azimuth_text(sky::magnetic_azimuth(look.azimuth, record.north->declination));
}

}  // namespace

namespace {

// 10^0 to 10^22, every one exact as a double, and 10^0 to 10^19 as integers.
constexpr std::array<double, 23> kPowers{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The table ends at 10^19 because 10^20 does not fit 64 bits; that last entry is past the signed
// range and so carries the U.
constexpr std::array<std::uint64_t, 20> kWholePowers{1,
                                                     10,
                                                     100,
                                                     1000,
                                                     10000,
                                                     100000,
                                                     1000000,
                                                     10000000,
                                                     100000000,
                                                     1000000000,
                                                     10000000000,
                                                     100000000000,
                                                     1000000000000,
                                                     10000000000000,
                                                     100000000000000,
                                                     1000000000000000,
                                                     10000000000000000,
                                                     100000000000000000,
                                                     1000000000000000000,
                                                     10000000000000000000U};

// The integer nearest hi + lo (an exact product, 1 ≤ hi < 2^54), ties to even.
std::uint64_t nearest_whole(double hi, double lo) {
  constexpr double kTwo52 = 4503599627370496.0;
  // Below 2^52 adding and taking off 2^52 rounds to a whole number, ties to
  // even; from 2^52 on every double is one. Either way hi − n is exact.
  const double n = hi < kTwo52 ? (hi + kTwo52) - kTwo52 : hi;
  // What rounding hi alone left over, from -1/2 to 1/2. Only where it is zero or exactly a half
  // can the small part lo still change the answer.
  const double d = hi - n;
  const auto m = static_cast<std::uint64_t>(n);
  // The exact value's part past m, as far as the choice needs it. Where
  // 0 < |d| < 1/2, d is a whole number of hi's last places and lo at most
  // half of one, so m is nearest.
  double past = 0;
  // hi is whole here, and lo alone tells how far the exact value lies from it. From 2^53 on,
  // doubles are two apart, so lo can be as much as 1 in size and m may have to move by one.
  if (d == 0) {
    past = lo;
  } else if (d == 0.5 || d == -0.5) {
    // On an exact half only lo's sign matters, so a quarter either way stands in for it. With hi =
    // 10^15 + 0.5, d is 0.5: a lo below zero gives 0.25 and keeps 10^15, a lo above zero gives
    // 0.75 and takes the next number, and a lo of zero leaves the tie.
    past = lo == 0 ? d : (lo > 0 ? d + 0.25 : d - 0.25);
  } else {
    return m;
  }
  if (past > 0.5) {
    return m + 1;
  }
  if (past < -0.5) {
    return m - 1;
  }
  // A true tie goes to the even neighbour. It comes from a half with lo zero, or from a whole hi
  // with lo exactly a half, where m may be odd.
  if (past == 0.5) {
    return m % 2 == 0 ? m : m + 1;
  }
  if (past == -0.5) {
    return m % 2 == 0 ? m : m - 1;
  }
  return m;
}

// A magnitude's 16 significant digits (nearest, ties to even) as a whole
// number d0 d1 ... d15, and the exponent of d0, from the exact product of
// the magnitude and a power of ten; none past 1e-7 to under 1e15.
struct Sixteen {
  std::uint64_t digits;
  int exponent;
};

std::optional<Sixteen> sixteen_digits(double magnitude) {
  // Written as a negation so that NaN, for which both comparisons are false, is turned away as
  // well.
  if (!(magnitude >= 1e-7 && magnitude < 1e15)) {
    return std::nullopt;
  }
  int exponent = 0;  // first estimated, then set right by the digits' count
  // For 42164 the estimate steps up past 10, 100, 1000 and 10000 and stops at 4. The limit of 14
  // keeps the scale below at 1 or more.
  while (exponent < 14 && magnitude >= kPowers[static_cast<std::size_t>(exponent) + 1]) {
    ++exponent;
  }
  // For 0.05 the products 0.05 and 0.5 are under 1 and 5 is not, so the estimate stops at -2. The
  // test for 0 or less keeps the index from going negative after the loop above has raised the
  // exponent. The product here is rounded, so the estimate may be one off near a power of ten.
  while (exponent <= 0 && exponent > -7 &&
         magnitude * kPowers[static_cast<std::size_t>(-exponent)] < 1) {
    --exponent;
  }
  // Each try scales the magnitude itself again and never the digits of the try before, so the
  // result is rounded once only.
  for (int tries = 0; tries < 3; ++tries) {
    const int scale = 15 - exponent;
    // Only powers up to 10^22 are exact as doubles. A scale outside the table would make the
    // product inexact or read past the array, so the figure is left to format_fixed.
    if (scale < 0 || scale > 22) {
      return std::nullopt;
    }
    // The two parts add up to the exact product. Rounding happens only in nearest_whole, so there
    // is no second rounding that could tip a digit.
    const TwoParts product = exact_product(magnitude, kPowers[static_cast<std::size_t>(scale)]);
    const std::uint64_t digits = nearest_whole(product.hi, product.lo);
    // Sixteen digits means from 10^15 to under 10^16. For 42164 the scale is 11 and the digits are
    // 4216400000000000, which passes both tests.
    if (digits >= kWholePowers[16]) {
      ++exponent;  // a carry into a seventeenth digit: one place up
    } else if (digits < kWholePowers[15]) {
      --exponent;
    } else {
      return Sixteen{digits, exponent};
    }
  }
  return std::nullopt;
}

// The most characters quick_fixed writes: a sign, at most 16 digits, a
// point and a zero before it.
constexpr std::size_t kQuickRoom = 24;

// Writes the text of `scaled` (the magnitude × 10^decimals, rounded) with
// its point, and a minus sign for a negative `value` that does not read as
// zero, to end at `end`; returns the text's first character.
char* write_scaled(char* end, double value, std::uint64_t scaled, int decimals) {
  // Taken before the digits are peeled off, since `scaled` has run down to 0 by the time the sign
  // is decided.
  const bool zero = scaled == 0;
  // The text is built from its end backwards, last digit first. With scaled 1234 and two decimals,
  // 4 and 3 are written, then the point, then 2 and 1: "12.34". With scaled 5 the decimals are 5
  // and 0 and the whole part is 0: "0.05".
  char* first = end;
  const auto digit = [&first, &scaled] {
    *--first = static_cast<char>('0' + scaled % 10);
    scaled /= 10;
  };
  for (int place = 0; place < decimals; ++place) {
    digit();
  }
  if (decimals > 0) {
    *--first = '.';
  }
  do {  // the whole part, "0" at least
    digit();
  } while (scaled != 0);
  // The sign comes from the value and the zero test from the rounded digits, so -0.004 at two
  // decimals gives "0.00" and not "-0.00".
  if (value < 0 && !zero) {
    *--first = '-';
  }
  return first;
}

// fixed(value, decimals) by integer arithmetic, ending at `end` (with
// kQuickRoom characters of room before it), for the figures of a look (zero,
// and from 1e-7 to under 1e15 in size, some decimals fewer than the sixteen
// digits): the 16 digits, then half up at the last decimal. Returns the
// text's first character, or nullptr outside that range, where format_fixed
// writes it.
char* quick_fixed(char* end, double value, int decimals) {
  // The upper limit bounds the zero written just below, whose length is set by the decimals alone:
  // fifteen of them, a point and a 0 fit in kQuickRoom.
  if (decimals < 0 || decimals > 15) {
    return nullptr;
  }
  // Zero has no first digit for sixteen_digits to find, so it is written directly. A negative zero
  // compares equal to 0 and is not below it, and so gets no minus sign.
  if (value == 0) {
    return write_scaled(end, value, 0, decimals);
  }
  const std::optional<Sixteen> sixteen = sixteen_digits(std::fabs(value));
  if (!sixteen) {
    return nullptr;
  }
  // The digits past the last decimal dropped, half up on the first of them.
  const int dropped = 15 - sixteen->exponent - decimals;
  // With no digit left to drop, the sixteen do not reach past the last decimal and cannot tell how
  // to round it, so the slow way takes over.
  if (dropped <= 0) {
    return nullptr;
  }
  std::uint64_t scaled = 0;
  // One digit more than needed is kept, and it decides the rounding. For 42164.17 at one decimal,
  // 15 - 4 - 1 = 10 digits go: dividing by 10^9 leaves 4216417, whose last digit 7 rounds 421641
  // up to 421642, "42164.2". Where more than 16 would go, as for 0.0001 at two decimals (17), the
  // value is under a tenth of the last place and `scaled` stays 0.
  if (dropped <= 16) {
    const std::uint64_t kept =
        sixteen->digits / kWholePowers[static_cast<std::size_t>(dropped) - 1];
    scaled = kept / 10 + (kept % 10 >= 5 ? 1 : 0);
  }
  return write_scaled(end, value, scaled, decimals);
}

// fixed() where quick_fixed has no answer.
std::string slow_fixed(double value, int decimals) {
  std::string text = format_fixed(value, 0, decimals);
  // Keeps the rule of write_scaled on this path too: a text of nothing but a sign, zeros and a
  // point loses its minus, while "-inf" keeps it.
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

// fixed(value, decimals) in a buffer of its own: a figure's text, to be
// looked at before it is placed.
class Figure {
 public:
  Figure(double value, int decimals) {
    char* const end = quick_.data() + quick_.size();
    // The quick text ends at the array's end and begins wherever its length puts it, so the view
    // is made from both pointers. Otherwise the view looks into slow_, which must be assigned
    // first.
    if (const char* first = quick_fixed(end, value, decimals)) {
      text_ = {first, static_cast<std::size_t>(end - first)};
    } else {
      slow_ = slow_fixed(value, decimals);
      text_ = slow_;
    }
  }
  // text_ looks into this object's own array or string, so the view of a copy would still point
  // into the original.
  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;
  ~Figure() = default;

  // The view lasts no longer than the Figure. A temporary passed as out.text(Figure(...).text())
  // is fine, since it lives to the end of that statement; a view to be used later needs a named
  // Figure.
  [[nodiscard]] std::string_view text() const { return text_; }

 private:
  std::array<char, kQuickRoom>
      quick_;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  std::string slow_;
  std::string_view text_;
};

}  // namespace

// Copies the text out, so the result does not depend on the Figure, which ends with the statement.
std::string fixed(double value, int decimals) {
  return std::string(Figure(value, decimals).text());
}

namespace {

// The text that `put` writes with a PieceWriter of its own, as a string.
template <typename Put>
std::string written(Put put) {
  std::string text;
  {
    // The writer's scope closes before `text` is returned; until then the end of the text is still
    // in its buffer.
    PieceWriter out(text);
    put(out);
  }
  return text;
}

// Whether a figure's text reads as zero: no digit but 0 ("0.00").
bool reads_as_zero(std::string_view text) {
  // Takes a magnitude's text: a minus sign would count as something other than zero.
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
}

// Writes a magnitude with its hemisphere letter: "75.0000°W"; a zero has no letter.
void put_hemisphere(PieceWriter& out, double value, int decimals, char positive, char negative) {
  // The sign is carried by the letter, so the figure is that of the magnitude. Whether there is a
  // letter goes by the text as shown: -0.00003 at four decimals reads 0.0000 and gets none.
  const Figure magnitude(std::fabs(value), decimals);
  out.text(magnitude.text());
  out.text(kDegree);
  if (!reads_as_zero(magnitude.text())) {
    out.text(value < 0 ? negative : positive);
  }
}

std::string hemisphere(double value, int decimals, char positive, char negative) {
  return written(
      [&](PieceWriter& out) { put_hemisphere(out, value, decimals, positive, negative); });
}

// Writes azimuth_text(degrees).
void put_azimuth(PieceWriter& out, double degrees) {
  const Figure figure(degrees, 2);
  // An azimuth just short of a full turn can round up to it: 359.996 gives "360.00", which is the
  // same direction as north and is written "0.00".
  out.text(figure.text() == "360.00" ? std::string_view("0.00") : figure.text());
}

// The turn of a skew, none when its magnitude to two decimals reads 0.00.
std::string_view turn_of(double skew, bool reads_zero) {
  // The caller judges zero from the two-decimal text, so the word cannot name a turn beside a
  // figure that shows none.
  if (reads_zero) {
    return "none";
  }
  return skew > 0 ? "clockwise" : "anticlockwise";
}

// Writes skew_text(degrees), `shown` the skew's magnitude to two decimals.
void put_skew(PieceWriter& out, double degrees, std::string_view shown) {
  // Other than for zero the sign is always written, a plus included, as the direction of the turn
  // depends on it.
  if (shown != "0.00") {
    out.text(degrees < 0 ? '-' : '+');
  }
  out.text(shown);
}

// Writes skew_words(skew), `shown` the skew's magnitude to two decimals.
void put_skew_words(PieceWriter& out, double skew, std::string_view shown) {
  const std::string_view turn = turn_of(skew, shown == "0.00");
  if (turn == "none") {
    out.text("no turn");
    return;
  }
  out.text("turn the LNB ");
  // To a tenth, as a hand turns it; to a hundredth when that reads as 0.0.
  const Figure tenths(std::fabs(skew), 1);
  // 12.34 is given as 12.3, while 0.04 would read 0.0 and is given as 0.04. Calling that "no turn"
  // would contradict the skew printed before it.
  out.text(tenths.text() == "0.0" ? shown : tenths.text());
  out.text(kDegree);
  out.text(' ');
  out.text(turn);
  out.text(", seen from behind the dish");
}

// Writes site_text(site).
void put_site(PieceWriter& out, const sky::Site& site) {
  // A latitude of 51.5, a longitude of -0.12 and a height of 35 give "51.5000°N 0.1200°W, 35 m".
  put_hemisphere(out, site.latitude, 4, 'N', 'S');
  out.text(' ');
  put_hemisphere(out, site.longitude, 4, 'E', 'W');
  out.text(", ");
  out.text(Figure(site.height_m, 0).text());
  out.text(" m");
}

// Writes arc_text(arc).
void put_arc(PieceWriter& out, const std::optional<sky::Arc>& arc) {
  if (!arc) {
    out.text("none");
  } else if (arc->whole) {
    out.text("all longitudes");
  } else {
    put_hemisphere(out, arc->west, 1, 'E', 'W');
    out.text(" to ");
    put_hemisphere(out, arc->east, 1, 'E', 'W');
  }
}

}  // namespace

std::string longitude_text(double east, int decimals) {
  return hemisphere(east, decimals, 'E', 'W');
}

std::string latitude_text(double north) { return hemisphere(north, 4, 'N', 'S'); }

std::string azimuth_text(double degrees) {
  return written([&](PieceWriter& out) { put_azimuth(out, degrees); });
}

std::string_view skew_direction(double skew) {
  // From 0.006 on the size shows at least 0.01, and needs no text to tell.
  const double size = std::fabs(skew);
  return turn_of(skew, size < 0.006 && Figure(size, 2).text() == "0.00");
}

std::string skew_words(double skew) {
  const Figure shown(std::fabs(skew), 2);
  return written([&](PieceWriter& out) { put_skew_words(out, skew, shown.text()); });
}

std::string skew_text(double degrees) {
  const Figure shown(std::fabs(degrees), 2);
  return written([&](PieceWriter& out) { put_skew(out, degrees, shown.text()); });
}

std::string site_text(const sky::Site& site) {
  return written([&](PieceWriter& out) { put_site(out, site); });
}

std::string arc_text(const std::optional<sky::Arc>& arc) {
  return written([&](PieceWriter& out) { put_arc(out, arc); });
}

namespace {

// "cache, fetched 3 h ago; " before the epoch, for elements of the cache.
std::string cache_text(const OrbitFigures& orbit) {
  // Empty for elements from a file, so the line then starts with the epoch. The age of the fetch
  // is read only when its time is known.
  if (!orbit.from_cache) {
    return {};
  }
  return "cache, fetched " + (orbit.fetched ? ago_text(orbit.fetched_age_s) : "at a time unknown") +
         "; ";
}

// Where the elements give way to the slot: "Station-kept:     from ...".
void text_station_kept(std::string& out, const Record& record) {
  if (!record.station_keeping) {
    return;
  }
  const StationKeeping& keeping = *record.station_keeping;
  std::string when;
  // The two sides are independent: elements can be too old for times before from(), after to() or
  // both, which gives "until A", "from B" or "until A and from B".
  if (keeping.earlier) {
    when = "until " + text_time(record, keeping.from());
  }
  if (keeping.later) {
    when += (when.empty() ? "from " : " and from ") + text_time(record, keeping.to());
  }
  out += "Station-kept:     " + when + ", beyond --max-age=" + shortest_text(keeping.max_age) +
         ": at its slot, " + longitude_text(keeping.longitude, 4) + " on the equator\n";
}

// The satellite's lines: its longitude, or its name and orbit from elements.
void text_satellite(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  // With elements there are several lines, and the station-kept line belongs to them; without, one
  // line gives the longitude and no other orbit figure is read.
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    out += "Satellite:        " + printable(orbit.name) + " (" + std::to_string(orbit.norad);
    if (!orbit.cospar.empty()) {
      out += ", " + printable(orbit.cospar);
    }
    out += "), " + std::string(class_name(orbit.klass)) + "\n";
    out += "Position:         " + longitude_text(orbit.longitude, 4) + " " +
           hemisphere(orbit.latitude, 4, 'N', 'S') + ", " + fixed(orbit.radius_km, 1) +
           " km from the Earth's centre\n";
    // The age's sign goes into words and its size into the figure: -2.3 is written as "2.3 days
    // after the look" and 2.3 as "2.3 days old".
    out += "Elements:         " + cache_text(orbit) + "epoch " + text_time(record, orbit.epoch) +
           ", " + fixed(std::fabs(orbit.age_days), 1) +
           (orbit.age_days < 0 ? " days after the look" : " days old") + "; inclination " +
           fixed(orbit.inclination, 2) + degree + ", drift " + skew_text(orbit.drift) + degree +
           "/day\n";
    text_station_kept(out, record);
  } else {
    PieceWriter line(out);
    line.text("Satellite:        ");
    put_hemisphere(line, record.satellite, 2, 'E', 'W');
    line.text('\n');
  }
}

// The azimuths, the compass's trust and the skew.
void text_direction(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  // A look straight up or down has an azimuth and a skew only as numbers without meaning, so both
  // lines say none and the magnetic azimuth is not given.
  if (look.vertical != sky::Vertical::no) {
    out += "Azimuth:          none (";
    out += vertical_text(look.vertical);
    out += ")\n";
  } else {
    PieceWriter line(out);
    line.text("Azimuth:          ");
    put_azimuth(line, look.azimuth);
    line.text(kDegree);
    line.text(" true");
    // `north` is read here without a test: a record with a magnetic azimuth must also hold the
    // declination it was made with.
    if (record.magnetic) {
      line.text(", ");
      put_azimuth(line, *record.magnetic);
      line.text(kDegree);
      line.text(record.north->given ? std::string_view(" magnetic (declination ")
                                    : std::string_view(" magnetic (WMM2025 declination "));
      put_hemisphere(line, record.north->declination, 2, 'E', 'W');
      line.text(')');
    }
    line.text('\n');
  }
  // A compass that can be relied on gets no line; the horizontal field is named only to explain a
  // warning.
  if (record.field && record.field->compass != Compass::ok) {
    out +=
        "Compass:          " +
        std::string(record.field->compass == Compass::caution ? "use with caution" : "unreliable") +
        " here: the horizontal field is " + fixed(record.field->horizontal_nt, 0) + " nT\n";
  }
  if (look.vertical != sky::Vertical::no) {
    out += "LNB skew:         none\n";
  } else {
    // One figure serves both the signed skew and the words after it, so they agree on what counts
    // as zero. A skew of -12.34 gives "-12.34° (turn the LNB 12.3° anticlockwise, seen from behind
    // the dish)".
    const Figure shown(std::fabs(look.skew), 2);
    PieceWriter line(out);
    line.text("LNB skew:         ");
    put_skew(line, look.skew, shown.text());
    line.text(kDegree);
    line.text(" (");
    put_skew_words(line, look.skew, shown.text());
    line.text(")\n");
  }
}

// The face of an offset reflector and the polar mount.
// The offset reflector's face tilt, as text.
void text_face_tilt(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  // Both the tilt and the offset are read without a test. The caller checks the tilt, and whoever
  // fills the record must set the offset with it.
  const double tilt = *record.face_tilt;
  const std::string shown = fixed(std::fabs(tilt), 2);
  out += "Face tilt:        " + shown + degree;
  // The direction goes by the rounded text, so a tilt of 0.003 is not said to lean either way.
  if (shown != "0.00") {
    out += tilt > 0 ? " back from vertical" : " forward from vertical";
  } else {
    out += " from vertical";
  }
  out += " (the reflector's face: the elevation less the " + fixed(*record.offset, 2) + degree +
         " offset)\n";
}

// The polar mount and its motor angle, as text.
void text_motor(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  const MotorLook& motor = record.motor->look;
  // A site on the equator, latitude 0, is counted with the north.
  out += std::string("Polar mount:      ") +
         (motor.mount == Mount::modified_polar ? "modified" : "true") + " polar, axis elevation " +
         fixed(motor.axis_elevation, 2) + degree +
         (record.site.latitude >= 0 ? " toward the north" : " toward the south") +
         ", declination offset " + fixed(motor.declination_offset, 2) + degree + "\n";
  // East or west is decided by the rounded text as well: an angle that shows 0.00 is the meridian
  // position.
  const std::string angle = fixed(std::fabs(motor.angle), 2);
  out += "Motor angle:      " + angle + degree +
         (angle == "0.00"
              ? " (the meridian position)"
              : (motor.angle > 0 ? " east" : " west") + std::string(" of the meridian position")) +
         ", " + fixed(motor.error, 2) + degree + " off the satellite";
  // No value means there is no verdict to give, and the line ends after the error; it does not
  // mean that the satellite is outside the beam.
  if (record.motor->within_beam) {
    out += *record.motor->within_beam ? " (within half the beamwidth)"
                                      : " (beyond half the beamwidth)";
  }
  out += "\n";
}

void text_mounting(std::string& out, const Record& record) {
  if (record.face_tilt) {
    text_face_tilt(out, record);
  }
  if (record.motor) {
    text_motor(out, record);
  }
}

// "4 o'clock (118.40°)".
std::string clock_text(double clock) {
  return std::to_string(clock_hour(clock)) + " o'clock (" + fixed(clock, 2) + std::string(kDegree) +
         ")";
}

// The further satellites of a second feed.
void text_also(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  bool first = true;
  for (const AlsoLook& also : record.also) {
    // Only the first satellite carries the label; the others are indented by its width so that
    // they line up under it.
    out += first ? "Also:             " : "                  ";
    first = false;
    const SecondFeed& feed = also.feed;
    // A satellite without a name is called by its longitude. Names go through printable() before
    // they reach a terminal.
    out += (also.name ? printable(*also.name) : longitude_text(also.satellite, 2)) + ": " +
           fixed(feed.separation, 2) + degree + " from the satellite";
    if (feed.clock) {
      out += ", toward " + std::to_string(clock_hour(*feed.clock)) + " o'clock (" +
             fixed(*feed.clock, 2) + degree + " clockwise from up, seen from behind the dish)";
    }
    if (also.look.elevation < 0) {
      out += " (below the horizon)";
    }
    out += "\n";
    // focal_m is read below without a test, so a record whose feeds have lnb_m must have it set;
    // the JSON form tests both. The distance is held in metres and shown in millimetres.
    if (feed.lnb_m) {
      out += "                  its LNB " + fixed(*feed.lnb_m * 1000, 0) + " mm from the main LNB";
      if (feed.lnb_clock) {
        out += ", toward " + clock_text(*feed.lnb_clock);
      }
      out += ", to first order (f tan " + fixed(feed.separation, 2) + degree +
             ", f = " + fixed(*record.focal_m, 3) + " m)\n";
    }
  }
}

void text_beam_and_outages(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  if (record.beam) {
    out += "Beamwidth:        " + fixed(record.beam->beamwidth, 2) + degree;
    // A beamwidth may stand alone. Where a dish size is given, the frequency is taken to be there
    // too and is read without a test.
    if (record.beam->dish_m) {
      out += " (a " + fixed(*record.beam->dish_m, 2) + " m dish at " +
             fixed(*record.beam->frequency_ghz, 2) + " GHz)";
    }
    out += "\n";
  }
  if (record.outages) {
    const auto& outages = record.outages->outages;
    out += "Sun outages:      ";
    // An empty list has two causes, told apart by the elevation: a satellite on or below the
    // horizon has no outages to speak of, while one above it simply has none in the period.
    if (outages.empty()) {
      out += look.elevation <= 0
                 ? "none: the satellite is below the horizon\n"
                 : "none in the 365 days from " + text_second(record, record.time) + "\n";
    } else {
      out += std::to_string(outages.size()) + " in the 365 days from " +
             text_second(record, record.time) + ", outage angle " +
             fixed(record.outages->outage_angle, 2) + degree + "\n";
      // The times' column as wide as the widest (a zone's abbreviations differ).
      std::size_t width = 0;
      // All three times of every outage are measured, since one width is used for the three
      // columns. Measuring needs the same text_second that writes them below.
      for (const auto& outage : outages) {
        for (const sky::Instant t : {outage.start, outage.peak, outage.end}) {
          width = std::max(width, columns(text_second(record, t)));
        }
      }
      out += "  " + left("start", width) + "  " + left("peak", width) + "  " + left("end", width) +
             "  duration      least\n";
      for (const auto& outage : outages) {
        // The duration is padded to 12 and followed by two blanks, matching the heading's
        // "duration" and its six blanks. A text such as "59 min 59 s" takes 11 of them.
        out += "  " + left(text_second(record, outage.start), width) + "  " +
               left(text_second(record, outage.peak), width) + "  " +
               left(text_second(record, outage.end), width) + "  " +
               padded(duration_text(duration_s(outage)), 12) + "  " +
               fixed(outage.least_separation, 2) + degree + "\n";
      }
    }
  }
}

void text_sun_bearing(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  if (record.sun_bearing) {
    const std::string label = "Sun at azimuth:   ";
    // An empty list is also an answer: either the satellite has no azimuth to compare, or the Sun
    // does not stand there that day. The day is cut from the look's time, whose text must
    // therefore begin with a date of ten characters.
    if (record.sun_bearing->empty()) {
      out += label + (look.vertical != sky::Vertical::no
                          ? std::string("none: the satellite has no azimuth\n")
                          : "never on " + look_time_text(record).substr(0, 10) + "\n");
    }
    bool first = true;
    for (const auto& bearing : *record.sun_bearing) {
      out += first ? label : std::string(label.size(), ' ');
      first = false;
      out += text_second(record, bearing.when) + ", ";
      out += bearing.sun_elevation > 0
                 ? "the Sun at " + fixed(bearing.sun_elevation, 2) + degree + " elevation\n"
                 : "the Sun below the horizon (" + fixed(bearing.sun_elevation, 2) + degree + ")\n";
    }
  }
}

// An obstacle's line: where it stands, how the line of sight passes it.
std::string obstacle_text(const ObstacleLook& look) {
  const std::string degree(kDegree);
  // The names are bound by position, so a change in the order of ObstacleLook's members would
  // silently give them other meanings here and in json_obstacle.
  const auto& [obstacle, clearance, passing, clear] = look;
  std::string out =
      "Obstacle:         " + fixed(obstacle.distance_m, 1) + " m away" +
      (obstacle.azimuth ? " at " + azimuth_text(*obstacle.azimuth) + degree + " true" : "") + ", " +
      fixed(obstacle.height_m, 1) + " m high" +
      (obstacle.azimuth ? ", " + fixed(obstacle.width_m, 1) + " m wide: " : ": ");
  // An obstacle without an azimuth is taken to stand in the line of sight, so only its height
  // counts and neither its bearing nor its width is printed.
  if (!obstacle.azimuth) {
    out += "assumed in the line of sight, ";
  } else if (passing) {
    out += "the line of sight passes ";
    out += fixed(passing->offset, 2) == "0.00"
               ? "through its middle"
               : fixed(std::fabs(passing->offset), 2) + degree +
                     (passing->offset > 0 ? " to its right" : " to its left");
    // Past the edge the height does not matter, and the line ends here without it. With an offset
    // of 12 and a half-width of 5 it reads "12.00° to its right, 7.00° clear of its edge".
    if (!passing->within) {
      return out + ", " + fixed(std::fabs(passing->offset) - passing->half_width, 2) + degree +
             " clear of its edge\n";
    }
    out += ", within its width: ";
  }
  // A clearance below zero is how far the obstacle reaches into the line of sight, so its sign is
  // turned for the words: -1.2 gives "blocks, 1.2 m too high".
  return out +
         (clearance.clear ? "clears by " + distance_text(clearance.clearance_m)
                          : "blocks, " + distance_text(-clearance.clearance_m) + " too high") +
         "; the tallest that clears there " + distance_text(clearance.tallest_m) + ", one " +
         fixed(obstacle.height_m, 1) + " m high clears " +
         (clearance.nearest_m ? "from " + distance_text(*clearance.nearest_m) + " away"
                              : "nowhere within 100 km") +
         "\n";
}

void text_obstacles_and_horizon(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  for (const ObstacleLook& look : record.obstacles) {
    out += obstacle_text(look);
  }
  if (record.horizon) {
    out += "Horizon:          " + fixed(record.horizon->elevation, 2) + degree +
           " at the satellite's azimuth: " + (record.horizon->clear ? "clear" : "blocked") + "\n";
    out += "Clear arc:        ";
    // "none" brings its own line end; arcs are joined by commas and ended once, after the loop.
    if (record.horizon->arcs.empty()) {
      out += "none\n";
    }
    for (std::size_t i = 0; i < record.horizon->arcs.size(); ++i) {
      out += (i > 0 ? ", " : "") + arc_text(record.horizon->arcs[i]);
    }
    if (!record.horizon->arcs.empty()) {
      out += "\n";
    }
  }
}

// A time between looks: "10 min 0 s", "1.5 s" (to the millisecond).
std::string gap_duration(double seconds) {
  // Rounding to the millisecond comes first, so that 59.9996 s becomes 60 and reads "1 min 0 s".
  // For 1.5 the whole part gives "1 s", the rest "0.500" is trimmed to "0.5", and ".5" goes in
  // before " s": "1.5 s".
  const double rounded = std::round(seconds * 1000) / 1000;
  const double whole = std::floor(rounded);
  std::string text = duration_text(whole);  // "... N s"
  if (rounded > whole) {
    std::string fraction = fixed(rounded - whole, 3);  // "0.500"
    fraction.erase(fraction.find_last_not_of('0') + 1);
    text.insert(text.size() - 2, fraction.substr(1));  // ".5" before " s"
  }
  return text;
}

// How far apart a track's looks are: "10 min 0 s apart", and when the end
// cuts the last step short, how long that last one is.
std::string gap_text(const TrackLooks& track) {
  // Needs at least one look: the count is unsigned, and an empty track would wrap round to a huge
  // number of gaps.
  const std::size_t gaps = track.points.size() - 1;
  if (gaps == 0) {
    return "one look";
  }
  const double last =
      track.points[gaps].time.unix_seconds - track.points[gaps - 1].time.unix_seconds;
  // When the last gap is a full step, one figure describes the track. With looks at 0, 10, 20 and
  // 25 min it reads "10 min 0 s apart but the last, 5 min 0 s after the one before".
  if (sky::last_gap(track.duration_s, track.step_s) == track.step_s) {
    return gap_duration(track.step_s) + " apart";
  }
  // With two looks there is no full step to name, so the one gap is given alone.
  if (gaps == 1) {
    return "the second " + gap_duration(last) + " after the first (a shorter track than --step)";
  }
  return gap_duration(track.step_s) + " apart but the last, " + gap_duration(last) +
         " after the one before";
}

// What the track is below, by name.
std::string_view below_name(sky::Below below, double mask) {
  if (below == sky::Below::horizon) {
    return "the horizon profile";
  }
  // A mask of zero is the plain horizon and is called so.
  return mask == 0 ? "the horizon" : "the mask";
}

}  // namespace

std::string below_text(const Record& record) {
  std::string text;
  // The empty text has a meaning for fixed_dish_text: the satellite was never below, so a dish
  // that loses it does so by the beam alone.
  if (!record.track) {
    return text;
  }
  for (const sky::BelowStretch& stretch : record.track->below_stretches) {
    text += (text.empty() ? "below " : ", below ") +
            std::string(below_name(stretch.under, record.mask)) + " from " +
            text_second(record, stretch.from) + " to " + text_second(record, stretch.to);
  }
  return text;
}

namespace {

// The verdict on a dish fixed on the mean direction.
std::string fixed_dish_text(const Record& record) {
  const TrackLooks& track = *record.track;
  // Expects a track with a verdict in fixed_dish_keeps. Where there is a pointing loss, the beam
  // and the time beyond it are read without a test and must be set too.
  const std::string why = below_text(record);
  std::string beam;
  if (track.pointing_loss_db) {
    const std::string loss = fixed(*track.pointing_loss_db, 2) + " dB";
    // Half the beamwidth is the limit on either side of the mean direction. The seconds are
    // rounded first because duration_text would cut them.
    if (track.summary.greatest_offset > record.beam->beamwidth / 2) {
      beam = "it strays beyond half the beamwidth for " +
             duration_text(std::round(*track.beyond_beam_s)) + " of " +
             duration_text(std::round(track.duration_s)) + ", a pointing loss of up to " + loss;
    } else {
      beam = "within half the beamwidth all along, a pointing loss of at most " + loss;
    }
  }
  if (*track.fixed_dish_keeps) {
    return "keeps the satellite " + beam;
  }
  // With no stretch below the horizon or mask, the beam is the only reason left for the loss.
  if (why.empty()) {
    return "loses the satellite: " + beam;
  }
  // Below the sky, the beam's verdict adds only a loss of the beam.
  const bool strays =
      track.pointing_loss_db && track.summary.greatest_offset > record.beam->beamwidth / 2;
  return "loses the satellite: " + why + (strays ? "; " + beam : "");
}

void text_track(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  if (record.track) {
    const TrackLooks& track = *record.track;
    out += "Track:            " + std::to_string(track.points.size()) + " looks from " +
           look_time_text(record) + ", " + gap_text(track) + "\n";
    std::size_t width = 0;  // of the times' column, as wide as the widest
    for (const auto& point : track.points) {
      width = std::max(width, columns(text_second(record, point.time)));
    }
    // The extra 20 columns put the word above the pair of columns for the true and the magnetic
    // azimuth.
    out += std::string(width + 20, ' ') + "azimuth\n";
    out += "  " + left("time", width) + "  elevation     true  magnetic     skew     range\n";
    for (const auto& point : track.points) {
      const bool vertical = point.vertical != sky::Vertical::no;
      // The widths 9, 7, 8, 7 and 8 are those of the heading's words with the blanks before them,
      // so a change to either needs the other changed as well.
      out += "  " + left(text_second(record, point.time), width) + "  " +
             right(fixed(point.elevation, 2), 9) + "  " +
             right(vertical ? "none" : azimuth_text(point.azimuth), 7) + "  " +
             right(magnetic_text(record, point), 8) + "  " +
             right(vertical ? "none" : skew_text(point.skew), 7) + "  " +
             right(fixed(point.range_km, 1), 8) + "\n";
    }
    const sky::TrackSummary& summary = track.summary;
    out += "Elevation range:  " + fixed(summary.least_elevation, 2) + degree + " to " +
           fixed(summary.greatest_elevation, 2) + degree + "\n";
    out += "Azimuth range:    " + azimuth_text(summary.least_azimuth) + degree + " to " +
           azimuth_text(summary.greatest_azimuth) + degree + " clockwise\n";
    out += "Mean direction:   elevation " + fixed(summary.mean_elevation, 2) + degree +
           ", azimuth " + azimuth_text(summary.mean_azimuth) + degree + "; the satellite strays " +
           fixed(summary.greatest_offset, 2) + degree + " from it at most\n";
    if (track.fixed_dish_keeps) {
      out += "Fixed dish:       " + fixed_dish_text(record) + "\n";
    }
  }
}

// Room for a look's text but its tables (outages, a track): under 1 KiB,
// grown once at most.
constexpr std::size_t kLookTextRoom = 1024;

}  // namespace

std::string format_text(const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  std::string out;
  out.reserve(kLookTextRoom);
  text_satellite(out, record);
  {
    // This block and the one for the range end before the next function is called, which appends
    // to `out` directly; a writer still open would put its lines after that text.
    PieceWriter lines(out);
    lines.text("Observer:         ");
    put_site(lines, record.site);
    lines.text("\nTime:             ");
    if (record.local != nullptr) {
      lines.text(look_time_text(record));
    } else {
      lines.text(record.time_text);
    }
    lines.text("\nElevation:        ");
    lines.text(Figure(look.elevation, 2).text());
    lines.text(kDegree);
    lines.text('\n');
  }
  text_direction(out, record);
  text_mounting(out, record);
  {
    PieceWriter lines(out);
    lines.text("Range:            ");
    lines.text(Figure(look.range_km, 1).text());
    lines.text(" km\nDelay:            ");
    lines.text(Figure(look.delay_ms, 2).text());
    lines.text(" ms\nVisible arc:      ");
    put_arc(lines, record.arc);
    lines.text('\n');
  }
  if (!record.visible) {
    // The mask is named only when it is what hides the satellite: at 3° with a mask of 5° it is
    // below the mask, at -1° it is below the horizon whatever the mask.
    if (record.mask > 0 && look.elevation >= 0) {
      out += "The satellite is below the mask of " + fixed(record.mask, 2) + degree + ".\n";
    } else {
      out += "The satellite is below the horizon.\n";
    }
  }
  text_also(out, record);
  text_beam_and_outages(out, record);
  text_sun_bearing(out, record);
  text_obstacles_and_horizon(out, record);
  text_track(out, record);
  return out;
}

namespace {

void json_orbit(std::string& out, const Record& record) {
  // Continues the "satellite" object that append_json has opened, so each member starts with a
  // comma, and the closing brace is left to the caller.
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    out += ",\"name\":" + json_string(orbit.name) + ",\"norad\":" + std::to_string(orbit.norad) +
           ",\"cospar\":" + (orbit.cospar.empty() ? "null" : json_string(orbit.cospar)) +
           R"(,"epoch":")" + sky::format_time(orbit.epoch) + R"(","age_days":)";
    append_number(out, orbit.age_days);
    out += ",\"latitude\":";
    append_number(out, orbit.latitude);
    out += ",\"radius_km\":";
    append_number(out, orbit.radius_km);
    out += ",\"inclination\":";
    append_number(out, orbit.inclination);
    out += ",\"drift\":";
    append_number(out, orbit.drift);
    out += R"(,"class":")" + std::string(class_name(orbit.klass)) + "\"";
    out += R"(,"elements_source":)";
    out += orbit.from_cache ? R"("cache")" : R"("file")";
    // A file has no time of fetching, so the member appears for the cache alone, and is null when
    // the cache does not know it.
    if (orbit.from_cache) {
      out += R"(,"elements_fetched":)" +
             (orbit.fetched ? "\"" + sky::format_time(sky::Instant{*orbit.fetched}) + "\""
                            : std::string("null"));
    }
  }
}

// Where the satellite of figures from `from` to `to` is taken to be:
// "elements", or "station-kept" at its slot (a longitude given, or
// elements beyond --max-age at either instant).
std::string_view position_name(const Record& record, sky::Instant from, sky::Instant to) {
  return station_kept(record, from) || station_kept(record, to) ? "station-kept" : "elements";
}

void json_outages(std::string& out, const Record& record) {
  // The members are left out when outages were not asked for, while a search that found none gives
  // an empty array; a reader can tell the two apart.
  if (record.outages) {
    out += ",\"outage_angle\":";
    append_number(out, record.outages->outage_angle);
    out += ",\"outages\":[";
    for (std::size_t i = 0; i < record.outages->outages.size(); ++i) {
      const auto& outage = record.outages->outages[i];
      out += i == 0 ? "{" : ",{";
      // An outage has three times but one offset, that of its peak. The CSV form takes the same
      // one.
      out += R"("start":")" + second_text(outage.start) + R"(","peak":")" +
             second_text(outage.peak) + R"(","end":")" + second_text(outage.end) + "\"" +
             json_offset(record, outage.peak) + R"(,"duration_s":)";
      append_number(out, duration_s(outage));
      out += ",\"least_separation\":";
      append_number(out, outage.least_separation);
      out +=
          R"(,"position":")" + std::string(position_name(record, outage.start, outage.end)) + "\"}";
    }
    out += "]";
  }
}

// One obstacle of the look, as a JSON object.
void json_obstacle(std::string& out, const ObstacleLook& look) {
  const auto& [obstacle, clearance, passing, clear] = look;
  out += "{\"distance_m\":";
  append_number(out, obstacle.distance_m);
  out += ",\"height_m\":";
  append_number(out, obstacle.height_m);
  out += ",\"azimuth\":";
  append_optional(out, obstacle.azimuth, "null");
  out += ",\"width_m\":";
  // The width has no meaning without an azimuth, nor have the offset and half-width without a
  // passing; null keeps them from being read as measurements of zero.
  append_optional(out, obstacle.azimuth ? std::optional(obstacle.width_m) : std::nullopt, "null");
  out += ",\"offset\":";
  append_optional(out, passing ? std::optional(passing->offset) : std::nullopt, "null");
  out += ",\"half_width\":";
  append_optional(out, passing ? std::optional(passing->half_width) : std::nullopt, "null");
  // Without a passing the obstacle counts as in the way, as the text form assumes it to be in the
  // line of sight.
  out += !passing || passing->within ? R"(,"in_the_way":true)" : R"(,"in_the_way":false)";
  out += ",\"clearance_m\":";
  append_optional(out, finite(clearance.clearance_m), "null");
  // This is the obstacle look's own `clear`, which format_csv tests too, and not clearance.clear,
  // which the text form uses when it speaks of the height.
  out += clear ? R"(,"clear":true,"tallest_m":)" : R"(,"clear":false,"tallest_m":)";
  append_optional(out, finite(clearance.tallest_m), "null");
  out += ",\"nearest_m\":";
  append_optional(out, clearance.nearest_m, "null");
  out += "}";
}

void json_obstacles(std::string& out, const Record& record) {
  if (!record.obstacles.empty()) {
    out += ",\"obstacles\":[";
    for (std::size_t i = 0; i < record.obstacles.size(); ++i) {
      out += i == 0 ? "" : ",";
      json_obstacle(out, record.obstacles[i]);
    }
    out += "]";
  }
}

void json_horizon(std::string& out, const Record& record) {
  // Writes two members side by side: "horizon" is closed before "arcs" begins, so the arcs are not
  // inside it.
  if (record.horizon) {
    out += R"(,"horizon":{"elevation":)";
    append_number(out, record.horizon->elevation);
    out += record.horizon->clear ? ",\"clear\":true}" : ",\"clear\":false}";
    out += ",\"arcs\":[";
    for (std::size_t i = 0; i < record.horizon->arcs.size(); ++i) {
      out += i == 0 ? "{\"west\":" : ",{\"west\":";
      append_number(out, record.horizon->arcs[i].west);
      out += ",\"east\":";
      append_number(out, record.horizon->arcs[i].east);
      out += "}";
    }
    out += "]";
  }
}

void json_track(std::string& out, const Record& record) {
  if (record.track) {
    const TrackLooks& track = *record.track;
    out += ",\"track\":[";
    for (std::size_t i = 0; i < track.points.size(); ++i) {
      const auto& point = track.points[i];
      // The comma goes before each entry but the first, which leaves none after the last, where
      // JSON does not allow one.
      out += i == 0 ? R"({"time":")" : R"(,{"time":")";
      out += second_text(point.time) + "\"" + json_offset(record, point.time) + R"(,"elevation":)";
      append_number(out, point.elevation);
      out += ",\"azimuth\":";
      append_optional(out, azimuth_of(point), "null");
      out += ",\"skew\":";
      append_optional(out, skew_of(point), "null");
      out += ",\"range_km\":";
      append_number(out, point.range_km);
      out +=
          R"(,"position":")" + std::string(position_name(record, point.time, point.time)) + "\"}";
    }
    const sky::TrackSummary& summary = track.summary;
    // Closes the list of looks and opens the summary, which the brace at the end of the function
    // closes.
    out += R"(],"track_summary":{"least_elevation":)";
    append_number(out, summary.least_elevation);
    out += ",\"greatest_elevation\":";
    append_number(out, summary.greatest_elevation);
    out += ",\"least_azimuth\":";
    append_number(out, summary.least_azimuth);
    out += ",\"greatest_azimuth\":";
    append_number(out, summary.greatest_azimuth);
    out += ",\"mean_elevation\":";
    append_number(out, summary.mean_elevation);
    out += ",\"mean_azimuth\":";
    append_number(out, summary.mean_azimuth);
    out += ",\"greatest_offset\":";
    append_number(out, summary.greatest_offset);
    out += ",\"fixed_dish_keeps\":";
    // Three answers: true, false, or null when no verdict was made. null must not be taken for
    // false.
    out += track.fixed_dish_keeps ? (*track.fixed_dish_keeps ? "true" : "false") : "null";
    out += ",\"below\":[";
    for (std::size_t i = 0; i < track.below_stretches.size(); ++i) {
      const sky::BelowStretch& stretch = track.below_stretches[i];
      out += i == 0 ? R"({"from":")" : R"(,{"from":")";
      // Names the bound itself, "mask" or "horizon"; the wording of below_name, which turns on the
      // mask's value, is for the text form.
      out += second_text(stretch.from) + R"(","to":")" + second_text(stretch.to) +
             R"(","under":")" + (stretch.under == sky::Below::mask ? "mask" : "horizon") + "\"}";
    }
    out += "],\"beyond_beam_s\":";
    append_optional(out, track.beyond_beam_s, "null");
    out += ",\"pointing_loss_db\":";
    append_optional(out, track.pointing_loss_db, "null");
    out += "}";
  }
}

void json_sun_bearing(std::string& out, const Record& record) {
  // As with the outages, an empty array says that the Sun was looked for and not found there, and
  // a missing member that it was not asked for.
  if (record.sun_bearing) {
    out += ",\"sun_bearing\":[";
    for (std::size_t i = 0; i < record.sun_bearing->size(); ++i) {
      const auto& bearing = (*record.sun_bearing)[i];
      out += i == 0 ? R"({"time":")" : R"(,{"time":")";
      out += second_text(bearing.when) + "\"" + json_offset(record, bearing.when) +
             R"(,"sun_elevation":)";
      append_number(out, bearing.sun_elevation);
      out += "}";
    }
    out += "]";
  }
}

std::string_view mount_name(Mount mount) {
  return mount == Mount::modified_polar ? "modified-polar" : "true-polar";
}

std::string_view motor_direction(const MotorLook& motor) {
  // Judged by the two-decimal text, as in the text form, although "angle" beside it is written in
  // full: 0.003 has the direction "none".
  if (fixed(std::fabs(motor.angle), 2) == "0.00") {
    return "none";
  }
  return motor.angle > 0 ? "east" : "west";
}

void append_bool(std::string& out, const std::optional<bool>& value, std::string_view none) {
  if (value) {
    out += *value ? "true" : "false";
  } else {
    out += none;
  }
}

void json_mounting(std::string& out, const Record& record) {
  // The offset governs both members; a face tilt that could not be given is null rather than left
  // out.
  if (record.offset) {
    out += ",\"reflector_offset\":";
    append_number(out, *record.offset);
    out += ",\"face_tilt\":";
    append_optional(out, record.face_tilt, "null");
  }
  if (record.motor) {
    const MotorLook& motor = record.motor->look;
    out +=
        R"(,"motor":{"mount":")" + std::string(mount_name(motor.mount)) + R"(","axis_elevation":)";
    append_number(out, motor.axis_elevation);
    out += ",\"declination_offset\":";
    append_number(out, motor.declination_offset);
    out += ",\"angle\":";
    append_number(out, motor.angle);
    out += R"(,"direction":")" + std::string(motor_direction(motor)) + R"(","error":)";
    append_number(out, motor.error);
    out += ",\"within_beam\":";
    append_bool(out, record.motor->within_beam, "null");
    out += "}";
  }
  if (!record.also.empty()) {
    out += ",\"also\":[";
    for (std::size_t i = 0; i < record.also.size(); ++i) {
      const AlsoLook& also = record.also[i];
      out += i == 0 ? R"({"satellite":{"longitude":)" : R"(,{"satellite":{"longitude":)";
      append_number(out, also.satellite);
      out += ",\"name\":" + (also.name ? json_string(*also.name) : std::string("null"));
      out += "},\"elevation\":";
      append_number(out, also.look.elevation);
      out += ",\"azimuth\":";
      append_optional(out, azimuth_of(also.look), "null");
      out += ",\"separation\":";
      append_number(out, also.feed.separation);
      out += ",\"clock\":";
      append_optional(out, also.feed.clock, "null");
      out += ",\"lnb\":";
      // Both values are needed: the distance of the second LNB follows from the focal length.
      // "first_order" is always true and says how the distance was worked out, as the text form
      // does with "to first order".
      if (record.focal_m && also.feed.lnb_m) {
        out += "{\"focal_m\":";
        append_number(out, *record.focal_m);
        out += ",\"distance_m\":";
        append_number(out, *also.feed.lnb_m);
        out += ",\"clock\":";
        append_optional(out, also.feed.lnb_clock, "null");
        out += ",\"first_order\":true}";
      } else {
        out += "null";
      }
      out += "}";
    }
    out += "]";
  }
}

}  // namespace

std::string format_json(const Record& record) {
  std::string out;
  // A plain look's record in one allocation.
  constexpr std::size_t kPlainRecord = 640;
  out.reserve(kPlainRecord);
  append_json(out, record);
  return out;
}

// Adds to what `out` already holds and ends with a line feed, so records appended one after
// another stand one to a line. The json_ functions called here begin each member with a comma and
// so must come after the first object.
void append_json(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  out += R"({"satellite":{"longitude":)";
  append_number(out, record.satellite);
  json_orbit(out, record);
  {
    // The writer covers the members that every record has, and its scope ends before json_mounting
    // appends to `out` directly.
    PieceWriter w(out);
    w.text(R"(},"observer":{"latitude":)");
    w.number(record.site.latitude);
    w.text(",\"longitude\":");
    w.number(record.site.longitude);
    w.text(",\"height_m\":");
    w.number(record.site.height_m);
    w.text(R"(},"time":")");
    w.text(record.time_text);
    w.text('"');
    if (record.local != nullptr) {
      w.text(json_offset(record, record.time));
    }
    w.text(R"(,"elevation":)");
    w.number(look.elevation);
    w.text(",\"azimuth\":");
    w.optional(azimuth_of(look));
    w.text(",\"azimuth_magnetic\":");
    w.optional(record.magnetic);
    w.text(",\"declination\":");
    w.optional(declination_of(record));
    w.text(",\"declination_source\":");
    w.quoted_or_null(record.north ? declination_source(record) : std::string_view());
    w.text(",\"compass\":");
    w.quoted_or_null(record.field ? compass_name(record.field->compass) : std::string_view());
    w.text(",\"skew\":");
    w.optional(skew_of(look));
    w.text(",\"skew_direction\":");
    // Null goes with a null skew, for a look straight up or down; a skew that rounds to zero has
    // the direction "none" instead.
    w.quoted_or_null(skew_of(look) ? skew_direction(look.skew) : std::string_view());
    w.text(",\"range_km\":");
    w.number(look.range_km);
    w.text(",\"delay_ms\":");
    w.number(look.delay_ms);
    if (record.visible) {
      w.text(",\"visible\":true");
    } else {
      w.text(",\"visible\":false");
    }
    w.text(",\"mask\":");
    w.number(record.mask);
    w.text(",\"arc\":");
    if (record.arc) {
      w.text("{\"west\":");
      w.number(record.arc->west);
      w.text(",\"east\":");
      w.number(record.arc->east);
      if (record.arc->whole) {
        w.text(",\"whole\":true}");
      } else {
        w.text(",\"whole\":false}");
      }
    } else {
      w.text("null");
    }
    w.text(",\"beamwidth\":");
    w.optional(record.beam ? std::optional<double>(record.beam->beamwidth) : std::nullopt);
  }
  json_mounting(out, record);
  json_outages(out, record);
  json_obstacles(out, record);
  json_horizon(out, record);
  json_track(out, record);
  json_sun_bearing(out, record);
  out += "}\n";
}

std::string csv_header(bool obstacles, bool horizon, bool local) {
  // The order here is that in which format_csv calls its column writers, and the optional columns
  // follow in the order it tests them. The three flags must match those given for the rows, and
  // `local` must match whether the records have a local time.
  std::string header =
      "satellite,latitude,longitude,height_m,elevation,azimuth,azimuth_magnetic,skew,range_km,"
      "delay_ms,visible,mask,arc_west,arc_east,arc_whole,time,declination,declination_source,"
      "compass,beamwidth,satellite_name,satellite_norad,satellite_cospar,satellite_epoch,"
      "satellite_age_days,satellite_latitude,satellite_radius_km,satellite_inclination,"
      "satellite_drift,satellite_class,skew_direction";
  if (obstacles) {
    header += ",obstacles_clear";
  }
  if (horizon) {
    header += ",horizon_elevation,horizon_clear";
  }
  if (local) {
    header += ",utc_offset";
  }
  return header + "\n";
}

namespace {

// The site's columns of every CSV form: "satellite,latitude,longitude,height_m,".
void append_site_columns(std::string& out, const Record& record) {
  // A comma follows each value, the last included, so the caller writes its next column straight
  // after. The track, outage and bearing rows begin with the same four.
  for (const double value :
       {record.satellite, record.site.latitude, record.site.longitude, record.site.height_m}) {
    append_number(out, value);
    out += ',';
  }
}

// The look's columns after the site's: "elevation,...,arc_whole".
void append_look_columns(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  append_number(out, look.elevation);
  out += ',';
  for (const auto& value : {azimuth_of(look), record.magnetic, skew_of(look)}) {
    append_optional(out, value, "");
    out += ',';
  }
  for (const double value : {look.range_km, look.delay_ms}) {
    append_number(out, value);
    out += ',';
  }
  out += record.visible ? "true," : "false,";
  append_number(out, record.mask);
  out += ',';
  // Ends without a comma, since append_field_columns begins with one. Without an arc the two
  // commas make three empty columns.
  if (record.arc) {
    append_number(out, record.arc->west);
    out += ',';
    append_number(out, record.arc->east);
    out += record.arc->whole ? ",true" : ",false";
  } else {
    out += ",,";
  }
}

// The columns of the time, the magnetic field and the beam: ",time,...,beamwidth".
void append_field_columns(std::string& out, const Record& record) {
  out += ',';
  out += record.time_text;
  out += ',';
  append_optional(out, declination_of(record), "");
  out += ',';
  out += declination_source(record);
  out += ',';
  // Without a field the column stays empty; compass_name would otherwise have to invent a verdict.
  if (record.field) {
    out += compass_name(record.field->compass);
  }
  out += ',';
  append_optional(out, record.beam ? std::optional<double>(record.beam->beamwidth) : std::nullopt,
                  "");
}

// The satellite's columns from its elements, empty without them:
// ",satellite_name,...,satellite_class".
void append_orbit_columns(std::string& out, const Record& record) {
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    // The name and the COSPAR id come from the elements and may hold a comma or a quote, hence
    // csv_field for these two.
    out += ',' + csv_field(orbit.name) + ',' + std::to_string(orbit.norad) + ',' +
           csv_field(orbit.cospar) + ',' + sky::format_time(orbit.epoch) + ',';
    for (const double value :
         {orbit.age_days, orbit.latitude, orbit.radius_km, orbit.inclination, orbit.drift}) {
      append_number(out, value);
      out += ',';
    }
    out += class_name(orbit.klass);
  } else {
    // One comma for each column of the branch above, the first of them ending the beamwidth's
    // column; a column added there needs another here.
    out += ",,,,,,,,,,";
  }
}

}  // namespace

std::string format_csv(const Record& record, bool obstacles, bool horizon) {
  const sky::Look& look = record.look;
  std::string out;
  append_site_columns(out, record);
  append_look_columns(out, record);
  append_field_columns(out, record);
  append_orbit_columns(out, record);
  out += ',';
  // The comma before it is written in any case, so a vertical look leaves the column empty and the
  // later ones keep their place.
  if (skew_of(look)) {
    out += skew_direction(look.skew);
  }
  // The flag, not the record, decides on the column, to match the header. One blocking obstacle
  // makes it false; a record without obstacles counts as clear.
  if (obstacles) {
    const bool clear = std::all_of(record.obstacles.begin(), record.obstacles.end(),
                                   [](const ObstacleLook& o) { return o.clear; });
    out += clear ? ",true" : ",false";
  }
  if (horizon && record.horizon) {
    out += ',';
    append_number(out, record.horizon->elevation);
    out += record.horizon->clear ? ",true" : ",false";
  }
  // With a local time the offset is the last column, as in csv_header, and csv_offset brings its
  // own comma.
  out += csv_offset(record, record.time) + '\n';
  return out;
}

std::string mounting_csv_header(const Mounting& mounting) {
  // A part of a header: it begins with a comma and has no line end, so it is to be added to a
  // header's other columns before their line feed.
  std::string header;
  if (mounting.offset) {
    header += ",reflector_offset,face_tilt";
  }
  if (mounting.motor) {
    header +=
        ",motor_mount,motor_axis_elevation,motor_declination_offset,motor_angle,motor_error,"
        "motor_within_beam";
  }
  // The numbering starts at 1, giving "also1_longitude", "also1_name" and so on, while the rows
  // count the same satellites from 0.
  for (std::size_t i = 1; i <= mounting.also; ++i) {
    const std::string also = ",also" + std::to_string(i) + "_";
    for (const std::string_view column :
         {"longitude", "name", "separation", "clock", "lnb_m", "lnb_clock"}) {
      header += also + std::string(column);
    }
  }
  return header;
}

std::string format_mounting_csv(const Record& record, const Mounting& mounting) {
  std::string out;
  // The same Mounting that made the header decides here which columns exist; the record only fills
  // them, so every row has the header's number of columns.
  if (mounting.offset) {
    out += ',';
    append_optional(out, record.offset, "");
    out += ',';
    append_optional(out, record.face_tilt, "");
  }
  if (mounting.motor) {
    if (record.motor) {
      const MotorLook& motor = record.motor->look;
      out += ',' + std::string(mount_name(motor.mount));
      for (const double value :
           {motor.axis_elevation, motor.declination_offset, motor.angle, motor.error}) {
        out += ',';
        append_number(out, value);
      }
      out += ',';
      append_bool(out, record.motor->within_beam, "");
    } else {
      // Six empty columns, for the mount, its four figures and the beam's verdict.
      out += ",,,,,,";
    }
  }
  for (std::size_t i = 0; i < mounting.also; ++i) {
    // A record with fewer further satellites than the header has room for is filled up with six
    // empty columns for each one missing.
    if (i >= record.also.size()) {
      out += ",,,,,,";
      continue;
    }
    const AlsoLook& also = record.also[i];
    out += ',';
    append_number(out, also.satellite);
    // A satellite known by longitude alone has an empty name; csv_field is called only when there
    // is one.
    out += ',' + (also.name ? csv_field(*also.name) : std::string()) + ',';
    append_number(out, also.feed.separation);
    for (const auto& value : {also.feed.clock, also.feed.lnb_m, also.feed.lnb_clock}) {
      out += ',';
      append_optional(out, value, "");
    }
  }
  return out;
}

std::string track_csv_header(bool local) {
  return std::string(
             "satellite,latitude,longitude,height_m,time,elevation,azimuth,skew,range_km,"
             "offset,position") +
         (local ? ",utc_offset\n" : "\n");
}

std::string format_track_csv(const Record& record) {
  std::string out;
  // No track gives no rows at all, not a row of empty columns.
  if (!record.track) {
    return out;
  }
  const sky::TrackSummary& summary = record.track->summary;
  for (const auto& point : record.track->points) {
    append_site_columns(out, record);
    out += second_text(point.time) + ',';
    append_number(out, point.elevation);
    out += ',';
    append_optional(out, azimuth_of(point), "");
    out += ',';
    append_optional(out, skew_of(point), "");
    out += ',';
    append_number(out, point.range_km);
    out += ',';
    // Worked out for each look against the summary's mean direction, the one a fixed dish would be
    // set to.
    append_number(out, sky::offset_from_mean(point, summary));
    out += ',';
    out += position_name(record, point.time, point.time);
    out += csv_offset(record, point.time) + '\n';
  }
  return out;
}

std::string format_rotator_position(const sky::TrackPoint& point) {
  // The time is always UTC here: a point is passed without its record, and so without a local time
  // to convert to.
  return second_text(point.time) + "  azimuth " + azimuth_text(point.azimuth) +
         std::string(kDegree) + "  elevation " + fixed(point.elevation, 2) + std::string(kDegree) +
         "\n";
}

std::string format_list_text(const std::vector<Record>& records) {
  // Nine is the length of the heading "Satellite", so the column is never narrower than its title.
  // Every record must have its orbit, which is read without a test here and below.
  std::size_t name_width = 9;
  for (const auto& record : records) {
    name_width = std::max(name_width, columns(printable(record.orbit->name)));
  }
  // With --motor, the motor angle and its error before the class.
  const bool motor = !records.empty() && records.front().motor.has_value();
  // The heading goes by the first record, while each row goes by its own motor; the records of one
  // list must all have one or all have none.
  std::string out = std::string(name_width + 58, ' ') + "Azimuth\n" +
                    left("Satellite", name_width) +
                    "  Number     COSPAR    Longitude  Latitude  Elevation     true  magnetic     "
                    "Skew  " +
                    (motor ? "   Motor  Error  " : "") + "Class\n";
  for (const auto& record : records) {
    const OrbitFigures& orbit = *record.orbit;
    const sky::Look& look = record.look;
    std::string line =
        left(printable(orbit.name), name_width) + "  " + right(std::to_string(orbit.norad), 6) +
        "  " + right(printable(orbit.cospar), 9) + "  " +
        right(longitude_text(orbit.longitude, 2), 9) + "  " +
        right(hemisphere(orbit.latitude, 2, 'N', 'S'), 8) + "  " +
        right(fixed(look.elevation, 2), 9) + "  " +
        right(look.vertical == sky::Vertical::no ? azimuth_text(look.azimuth) : "none", 7) + "  " +
        right(magnetic_text(record, look), 8) + "  " +
        right(look.vertical == sky::Vertical::no ? skew_text(look.skew) : "none", 7) + "  " +
        (record.motor ? right(hemisphere(record.motor->look.angle, 2, 'E', 'W'), 8) + "  " +
                            right(fixed(record.motor->look.error, 2), 5) + "  "
                      : std::string()) +
        left(std::string(class_name(orbit.klass)), 10);
    // A satellite with a negative elevation is below the horizon even when a mask is set; with the
    // mask at zero or less there is nothing else to be below.
    if (!record.visible) {
      line += look.elevation < 0 || record.mask <= 0 ? "  below the horizon" : "  below the mask";
    }
    // The class is padded to ten columns for the sake of the remark after it; where there is none,
    // the blanks would trail at the end of the line.
    while (line.ends_with(' ')) {
      line.pop_back();
    }
    out += line + "\n";
  }
  return out;
}

std::string outage_csv_header(bool local) {
  return std::string(
             "satellite,latitude,longitude,height_m,beamwidth,outage_angle,start,peak,end,"
             "duration_s,least_separation,position") +
         (local ? ",utc_offset\n" : "\n");
}

std::string format_outage_csv(const Record& record) {
  // The columns up to the outage angle are the same for every row, so they are written once and
  // copied in front of each outage.
  std::string site;
  append_site_columns(site, record);
  append_number(site, record.beam ? record.beam->beamwidth : 0);
  site += ',';
  append_number(site, record.outages ? record.outages->outage_angle : 0);
  std::string out;
  // A record without an outage search gives no rows, and so does one whose search found none; the
  // zeros above are then not used.
  if (!record.outages) {
    return out;
  }
  for (const auto& outage : record.outages->outages) {
    out += site + ',' + second_text(outage.start) + ',' + second_text(outage.peak) + ',' +
           second_text(outage.end) + ',';
    append_number(out, duration_s(outage));
    out += ',';
    append_number(out, outage.least_separation);
    out += ',';
    out += position_name(record, outage.start, outage.end);
    // The offset is that of the peak, as in the JSON form, though the row has three times and the
    // clocks could differ between them.
    out += csv_offset(record, outage.peak) + '\n';
  }
  return out;
}

std::string bearing_csv_header(bool local) {
  return std::string("satellite,latitude,longitude,height_m,azimuth,time,sun_elevation") +
         (local ? ",utc_offset\n" : "\n");
}

std::string format_bearing_csv(const Record& record) {
  std::string out;
  if (!record.sun_bearing) {
    return out;
  }
  for (const auto& bearing : *record.sun_bearing) {
    append_site_columns(out, record);
    // The satellite's azimuth from the look, the same in every row, because it is the bearing the
    // Sun is matched against; the time and the Sun's elevation are what differ.
    append_number(out, record.look.azimuth);
    out += ',';
    out += second_text(bearing.when) + ',';
    append_number(out, bearing.sun_elevation);
    out += csv_offset(record, bearing.when) + '\n';
  }
  return out;
}

}  // namespace lookangle::dish
