// --list as text: the table of its columns, a row a satellite.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/receiver_fields.h"

namespace lookangle::dish {

namespace {

std::string az_or_none(const sky::Look& look) {
  return look.vertical == sky::Vertical::no ? azimuth_text(look.azimuth) : "none";
}

constexpr std::array<ListColumn, 14> kList{{
    {"Satellite", "", 0, 9, 9, false, When::always,
     [](const Record& r) { return printable(r.orbit->name); }},
    {"Number", "", 0, 6, 6, true, When::always,
     [](const Record& r) { return std::to_string(r.orbit->norad); }},
    {"COSPAR", "", 0, 9, 9, true, When::always,
     [](const Record& r) { return printable(r.orbit->cospar); }},
    {"Longitude", "", 0, 9, 11, true, When::always,
     [](const Record& r) { return longitude_text(r.orbit->longitude, 2); }},
    {"Latitude", "", 0, 8, 8, true, When::always,
     [](const Record& r) { return hemisphere(r.orbit->latitude, 2, 'N', 'S'); }},
    {"Elevation", "", 0, 9, 9, true, When::always,
     [](const Record& r) { return fixed(r.look.elevation, 2); }},
    {"true", "Azimuth", 5, 7, 7, true, When::always,
     [](const Record& r) { return az_or_none(r.look); }},
    {"magnetic", "", 0, 8, 8, true, When::always,
     [](const Record& r) { return magnetic_text(r, r.look); }},
    {"Skew", "", 0, 7, 7, true, When::always,
     [](const Record& r) {
       return r.look.vertical == sky::Vertical::no ? skew_text(r.look.skew) : std::string("none");
     }},
    {"Motor", "", 0, 8, 8, true, When::motor,
     [](const Record& r) {
       // Below the horizon the motor's angle and error are not read: this cell says "below" and
       // the next one "none".
       return r.motor->below_horizon ? std::string("below")
                                     : hemisphere(r.motor->look.angle, 2, 'E', 'W');
     }},
    {"Error", "", 0, 5, 5, true, When::motor,
     [](const Record& r) {
       return r.motor->below_horizon ? std::string("none") : fixed(r.motor->look.error, 2);
     }},
    {"signed", "GotoX", 0, 14, 14, false, When::motor, goto_signed_text},
    {"E/D", "", 0, 14, 14, false, When::motor, goto_nibble_text},
    {"Class", "", 0, 10, 10, false, When::always,
     [](const Record& r) { return std::string(class_name(r.orbit->klass)); }},
}};

// A row of cells, two blanks between them; `first` the first column's width.
template <typename Cell>
std::string row_of(const Parts& parts, std::size_t first, bool heading, Cell cell) {
  std::string line;
  for (const ListColumn& column : kList) {
    if (!included(column.when, parts)) {
      continue;
    }
    // An empty line marks the first column, whose width comes from the caller because it depends
    // on the names listed.
    const std::size_t width =
        line.empty() ? first : (heading ? column.heading_width : column.width);
    const std::string text = cell(column);
    line += line.empty() ? "" : "  ";
    line += column.right ? right(text, width) : left(text, width);
  }
  return line;
}

// The words above the headings, each where its column starts.
std::string above_line(const Parts& parts, std::size_t first) {
  std::string above;
  std::size_t at = 0;
  for (const ListColumn& column : kList) {
    if (!included(column.when, parts)) {
      continue;
    }
    if (!column.above.empty()) {
      // Pads with blanks up to the word's place. resize would also cut, so a word must end before
      // the next one's place.
      above.resize(at + column.above_at, ' ');
      above += column.above;
    }
    // Moves to the next column's start, past the two blanks between cells: with `first` 20, the
    // second column starts at 22.
    at += (at == 0 ? first : column.width) + 2;
  }
  return above;
}

void trim_end(std::string& line) {
  while (line.ends_with(' ')) {
    line.pop_back();
  }
}

}  // namespace

std::span<const ListColumn> list_columns() { return kList; }

std::string list_text_name(const Record& record) { return kList.front().text(record); }

// Picks its columns by the record's own parts, so these must agree with the parts given to
// list_text_heading or the cells will not stand under their headings.
std::string list_text_rest(const Record& record) {
  const Parts parts = parts_of(record);
  std::string line;
  for (const ListColumn& column : std::span(kList).subspan(1)) {
    if (!included(column.when, parts)) {
      continue;
    }
    const std::string text = column.text(record);
    line += "  ";
    line += column.right ? right(text, column.width) : left(text, column.width);
  }
  if (!record.visible) {
    // With a mask of 10, an elevation of 4 is below the mask and one of -3 below the horizon. With
    // a mask of zero or less the note is always the horizon.
    line +=
        record.look.elevation < 0 || record.mask <= 0 ? "  below the horizon" : "  below the mask";
  }
  // The last column is padded on the right, which would leave blanks at the line's end when no
  // note follows.
  trim_end(line);
  return line;
}

std::size_t list_text_first_width(std::string_view name) {
  // Counted in terminal columns, not bytes, so that a name with multibyte letters is not given too
  // much room.
  return std::max(kList.front().width, columns(name));
}

std::string list_text_heading(const Parts& parts, std::size_t first) {
  const std::string above = above_line(parts, first);
  std::string heading = row_of(parts, first, true,
                               [](const ListColumn& column) { return std::string(column.label); });
  trim_end(heading);
  return above + "\n" + heading + "\n";
}

// `rest` brings its own two leading blanks, so none are added after the name. `first` must be the
// width the heading was made with.
void append_list_text_row(std::string& out, std::string_view name, std::size_t first,
                          std::string_view rest) {
  out += left(std::string(name), first);
  out += rest;
  out += "\n";
}

std::string format_list_text(const std::vector<Record>& records) {
  // The first record's parts stand for the whole list; an empty list gives the heading alone,
  // without the motor columns.
  const Parts parts = records.empty() ? Parts{} : parts_of(records.front());
  std::size_t first = kList.front().width;
  // The widest name must be known before the heading is written, hence two passes over the
  // records.
  for (const auto& record : records) {
    first = std::max(first, list_text_first_width(list_text_name(record)));
  }
  std::string out = list_text_heading(parts, first);
  for (const auto& record : records) {
    append_list_text_row(out, list_text_name(record), first, list_text_rest(record));
  }
  return out;
}

}  // namespace lookangle::dish
