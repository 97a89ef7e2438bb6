#pragma once

// The field tables: for each kind of record (a look, a track's look, an
// outage, an instant of the Sun at the azimuth, a --list row, the batch's
// frame), each field's JSON key, CSV columns, text label, unit, decimals and
// the condition that includes it, with the code that writes its value.
// JSON objects, CSV headers and rows and the batch's reserved names are all
// made from them; adding a field is adding a row (and its computation).
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/model/record.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/out/piece_writer.h"

namespace lookangle::dish {

// When a field is in a record: always, or with the part of the record an
// option adds.
enum class When {
  always,
  local,
  outages,
  sun_bearing,
  track,
  obstacles,
  horizon,
  offset,
  motor,
  also,
  place,
  batch,
  budget,
  smallest_dish,
  lnb,
  kept
};

constexpr bool included(When when, const Parts& parts) {
  switch (when) {
    case When::always:
      return true;
    case When::local:
      return parts.local;
    case When::outages:
      return parts.outages;
    case When::sun_bearing:
      return parts.sun_bearing;
    case When::track:
      return parts.track;
    case When::obstacles:
      return parts.obstacles;
    case When::horizon:
      return parts.horizon;
    case When::offset:
      return parts.offset;
    case When::motor:
      return parts.motor;
    case When::also:
      return parts.also > 0;
    case When::place:
      return parts.place;
    case When::batch:
      return parts.batch;
    case When::budget:
      return parts.budget;
    case When::smallest_dish:
      return parts.smallest_dish;
    case When::lnb:
      return parts.lnb;
    case When::kept:
      return parts.kept;
  }
  return false;
}

// One field of a record of kind `Row`.
template <typename Row>
struct Field {
  std::string_view json;   // the key in the JSON object; "" where JSON has it in another's
  std::string_view csv;    // the CSV columns, comma-separated ("#": each --also's number); or ""
  std::string_view label;  // the text form's labels, comma-separated; "" where it has none
  std::string_view unit;   // as the text form writes it after the figure ("°", " km"), or ""
  int decimals = -1;       // the text form's decimals; -1 where it gives no one figure
  When when = When::always;
  // Its value in JSON (after the key), and its CSV columns' text (after the
  // separator before them); nullptr where the form has none.
  void (*json_value)(PieceWriter&, const Row&) = nullptr;
  void (*csv_value)(std::string&, const Row&) = nullptr;
  // Its columns' place in the CSV row, where CSV's order is not the table's (JSON's).
  int csv_place = 0;
};

// A table of fields in JSON's order, and its CSV order.
template <typename Row>
struct Table {
  std::span<const Field<Row>> fields;
  std::span<const std::size_t> csv_order;
};

// The fields' indices by csv_place, ties in the table's order.
template <typename Row, std::size_t N>
constexpr std::array<std::size_t, N> csv_order_of(const std::array<Field<Row>, N>& fields) {
  std::array<std::size_t, N> order{};
  for (std::size_t i = 0; i < N; ++i) {
    order.at(i) = i;
  }
  for (std::size_t i = 1; i < N; ++i) {  // insertion: stable
    for (std::size_t j = i;
         j > 0 && fields.at(order.at(j - 1)).csv_place > fields.at(order.at(j)).csv_place; --j) {
      std::swap(order.at(j - 1), order.at(j));
    }
  }
  return order;
}

// The rows of the records' kinds. A track's look, an outage and an instant
// of the Sun each with the record they belong to (its site and zone).
struct TrackRow {
  const Record& record;
  const sky::TrackPoint& point;
};
struct OutageRow {
  const Record& record;
  const sky::Outage& outage;
};
struct BearingRow {
  const Record& record;
  const SunBearing& bearing;
};

const Table<Record>& look_fields();
const Table<TrackRow>& track_fields();
const Table<OutageRow>& outage_fields();
const Table<BearingRow>& bearing_fields();

// A --list row (text): its column's heading, the word above it (or ""),
// starting that far into the column, the column's width (the first's at
// least: it grows to its widest) and its heading's, alignment, and its text.
struct ListColumn {
  std::string_view label;
  std::string_view above;
  std::size_t above_at;
  std::size_t width;
  std::size_t heading_width;
  bool right;
  When when;
  std::string (*text)(const Record&);
};
std::span<const ListColumn> list_columns();

// The batch's frame: the fields it adds around each record, before it (the
// line's number) and in place of it (a bad line's error), each with its
// JSON key, CSV column and text label.
struct FrameField {
  std::string_view json;
  std::string_view csv;
  std::string_view label;
};
inline constexpr FrameField kBatchLine{"line", "line", "Line"};
inline constexpr FrameField kBatchError{"error", "error", "Error"};
inline constexpr std::array<FrameField, 2> kBatchFrame{kBatchLine, kBatchError};

// The JSON object of `row`: "{" and its included fields, "}".
template <typename Row>
void put_json_object(PieceWriter& out, const Table<Row>& table, const Row& row,
                     const Parts& parts) {
  char before = '{';
  for (const Field<Row>& field : table.fields) {
    if (field.json.empty() || !included(field.when, parts)) {
      continue;
    }
    out.text(before);
    out.text('"');
    out.text(field.json);
    out.text("\":");
    field.json_value(out, row);
    before = ',';
  }
  out.text('}');
}

// The CSV row of `row`, with its "\n".
template <typename Row>
void append_csv_row(std::string& out, const Table<Row>& table, const Row& row, const Parts& parts) {
  bool first = true;
  for (const std::size_t i : table.csv_order) {
    const Field<Row>& field = table.fields[i];
    if (field.csv.empty() || !included(field.when, parts)) {
      continue;
    }
    if (!first) {
      out += ',';
    }
    field.csv_value(out, row);
    first = false;
  }
  out += '\n';
}

// The names of a comma-separated list, each "#" in them `copy`.
void append_names(std::vector<std::string>& names, std::string_view list, std::size_t copy);

// The CSV columns' names of one field ("#" each --also's number in turn).
template <typename Row>
void append_columns(std::vector<std::string>& names, const Field<Row>& field, const Parts& parts) {
  const std::size_t copies = field.csv.find('#') == std::string_view::npos ? 1 : parts.also;
  for (std::size_t copy = 1; copy <= copies; ++copy) {
    append_names(names, field.csv, copy);
  }
}

// The CSV columns of the table's included fields, in order.
template <typename Row>
std::vector<std::string> csv_columns(const Table<Row>& table, const Parts& parts) {
  std::vector<std::string> names;
  for (const std::size_t i : table.csv_order) {
    const Field<Row>& field = table.fields[i];
    if (!field.csv.empty() && included(field.when, parts)) {
      append_columns(names, field, parts);
    }
  }
  return names;
}

// Every name of the table's included fields: JSON keys, CSV columns, labels.
template <typename Row>
void add_names(std::vector<std::string>& names, const Table<Row>& table, const Parts& parts) {
  for (const Field<Row>& field : table.fields) {
    if (!included(field.when, parts)) {
      continue;
    }
    if (!field.json.empty()) {
      names.emplace_back(field.json);
    }
    append_names(names, field.label, 0);
  }
  const std::vector<std::string> columns = csv_columns(table, parts);
  names.insert(names.end(), columns.begin(), columns.end());
}

}  // namespace lookangle::dish
