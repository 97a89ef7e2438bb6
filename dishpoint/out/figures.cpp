#include "dishpoint/out/figures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/fixed.h"
#include "common/length.h"
#include "common/utf8.h"
#include "sky/time.h"

namespace lookangle::dish {

std::string_view vertical_text(sky::Vertical vertical) {
  return vertical == sky::Vertical::up ? "straight up" : "straight down";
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
  return "ok";
}

std::optional<double> declination_of(const Record& record) {
  return record.north ? std::optional<double>(record.north->declination) : std::nullopt;
}

std::string_view declination_source(const Record& record) {
  if (!record.north) {
    return {};
  }
  return record.north->given ? "given" : "WMM2025";
}

// An instant to the whole second, as the outage tables give it.
sky::Instant whole_second(sky::Instant t) { return {std::round(t.unix_seconds)}; }

std::string second_text(sky::Instant t) { return sky::format_time(whole_second(t)); }

double duration_s(const sky::Outage& outage) {
  return whole_second(outage.end).unix_seconds - whole_second(outage.start).unix_seconds;
}

// A time as the text form gives it, to the second: in UTC, or with --local
// in the local time.
std::string text_second(const Record& record, sky::Instant t) {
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

// "6 min 54 s", "2 h 0 min 5 s", "40 s".
std::string duration_text(double seconds) {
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
std::string distance_text(double metres, bool imperial) {
  if (!std::isfinite(metres)) {
    return "any height";
  }
  if (!imperial) {
    return fixed(metres, 1) + " m";
  }
  // 1 in = 0.0254 m exactly; to the whole inch, then feet of 12.
  const double inches = std::round(std::fabs(metres) / kMetresPerInch);
  const auto feet = static_cast<long long>(inches / 12);
  const auto rest = static_cast<long long>(inches - static_cast<double>(feet) * 12);
  const std::string sign = metres < 0 && inches > 0 ? "-" : "";
  if (feet == 0) {
    return sign + std::to_string(rest) + " in";
  }
  return sign + std::to_string(feet) + " ft " + std::to_string(rest) + " in";
}

std::string inch_or_metre_text(double metres, int decimals, bool imperial) {
  return imperial ? fixed(metres / kMetresPerInch, decimals) + " in"
                  : fixed(metres, decimals) + " m";
}

std::string height_text(double metres, bool imperial) {
  return imperial ? fixed(metres / kMetresPerFoot, 0) + " ft" : fixed(metres, 0) + " m";
}

// The characters of `text` as a terminal shows them, each one column.
std::size_t columns(std::string_view text) { return utf8_column(text, text.size()) - 1; }

std::string left(const std::string& text, std::size_t width) {
  return text + std::string(width - std::min(width, columns(text)), ' ');
}

std::string right(const std::string& text, std::size_t width) {
  return std::string(width - std::min(width, columns(text)), ' ') + text;
}

std::string padded(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

std::string offset_text(const Record& record, sky::Instant t) {
  return sky::format_offset((*record.local)(whole_second(t)).seconds);
}

std::string_view position_name(const Record& record, sky::Instant from, sky::Instant to) {
  return station_kept(record, from) || station_kept(record, to) ? "station-kept" : "elements";
}

std::string_view mount_name(Mount mount) {
  return mount == Mount::modified_polar ? "modified-polar" : "true-polar";
}

std::string_view motor_direction(const MotorLook& motor) {
  if (fixed(std::fabs(motor.angle), 2) == "0.00") {
    return "none";
  }
  return motor.angle > 0 ? "east" : "west";
}

std::string ago_text(double seconds) {
  if (seconds < 0) {
    return "in the future";
  }
  const auto whole = static_cast<long long>(std::floor(seconds));
  if (whole < 60) {
    return std::to_string(whole) + " s ago";
  }
  if (whole < 3600) {
    return std::to_string(whole / 60) + " min ago";
  }
  if (whole < 48LL * 3600) {
    return std::to_string(whole / 3600) + " h ago";
  }
  return std::to_string(whole / 86400) + " days ago";
}

namespace {

// fixed() where the quick path has no answer.
std::string slow_fixed(double value, int decimals) {
  std::string text = format_fixed(value, 0, decimals);
  if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

Figure::Figure(double value, int decimals) {
  if (!std::isfinite(value)) {  // never meant to come: a last guard
    text_ = "none";
    return;
  }
  char* const end = quick_.data() + quick_.size();
  if (const char* first = write_fixed_quick(end, value, decimals)) {
    text_ = {first, static_cast<std::size_t>(end - first)};
  } else {
    slow_ = slow_fixed(value, decimals);
    text_ = slow_;
  }
}

std::string fixed(double value, int decimals) {
  return std::string(Figure(value, decimals).text());
}

namespace {

// The text that `put` writes with a PieceWriter of its own, as a string.
template <typename Put>
std::string written(Put put) {
  std::string text;
  {
    PieceWriter out(text);
    put(out);
  }
  return text;
}

// Whether a figure's text reads as zero: no digit but 0 ("0.00").
bool reads_as_zero(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '.'; });
}

}  // namespace

// Writes a magnitude with its hemisphere letter: "75.0000°W"; a zero has no letter.
void put_hemisphere(PieceWriter& out, double value, int decimals, char positive, char negative) {
  if (!std::isfinite(value)) {
    out.text("none");
    return;
  }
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
  out.text(figure.text() == "360.00" ? std::string_view("0.00") : figure.text());
}

namespace {

// The turn of a skew, none when its magnitude to two decimals reads 0.00.
std::string_view turn_of(double skew, bool reads_zero) {
  if (reads_zero) {
    return "none";
  }
  return skew > 0 ? "clockwise" : "anticlockwise";
}

}  // namespace

// Writes skew_text(degrees), `shown` the skew's magnitude to two decimals.
void put_skew(PieceWriter& out, double degrees, std::string_view shown) {
  if (shown != "0.00" && std::isfinite(degrees)) {
    out.text(degrees < 0 ? '-' : '+');
  }
  out.text(shown);
}

// Writes skew_words(skew), `shown` the skew's magnitude to two decimals.
void put_skew_words(PieceWriter& out, double skew, std::string_view shown) {
  if (!std::isfinite(skew)) {
    out.text("no turn known");
    return;
  }
  const std::string_view turn = turn_of(skew, shown == "0.00");
  if (turn == "none") {
    out.text("no turn");
    return;
  }
  out.text("turn the LNB ");
  // To a tenth, as a hand turns it; to a hundredth when that reads as 0.0.
  const Figure tenths(std::fabs(skew), 1);
  out.text(tenths.text() == "0.0" ? shown : tenths.text());
  out.text(kDegree);
  out.text(' ');
  out.text(turn);
  out.text(", seen from behind the dish");
}

// Writes site_text(site).
void put_site(PieceWriter& out, const sky::Site& site, bool imperial) {
  put_hemisphere(out, site.latitude, 4, 'N', 'S');
  out.text(' ');
  put_hemisphere(out, site.longitude, 4, 'E', 'W');
  out.text(", ");
  if (imperial) {
    out.text(height_text(site.height_m, true));
    return;
  }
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

}  // namespace lookangle::dish
