#pragma once

// The field tables: for each kind of record (a look, a track's look, an
// outage, an instant of the Sun at the azimuth, a --list row, the batch's
// frame), each field's JSON key, CSV columns, text label, unit, decimals and
// the condition that includes it, with the code that writes its value.
// JSON objects, CSV headers and rows and the batch's reserved names are all
// made from them; adding a field is adding a row (and its computation).
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/short_text.h"
#include "dishpoint/model/record.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/out/piece_writer.h"

namespace lookangle::dish {

// When a field is in a record: always, or with the part of the record an
// option adds.
enum class When : std::uint8_t {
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

// The parts' whens as a set: bit w for When w. A record's fields are many
// and most not in it, so its writers take the fields of these whens from
// the table's sets (for_each_included) rather than ask included() of each.
constexpr std::uint32_t included_set(const Parts& parts) {
  std::uint32_t set = 0;
  for (unsigned w = 0; w <= static_cast<unsigned>(When::kept); ++w) {
    if (included(static_cast<When>(w), parts)) {
      set |= 1U << w;
    }
  }
  return set;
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

// A name of a kept table: where it starts in the table's text, and its size.
struct NamePlace {
  std::uint16_t at = 0;
  std::uint16_t size = 0;
};

// A field as a table keeps it to run: its names as places in one text, and
// its writers apart. The tables are written as arrays of Field, but kept
// so: a program built position-independent relocates every word of a
// table that holds pointers at each start, and a field's four names would
// be eight such words.
struct FieldNames {
  NamePlace json;
  NamePlace json_key;  // the key as JSON writes it, quoted, with its ':'
  NamePlace csv;
  NamePlace label;
  NamePlace unit;
  std::int8_t decimals = -1;
  When when = When::always;
};
template <typename Row>
struct FieldWriters {
  void (*json_value)(PieceWriter&, const Row&) = nullptr;
  void (*csv_value)(std::string&, const Row&) = nullptr;
};

inline constexpr std::size_t kWhens = static_cast<std::size_t>(When::kept) + 1;
static_assert(kWhens <= 32, "a set of whens is 32 bits (included_set)");
// The words of a set of a table's fields: bit i of word i / 64 for field i.
constexpr std::size_t mask_words(std::size_t fields) { return (fields + 63) / 64; }

// A table of fields in JSON's order, and its CSV order.
template <typename Row>
struct Table {
  std::string_view text;  // every name of the fields, one after another
  std::span<const FieldNames> names;
  std::span<const FieldWriters<Row>> writers;
  std::span<const std::size_t> csv_order;
  // For each When in turn, mask_words(size()) words: the fields it
  // includes that JSON writes, by their place in the table; and those that
  // CSV writes, by their place in csv_order.
  std::span<const std::uint64_t> json_by_when;
  std::span<const std::uint64_t> csv_by_when;

  [[nodiscard]] std::size_t size() const { return names.size(); }
  [[nodiscard]] std::string_view name(NamePlace place) const {
    return {text.data() + place.at, place.size};
  }
  // The field at `i`, as it was written (its csv_place aside).
  [[nodiscard]] Field<Row> field(std::size_t i) const {
    const FieldNames& kept = names[i];
    return {.json = name(kept.json),
            .csv = name(kept.csv),
            .label = name(kept.label),
            .unit = name(kept.unit),
            .decimals = kept.decimals,
            .when = kept.when,
            .json_value = writers[i].json_value,
            .csv_value = writers[i].csv_value};
  }
};

// Calls each(place) for every place, ascending, that one of the whens of
// `set` includes in `by_when` (a table's json_by_when or csv_by_when).
template <typename Each>
void for_each_included(std::span<const std::uint64_t> by_when, std::size_t fields,
                       std::uint32_t set, const Each& each) {
  const std::size_t words = mask_words(fields);
  for (std::size_t word = 0; word < words; ++word) {
    std::uint64_t bits = 0;
    for (std::uint32_t whens = set; whens != 0; whens &= whens - 1) {
      bits |= by_when[static_cast<std::size_t>(std::countr_zero(whens)) * words + word];
    }
    while (bits != 0) {
      each(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      bits &= bits - 1;
    }
  }
}

// The bytes of every name of `fields`, and of each JSON key as written.
template <typename Row, std::size_t N>
constexpr std::size_t text_size(const std::array<Field<Row>, N>& fields) {
  std::size_t size = 0;
  for (const Field<Row>& field : fields) {
    size += 2 * field.json.size() + 3 + field.csv.size() + field.label.size() + field.unit.size();
  }
  return size;
}

// The names, the CSV order and the sets by When of `fields`, as a table
// keeps them; `Text` is text_size(fields). They hold no pointer, so they
// are read-only data that needs no relocating; the writers are kept apart
// (writers_of). The text runs PieceWriter::kPadded bytes past its last
// name, so that every name can be copied as a whole padded piece.
template <std::size_t N, std::size_t Text>
struct KeptNames {
  std::array<char, Text + PieceWriter::kPadded> text{};
  std::array<FieldNames, N> names{};
  std::array<std::size_t, N> csv_order{};
  std::array<std::uint64_t, kWhens * mask_words(N)> json_by_when{};
  std::array<std::uint64_t, kWhens * mask_words(N)> csv_by_when{};
};

template <std::size_t Text, typename Row, std::size_t N>
constexpr KeptNames<N, Text> kept_names(const std::array<Field<Row>, N>& fields) {
  static_assert(Text <= 0xFFFF, "a table's names fit the places' 16 bits");
  KeptNames<N, Text> kept;
  std::size_t at = 0;
  const auto place = [&](std::string_view name) {
    const NamePlace placed{static_cast<std::uint16_t>(at), static_cast<std::uint16_t>(name.size())};
    for (const char c : name) {
      kept.text.at(at++) = c;
    }
    return placed;
  };
  const auto key = [&](std::string_view name) {
    const NamePlace placed{static_cast<std::uint16_t>(at),
                           static_cast<std::uint16_t>(name.size() + 3)};
    kept.text.at(at++) = '"';
    place(name);
    kept.text.at(at++) = '"';
    kept.text.at(at++) = ':';
    return placed;
  };
  constexpr std::size_t kWords = mask_words(N);
  const auto mark = [](auto& by_when, When when, std::size_t bit) {
    by_when.at(static_cast<std::size_t>(when) * kWords + bit / 64) |= std::uint64_t{1}
                                                                      << (bit % 64);
  };
  for (std::size_t i = 0; i < N; ++i) {
    const Field<Row>& field = fields.at(i);
    kept.names.at(i) = {place(field.json), key(field.json),
                        place(field.csv),  place(field.label),
                        place(field.unit), static_cast<std::int8_t>(field.decimals),
                        field.when};
    if (!field.json.empty()) {
      mark(kept.json_by_when, field.when, i);
    }
  }
  kept.csv_order = csv_order_of(fields);
  for (std::size_t j = 0; j < N; ++j) {
    const Field<Row>& field = fields.at(kept.csv_order.at(j));
    if (!field.csv.empty()) {
      mark(kept.csv_by_when, field.when, j);
    }
  }
  return kept;
}

template <typename Row, std::size_t N>
constexpr std::array<FieldWriters<Row>, N> writers_of(const std::array<Field<Row>, N>& fields) {
  std::array<FieldWriters<Row>, N> writers{};
  for (std::size_t i = 0; i < N; ++i) {
    writers.at(i) = {fields.at(i).json_value, fields.at(i).csv_value};
  }
  return writers;
}

// The table of kept names and writers.
template <typename Row, std::size_t N, std::size_t Text>
constexpr Table<Row> table_of(const KeptNames<N, Text>& kept,
                              const std::array<FieldWriters<Row>, N>& writers) {
  return {{kept.text.data(), Text}, kept.names,        writers,
          kept.csv_order,           kept.json_by_when, kept.csv_by_when};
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

// Each made at the call from the kept arrays, so that no table of spans
// waits in relocated data.
Table<Record> look_fields();
Table<TrackRow> track_fields();
Table<OutageRow> outage_fields();
Table<BearingRow> bearing_fields();

// A --list row (text): its column's heading, the word above it (or ""),
// starting that far into the column, the column's width (the first's at
// least: it grows to its widest) and its heading's, alignment, and its text.
struct ListColumn {
  ShortText<15> label;
  ShortText<15> above;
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
  for_each_included(table.json_by_when, table.size(), included_set(parts), [&](std::size_t i) {
    out.text(before);
    out.padded(table.name(table.names[i].json_key));
    table.writers[i].json_value(out, row);
    before = ',';
  });
  out.text('}');
}

// The CSV row of `row`, with its "\n".
template <typename Row>
void append_csv_row(std::string& out, const Table<Row>& table, const Row& row, const Parts& parts) {
  bool first = true;
  for_each_included(table.csv_by_when, table.size(), included_set(parts), [&](std::size_t j) {
    if (!first) {
      out += ',';
    }
    table.writers[table.csv_order[j]].csv_value(out, row);
    first = false;
  });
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
    const Field<Row> field = table.field(i);
    if (!field.csv.empty() && included(field.when, parts)) {
      append_columns(names, field, parts);
    }
  }
  return names;
}

// Every name of the table's included fields: JSON keys, CSV columns, labels.
template <typename Row>
void add_names(std::vector<std::string>& names, const Table<Row>& table, const Parts& parts) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Field<Row> field = table.field(i);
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
