// The field tables of the rows a record has: a track's looks, the year's
// Sun outages and the instants of the Sun at the azimuth. In JSON each row
// is an object in the look's array; in CSV each is a row of its own, after
// the site's columns.
#include <array>
#include <cstddef>
#include <string>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"
#include "dishpoint/out/figures.h"
#include "sky/track.h"

namespace lookangle::dish {

namespace {

using Writer = PieceWriter;

// The satellite's and the site's columns: "satellite,latitude,longitude,height_m".
template <typename Row>
void csv_site(std::string& out, const Row& row) {
  // One writer fills the four columns that kSite names in a single string, so the values and their
  // order here must match that string: the satellite first, then three values each behind its own
  // comma. A column added in one place alone would shift those after it.
  const Record& record = row.record;
  append_number(out, record.satellite);
  for (const double value : {record.site.latitude, record.site.longitude, record.site.height_m}) {
    out += ',';
    append_number(out, value);
  }
}

// Each row names only the members it has; GCC 12 warns of the others, left
// to their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
template <typename Row>
constexpr Field<Row> kSite{
    .csv = "satellite,latitude,longitude,height_m", .csv_value = csv_site<Row>, .csv_place = -1};

// In a batch, the satellite's name from its elements (empty for a
// longitude), after the site's columns: which satellite each row is of.
template <typename Row>
constexpr Field<Row> kSatelliteName{.csv = "satellite_name",
                                    .when = When::batch,
                                    .csv_value =
                                        [](std::string& out, const Row& row) {
                                          if (row.record.orbit) {
                                            // The name is free text from the elements, so it goes
                                            // through csv_field; the times and positions of this
                                            // table are appended as they are.
                                            out += csv_field(row.record.orbit->name);
                                          }
                                        },
                                    .csv_place = -1};

// An instant to the second, quoted in JSON.
void json_second(Writer& w, sky::Instant t) {
  // The quotes are written by hand and nothing is escaped, which relies on second_text giving no
  // quote or backslash.
  w.text('"');
  w.text(second_text(t));
  w.text('"');
}

// With --local: the local time's offset at `t`, last in CSV.
template <typename Row, sky::Instant (*At)(const Row&)>
constexpr Field<Row> kOffset{
    .json = "utc_offset",
    .csv = "utc_offset",
    .when = When::local,
    .json_value =
        [](Writer& w, const Row& row) {
          w.text('"');
          // The offset is asked for at the row's own instant and not once for the record, because
          // it can change within a table: a track that runs over a clock change may show +01:00 on
          // one row and +02:00 on a later one.
          w.text(offset_text(row.record, At(row)));
          w.text('"');
        },
    .csv_value = [](std::string& out, const Row& row) { out += offset_text(row.record, At(row)); },
    .csv_place = 100};

// kOffset takes a function as a template argument, and the row types keep their instants under
// different names; these three functions bridge that.
sky::Instant point_time(const TrackRow& row) { return row.point.time; }
// An outage has three times but one offset, taken at the peak. If the clocks change between start
// and end, the offset shown is still the peak's.
sky::Instant outage_peak(const OutageRow& row) { return row.outage.peak; }
sky::Instant bearing_time(const BearingRow& row) { return row.bearing.when; }

// A row without a .json key is for CSV only: the site, the satellite's name and the offset from
// the mean. kOffset stands next to the time, but its csv_place of 100 puts its column last. The
// writers are lambdas without captures, so they convert to plain function pointers and the table
// can be constexpr.
constexpr auto kTrack =
    std::to_array<Field<TrackRow>>({
        kSite<TrackRow>,
        kSatelliteName<TrackRow>,
        {.json = "time",
         .csv = "time",
         .json_value = [](Writer& w, const TrackRow& row) { json_second(w, row.point.time); },
         .csv_value = [](std::string& out,
                         const TrackRow& row) { out += second_text(row.point.time); }},
        kOffset<TrackRow, point_time>,
        {.json = "elevation",
         .csv = "elevation",
         .unit = "\u00B0",
         .decimals = 2,
         .json_value = [](Writer& w, const TrackRow& row) { w.number(row.point.elevation); },
         .csv_value = [](std::string& out,
                         const TrackRow& row) { append_number(out, row.point.elevation); }},
        {.json = "azimuth",
         .csv = "azimuth",
         .unit = "\u00B0",
         .decimals = 2,
         .json_value = [](Writer& w, const TrackRow& row) { w.optional(azimuth_of(row.point)); },
         .csv_value = [](std::string& out,
                         const TrackRow& row) { append_optional(out, azimuth_of(row.point), ""); }},
        {.json = "skew",
         .csv = "skew",
         .unit = "\u00B0",
         .decimals = 2,
         .json_value = [](Writer& w, const TrackRow& row) { w.optional(skew_of(row.point)); },
         .csv_value = [](std::string& out,
                         const TrackRow& row) { append_optional(out, skew_of(row.point), ""); }},
        {.json = "range_km",
         .csv = "range_km",
         .unit = " km",
         .decimals = 1,
         .json_value = [](Writer& w, const TrackRow& row) { w.number(row.point.range_km); },
         .csv_value = [](std::string& out,
                         const TrackRow& row) { append_number(out, row.point.range_km); }},
        {.csv = "offset",
         .unit = "\u00B0",
         .decimals = 2,
         .csv_value =
             [](std::string& out, const TrackRow& row) {
               // Measured against the summary of the whole track, so changing the track's span can
               // change this figure for an instant that has not moved. The track is read without a
               // test: a TrackRow must belong to a record that has one.
               append_number(out, sky::offset_from_mean(row.point, row.record.track->summary));
             }},
        {.json = "position",
         .csv = "position",
         .json_value =
             [](Writer& w, const TrackRow& row) {
               w.text('"');
               // position_name takes a span of time. A track's look is a single instant, so the
               // same time is given as both ends; the CSV writer below makes the same call, so the
               // two formats agree.
               w.text(position_name(row.record, row.point.time, row.point.time));
               w.text('"');
             },
         .csv_value =
             [](std::string& out, const TrackRow& row) {
               out += position_name(row.record, row.point.time, row.point.time);
             }},
    });

// The beamwidth and the outage angle belong to the record and not to one outage, so they repeat on
// each CSV row beside the site's columns and are left out of the JSON objects.
constexpr auto kOutage = std::to_array<Field<OutageRow>>({
    kSite<OutageRow>,
    kSatelliteName<OutageRow>,
    {.csv = "beamwidth",
     .csv_value =
         [](std::string& out, const OutageRow& row) {
           // Without a beam the cell holds 0 and is not left empty, unlike the optional figures of
           // a track such as the skew. A reader of the CSV has to take 0 as no beamwidth given.
           append_number(out, row.record.beam ? row.record.beam->beamwidth : 0);
         },
     .csv_place = -1},
    {.csv = "outage_angle",
     .csv_value =
         [](std::string& out, const OutageRow& row) {
           // The same rule as for the beamwidth: 0 where the record has no outages to take the
           // angle from.
           append_number(out, row.record.outages ? row.record.outages->outage_angle : 0);
         },
     .csv_place = -1},
    {.json = "start",
     .csv = "start",
     .json_value = [](Writer& w, const OutageRow& row) { json_second(w, row.outage.start); },
     .csv_value = [](std::string& out,
                     const OutageRow& row) { out += second_text(row.outage.start); }},
    {.json = "peak",
     .csv = "peak",
     .json_value = [](Writer& w, const OutageRow& row) { json_second(w, row.outage.peak); },
     .csv_value = [](std::string& out,
                     const OutageRow& row) { out += second_text(row.outage.peak); }},
    {.json = "end",
     .csv = "end",
     .json_value = [](Writer& w, const OutageRow& row) { json_second(w, row.outage.end); },
     .csv_value = [](std::string& out,
                     const OutageRow& row) { out += second_text(row.outage.end); }},
    kOffset<OutageRow, outage_peak>,
    {.json = "duration_s",
     .csv = "duration_s",
     .json_value = [](Writer& w, const OutageRow& row) { w.number(duration_s(row.outage)); },
     .csv_value = [](std::string& out,
                     const OutageRow& row) { append_number(out, duration_s(row.outage)); }},
    {.json = "least_separation",
     .csv = "least_separation",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const OutageRow& row) { w.number(row.outage.least_separation); },
     .csv_value = [](std::string& out,
                     const OutageRow& row) { append_number(out, row.outage.least_separation); }},
    {.json = "position",
     .csv = "position",
     .json_value =
         [](Writer& w, const OutageRow& row) {
           w.text('"');
           // Here the span is real, from the outage's start to its end, where a track's look
           // passes one instant twice.
           w.text(position_name(row.record, row.outage.start, row.outage.end));
           w.text('"');
         },
     .csv_value =
         [](std::string& out, const OutageRow& row) {
           out += position_name(row.record, row.outage.start, row.outage.end);
         }},
});

// The azimuth is that of the record's look, the same on each row, so it stands with the site's
// columns in CSV and has no JSON key. What varies from row to row is the instant and the Sun's
// elevation.
constexpr auto kBearing = std::to_array<Field<BearingRow>>({
    kSite<BearingRow>,
    {.csv = "azimuth",
     .csv_value = [](std::string& out,
                     const BearingRow& row) { append_number(out, row.record.look.azimuth); },
     .csv_place = -1},
    {.json = "time",
     .csv = "time",
     .json_value = [](Writer& w, const BearingRow& row) { json_second(w, row.bearing.when); },
     .csv_value = [](std::string& out,
                     const BearingRow& row) { out += second_text(row.bearing.when); }},
    kOffset<BearingRow, bearing_time>,
    {.json = "sun_elevation",
     .csv = "sun_elevation",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const BearingRow& row) { w.number(row.bearing.sun_elevation); },
     .csv_value = [](std::string& out,
                     const BearingRow& row) { append_number(out, row.bearing.sun_elevation); }},
});

