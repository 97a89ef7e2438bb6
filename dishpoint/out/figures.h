#pragma once

// The pieces of text every format shares (the text report, JSON, CSV, the
// sky chart and --update's messages): figures to their decimals, angles with
// their hemisphere letters, times, durations, and the record's values as
// the formats name them.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/fixed.h"
#include "dishpoint/model/record.h"
#include "dishpoint/out/piece_writer.h"

namespace lookangle::dish {

inline constexpr std::string_view kDegree = "\u00B0";

// `value` to `decimals` places, with no minus sign when it reads as zero.
std::string fixed(double value, int decimals);

// fixed(value, decimals) in a buffer of its own: a figure's text, to be
// looked at before it is placed.
class Figure {
 public:
  Figure(double value, int decimals);
  Figure(const Figure&) = delete;
  Figure& operator=(const Figure&) = delete;
  ~Figure() = default;

  [[nodiscard]] std::string_view text() const { return text_; }

 private:
  std::array<char, kQuickFixedRoom>
      quick_;  // NOLINT(cppcoreguidelines-pro-type-member-init): written before read
  std::string slow_;
  std::string_view text_;
};

// A magnitude with its hemisphere letter: "75.0000°W"; a zero has no letter.
std::string hemisphere(double value, int decimals, char positive, char negative);
std::string longitude_text(double east, int decimals);
std::string latitude_text(double north);

// An azimuth to two decimals, 360.00 shown as 0.00.
std::string azimuth_text(double degrees);

// The skew with its sign; a value that shows as zero has none.
std::string skew_text(double degrees);

// The skew's turn in words, seen from behind the dish: "clockwise",
// "anticlockwise", or "none" for one that shows as 0.00.
std::string_view skew_direction(double skew);

// The skew's turn in words: "turn the LNB 20.8° anticlockwise, seen from
// behind the dish", or "no turn".
std::string skew_words(double skew);

// "51.5000°N 0.1200°W, 0 m".
std::string site_text(const sky::Site& site);

// "Satellites above the mask" in words: "76.1°W to 75.8°E", "all
// longitudes", "none".
std::string arc_text(const std::optional<sky::Arc>& arc);

// As the functions above, written with a PieceWriter; `shown` is the skew's
// magnitude to two decimals.
void put_hemisphere(PieceWriter& out, double value, int decimals, char positive, char negative);
void put_azimuth(PieceWriter& out, double degrees);
void put_skew(PieceWriter& out, double degrees, std::string_view shown);
void put_skew_words(PieceWriter& out, double skew, std::string_view shown);
void put_site(PieceWriter& out, const sky::Site& site, bool imperial = false);
void put_arc(PieceWriter& out, const std::optional<sky::Arc>& arc);

// "3 h ago": a time span back from now, in its largest whole unit (s, min,
// h, days); "in the future" for a negative span.
std::string ago_text(double seconds);

// "6 min 54 s", "2 h 0 min 5 s", "40 s".
std::string duration_text(double seconds);

// Metres to 0.1 m; a height the line of sight never comes down to, "any height".
// With `imperial` (--units=imperial), in feet and inches to the inch:
// "39 ft 4 in", "7 in".
std::string distance_text(double metres, bool imperial = false);

// A length in the text form: metres to `decimals` ("0.60 m"), or with
// `imperial` inches to `decimals` ("23.62 in").
std::string inch_or_metre_text(double metres, int decimals, bool imperial);

// A site's height in the text form: metres to the metre ("35 m"), or with
// `imperial` feet to the foot ("116 ft").
std::string height_text(double metres, bool imperial);

// The characters of `text` as a terminal shows them, each one column; the
// text padded with blanks to `width` columns, on the right (left) or the left
// (right); and to `width` bytes (padded).
std::size_t columns(std::string_view text);
std::string left(const std::string& text, std::size_t width);
std::string right(const std::string& text, std::size_t width);
std::string padded(std::string text, std::size_t width);

// An instant to the whole second, as the outage tables give it, and its text.
sky::Instant whole_second(sky::Instant t);
std::string second_text(sky::Instant t);

// A time as the text form gives it, to the second (text_second) or with a
// fraction of a second kept (text_time): in UTC, or with --local in the
// local time; and the look's own time so.
std::string text_second(const Record& record, sky::Instant t);
std::string text_time(const Record& record, sky::Instant t);
std::string look_time_text(const Record& record);

// With --local, the local time's offset from UTC at `t` (its whole second): "+01:00".
std::string offset_text(const Record& record, sky::Instant t);

// The record's values as the formats name them.
std::string_view vertical_text(sky::Vertical vertical);  // "straight up", "straight down"
std::string_view compass_name(Compass compass);          // "ok", "caution", "unreliable"
std::optional<double> declination_of(const Record& record);
std::string_view declination_source(const Record& record);  // "given", "WMM2025", or ""
double duration_s(const sky::Outage& outage);               // whole seconds
std::string_view mount_name(Mount mount);                   // "true-polar", "modified-polar"
std::string_view motor_direction(const MotorLook& motor);   // "east", "west", "none"

// Where the satellite of figures from `from` to `to` is taken to be:
// "elements", or "station-kept" at its slot (a longitude given, or
// elements beyond --max-age at either instant).
std::string_view position_name(const Record& record, sky::Instant from, sky::Instant to);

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

// The magnetic azimuth of a look (a sky::Look or a sky::TrackPoint) with the
// record's declination, to two decimals; "none" straight up or down or
// without a declination.
template <typename Look>
std::string magnetic_text(const Record& record, const Look& look) {
  if (!record.north || look.vertical != sky::Vertical::no) {
    return "none";
  }
  return azimuth_text(sky::magnetic_azimuth(look.azimuth, record.north->declination));
}

}  // namespace lookangle::dish
