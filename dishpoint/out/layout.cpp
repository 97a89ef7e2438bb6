/*
 * Turns a layout, which is a format and a set of parts, into a header line, a record's text and
 * the names the output keeps for itself. For CSV, csv_rows picks one kind of row from the parts,
 * and the header and the rows both take their columns from that kind's field table. The two line
 * up only when header and formatted are given the same parts. Text and JSON go to their own
 * formatters, which are not passed the layout's parts.
 */
#include "dishpoint/out/layout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/out/fields.h"
#include "dishpoint/out/formats.h"

namespace lookangle::dish {

// Splits `list` at its commas and puts `copy` in place of the first '#' of each name: "a#,b" with
// copy 2 adds "a2" and "b". An empty list adds nothing, and a trailing comma adds no empty name.
void append_names(std::vector<std::string>& names, std::string_view list, std::size_t copy) {
  for (std::size_t at = 0; at < list.size();) {
    // With no further comma, find gives npos, which min brings down to the list's end; end + 1
    // then stops the loop.
    const std::size_t end = std::min(list.find(',', at), list.size());
    std::string name(list.substr(at, end - at));
    if (const std::size_t hash = name.find('#'); hash != std::string::npos) {
      name.replace(hash, 1, std::to_string(copy));
    }
    names.push_back(std::move(name));
    at = end + 1;
  }
}

Parts parts_of(const Record& record) {
  // `batch` is not set here and stays false. The smallest dish needs a budget whose settings name
  // no dish, and the budget is tested first because the second test dereferences it.
  return {.outages = record.outages.has_value(),
          .sun_bearing = record.sun_bearing.has_value(),
          .track = record.track.has_value(),
          .obstacles = !record.obstacles.empty(),
          .horizon = record.horizon.has_value(),
          .offset = record.offset.has_value(),
          .motor = record.motor.has_value(),
          .also = record.also.size(),
          .local = record.local != nullptr,
          .budget = record.budget.has_value(),
          .smallest_dish = record.budget && !record.budget->settings->dish_m,
          .lnb = record.lnb != nullptr,
          .place = record.place.has_value(),
          .kept = record.station_keeping.has_value()};
}

// Outages win over a track, and a track over Sun bearings, when the parts hold more than one.
RowKind csv_rows(const Parts& parts) {
  if (parts.outages) {
    return RowKind::outage;
  }
  if (parts.track) {
    return RowKind::track;
  }
  return parts.sun_bearing ? RowKind::sun_bearing : RowKind::look;
}

namespace {

template <typename Row>
std::string header_line(const Table<Row>& table, const Parts& parts) {
  std::string line;
  for (const std::string& name : csv_columns(table, parts)) {
    line += line.empty() ? "" : ",";
    line += name;
  }
  return line + "\n";
}

// The CSV rows of the items of a record, each with its record.
template <typename Row, typename Items, typename Make>
std::string csv_of(const Table<Row>& table, const Items& items, const Parts& parts, Make make) {
  std::string out;
  for (const auto& item : items) {
    append_csv_row(out, table, make(item), parts);
  }
  return out;
}

std::string format_csv(const Record& record, const Parts& parts) {
  switch (csv_rows(parts)) {
    case RowKind::outage:
      // Where the layout has outages but this record has none, it gives no rows: a look's row
      // would not fit the outage header.
      if (!record.outages) {
        return {};
      }
      return csv_of(outage_fields(), record.outages->outages, parts,
                    [&record](const sky::Outage& outage) {
                      return OutageRow{record, outage};
                    });
    case RowKind::track:
      if (!record.track) {
        return {};
      }
      return csv_of(track_fields(), record.track->points, parts,
                    [&record](const sky::TrackPoint& point) {
                      return TrackRow{record, point};
                    });
    case RowKind::sun_bearing:
      if (!record.sun_bearing) {
        return {};
      }
      return csv_of(bearing_fields(), *record.sun_bearing, parts,
                    [&record](const SunBearing& bearing) {
                      return BearingRow{record, bearing};
                    });
    case RowKind::look:
      break;
  }
  std::string out;
  append_csv_row(out, look_fields(), record, parts);
  return out;
}

}  // namespace

std::string header(const Layout& layout) {
  if (layout.format != Format::csv) {
    return {};
  }
  switch (csv_rows(layout.parts)) {
    case RowKind::outage:
      return header_line(outage_fields(), layout.parts);
    case RowKind::track:
      return header_line(track_fields(), layout.parts);
    case RowKind::sun_bearing:
      return header_line(bearing_fields(), layout.parts);
    case RowKind::look:
      break;
  }
  return header_line(look_fields(), layout.parts);
}

std::string formatted(const Record& record, const Layout& layout) {
  switch (layout.format) {
    case Format::text:
      return format_text(record);
    case Format::json:
      return format_json(record);
    case Format::csv:
      return format_csv(record, layout.parts);
  }
  return {};
}

std::vector<std::string> output_names(const Layout& layout) {
  std::vector<std::string> names;
  // The names of all three formats go in whatever layout.format is, and repeats are not removed
  // here.
  for (const FrameField& field : kBatchFrame) {
    names.emplace_back(field.json);
    names.emplace_back(field.csv);
    names.emplace_back(field.label);
  }
  const Parts& parts = layout.parts;
  add_names(names, look_fields(), parts);
  if (parts.track) {
    add_names(names, track_fields(), parts);
  }
  if (parts.outages) {
    add_names(names, outage_fields(), parts);
  }
  if (parts.sun_bearing) {
    add_names(names, bearing_fields(), parts);
  }
  return names;
}

}  // namespace lookangle::dish