#pragma GCC diagnostic pop

}  // namespace

// The static arrays last as long as the program, so a Table may go on referring to them after the
// return.
Table<TrackRow> track_fields() {
  // The length of the names' text is a template argument, so it must be known at compile time.
  // That is why the field tables are constexpr; a member computed at run time would stop this from
  // compiling.
  static constexpr auto kNames = kept_names<text_size(kTrack)>(kTrack);
  // The writers are taken from the same table as the names, so the two arrays stay in step when a
  // row is added or moved.
  static constexpr auto kWriters = writers_of(kTrack);
  return table_of(kNames, kWriters);
}

// The same steps over kOutage. A new row goes into the table alone, as both arrays are sized from
// it.
Table<OutageRow> outage_fields() {
  static constexpr auto kNames = kept_names<text_size(kOutage)>(kOutage);
  static constexpr auto kWriters = writers_of(kOutage);
  return table_of(kNames, kWriters);
}

// Pass the same table to all three helpers: names from one table and writers from another would
// put values under the wrong headings.
Table<BearingRow> bearing_fields() {
  static constexpr auto kNames = kept_names<text_size(kBearing)>(kBearing);
  static constexpr auto kWriters = writers_of(kBearing);
  return table_of(kNames, kWriters);
}

}  // namespace lookangle::dish
