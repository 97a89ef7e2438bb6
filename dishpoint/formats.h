#pragma once

#include <string>
#include <vector>

#include "dishpoint/record.h"

namespace lookangle::dish {

// The formats, each returning text with "\n" line ends. Text uses the UTF-8
// degree sign and hemisphere letters; JSON (one object on one line) and CSV
// give every number in the shortest form that reads back to the same double.
// No figure shows a minus sign when it reads as zero.
std::string format_text(const Record& record);
std::string format_json(const Record& record);
// Appends format_json(record) to `out`, for one who keeps a string's room.
void append_json(std::string& out, const Record& record);
// With obstacles or a horizon profile, CSV has their columns too:
// obstacles_clear (every obstacle cleared), and horizon_elevation and
// horizon_clear.
// With --local (`local`), a last column: utc_offset, the local time's offset
// at the look's time (of each row's own time in the forms below).
std::string csv_header(bool obstacles = false, bool horizon = false, bool local = false);
std::string format_csv(const Record& record, bool obstacles = false, bool horizon = false);

// The CSV columns of --offset, --motor and --also (`also` satellites), each
// column's text starting with its comma: for the end of csv_header's line
// and of format_csv's.
struct Mounting {
  bool offset = false;
  bool motor = false;
  std::size_t also = 0;
};
std::string mounting_csv_header(const Mounting& mounting);
std::string format_mounting_csv(const Record& record, const Mounting& mounting);

// The skew's turn in words, seen from behind the dish: "clockwise",
// "anticlockwise", or "none" for one that shows as 0.00.
std::string_view skew_direction(double skew);

// --list as text: a table, a row a satellite (each record from elements).
std::string format_list_text(const std::vector<Record>& records);

// CSV with --sun-outage: one row an outage, with the site's columns; with
// --sun-bearing: one row an instant.
std::string outage_csv_header(bool local = false);
std::string format_outage_csv(const Record& record);
std::string bearing_csv_header(bool local = false);
std::string format_bearing_csv(const Record& record);

// CSV with --track: one row a look, with its angle from the mean direction.
std::string track_csv_header(bool local = false);
std::string format_track_csv(const Record& record);

// A position the rotator took, a line: "2026-12-24T12:00:00Z  155.83  28.33".
// When the record's track is below the mask or the horizon profile: "below
// the mask from 2027-01-01T00:00:00Z to 2027-01-01T02:00:00Z, below the
// horizon profile from ..." (each stretch from its first look to its last);
// empty when never.
std::string below_text(const Record& record);

std::string format_rotator_position(const sky::TrackPoint& point);

// Pieces of the text form, for the sky chart too.
inline constexpr std::string_view kDegree = "\u00B0";

// `value` to `decimals` places, with no minus sign when it reads as zero.
std::string fixed(double value, int decimals);

// A magnitude with its hemisphere letter: "75.0000°W"; a zero has no letter.
std::string longitude_text(double east, int decimals);
std::string latitude_text(double north);

// An azimuth to two decimals, 360.00 shown as 0.00.
std::string azimuth_text(double degrees);

// The skew with its sign; a value that shows as zero has none.
std::string skew_text(double degrees);

// The skew's turn in words: "turn the LNB 20.8° anticlockwise, seen from
// behind the dish", or "no turn".
std::string skew_words(double skew);

// "51.5000°N 0.1200°W, 0 m".
std::string site_text(const sky::Site& site);

// "Satellites above the mask" in words: "76.1°W to 75.8°E", "all
// longitudes", "none".
std::string arc_text(const std::optional<sky::Arc>& arc);

}  // namespace lookangle::dish
