#pragma once

// What the records of a run look like: the format, and the parts of a
// record the run's options add. The formats and the batch's reserved names
// all follow from it and the field tables (out/fields.h).
#include <cstddef>
#include <string>
#include <vector>

#include "dishpoint/model/record.h"

namespace lookangle::dish {

enum class Format { text, json, csv };

// The parts of a record that options add: of a run (its options), or of one
// record (what it has). A record's fields are included by them (When).
struct Parts {
  bool outages = false;        // --sun-outage: the year's outages (CSV: one row an outage)
  bool sun_bearing = false;    // --sun-bearing: the Sun at the azimuth (CSV: one row an instant)
  bool track = false;          // --track: the track's looks (CSV: one row a look)
  bool obstacles = false;      // --obstacle
  bool horizon = false;        // --horizon
  bool offset = false;         // --offset: an offset reflector's face
  bool motor = false;          // --motor: a polar mount
  std::size_t also = 0;        // --also: the further satellites
  bool local = false;          // --local: the local time's offset
  bool budget = false;         // --eirp: the link budget
  bool smallest_dish = false;  // --eirp without --dish: the smallest dish
  bool lnb = false;            // --lnb: the LNB's tuning
  bool place = false;          // a site named by a place: its name and GeoNames id
  bool batch = false;          // --batch: a track's and an outage's rows name their satellite
  bool kept = false;  // elements that give way to the slot in the run: where the look's position is
};

struct Layout {
  Format format = Format::text;
  Parts parts;
};

// The parts a record has (as JSON writes them).
Parts parts_of(const Record& record);

// The kinds of record, each with its field table. A CSV row is a look, or
// with --sun-outage an outage, with --track a look of the track, with
// --sun-bearing an instant of the Sun at the azimuth (one at a time).
enum class RowKind { look, track, outage, sun_bearing };
RowKind csv_rows(const Parts& parts);

// The CSV header line of the layout (with its "\n"); empty for text and JSON.
std::string header(const Layout& layout);

// The record in the layout's format: its text, its JSON object's line, or
// its CSV rows.
std::string formatted(const Record& record, const Layout& layout);

// The names of the output's own fields, which a batch's carried column may
// not take, whatever the format: the batch frame's, and every JSON key, CSV
// column and text label of the fields the layout's parts include.
std::vector<std::string> output_names(const Layout& layout);

}  // namespace lookangle::dish
