#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/record.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/layout.h"

namespace lookangle::dish {

// The formats, each returning text with "\n" line ends. Text uses the UTF-8
// degree sign and hemisphere letters; JSON (one object on one line) and CSV
// (out/layout.h) give every number in the shortest form that reads back to
// the same double. No figure shows a minus sign when it reads as zero.
std::string format_text(const Record& record);
std::string format_json(const Record& record);
// Appends format_json(record) to `out`, for one who keeps a string's room.
void append_json(std::string& out, const Record& record);

// A text line's label from the look's field table, "Range:", padded so that
// its value starts in column 19: the field of JSON key `key`, its label
// number `which` of those its row lists (0, the first).
void put_label(PieceWriter& out, std::string_view key, std::size_t which = 0);
// A line of one figure: its label, its value to the table's decimals, its unit.
void put_line(PieceWriter& out, std::string_view key, double value);

// --list as text: a table, a row a satellite (each record from elements).
std::string format_list_text(const std::vector<Record>& records);

// The same table a row at a time, for a list too long to keep its records:
// a row's first cell (the satellite's name) and the others, the "below"
// note after them; the width of the first column, which is the widest name
// of all (and at least the heading's); the lines above the rows; and a row.
std::string list_text_name(const Record& record);
std::string list_text_rest(const Record& record);
std::size_t list_text_first_width(std::string_view name);
std::string list_text_heading(const Parts& parts, std::size_t first);
void append_list_text_row(std::string& out, std::string_view name, std::size_t first,
                          std::string_view rest);

// A position the rotator was sent and answered RPRT 0 to, a line:
// "2026-12-24T12:00:00Z  commanded azimuth 155.83°  elevation 28.33°"; where
// the rotator then stands it does not say (a rotator may answer before it
// moves, or stop short).
std::string format_rotator_position(const sky::TrackPoint& point);

// When the record's track is below the mask or the horizon profile: "below
// the mask from 2027-01-01T00:00:00Z to 2027-01-01T02:00:00Z, below the
// horizon profile from ..." (each stretch from its first look to its last);
// empty when never.
std::string below_text(const Record& record);

}  // namespace lookangle::dish
