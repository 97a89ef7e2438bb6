// The field table of a look's record, and the code that writes each value
// in JSON and in CSV.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/receiver_fields.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

using Writer = PieceWriter;

// The satellite's own figures from its elements, in its JSON object.
void json_orbit(std::string& out, const Record& record) {
  // Each key starts with its own comma, because json_satellite has already written the longitude
  // and left the object open. Without elements nothing is added at all: the keys are absent, not
  // null.
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    // An empty cospar becomes a bare null here, while the CSV column has an empty field for it.
    // The two string texts go through json_string, which does the quoting, so no quotes are put
    // around them.
    out += ",\"name\":" + json_string(orbit.name) + ",\"norad\":" + std::to_string(orbit.norad) +
           ",\"cospar\":" + (orbit.cospar.empty() ? "null" : json_string(orbit.cospar)) +
           R"(,"epoch":")" + sky::format_time(orbit.epoch) + R"(","age_days":)";
    append_json_number(out, orbit.age_days);
    out += ",\"latitude\":";
    append_json_number(out, orbit.latitude);
    out += ",\"radius_km\":";
    append_json_number(out, orbit.radius_km);
    out += ",\"inclination\":";
    append_json_number(out, orbit.inclination);
    out += ",\"drift\":";
    append_json_number(out, orbit.drift);
    out += R"(,"class":")" + std::string(class_name(orbit.klass)) + "\"";
    out += R"(,"elements_source":)";
    out += orbit.from_cache ? R"("cache")" : R"("file")";
    // The fetch time belongs to cached elements alone: for elements from a file the key is left
    // out, and for cached ones whose fetch time is not held it is there as null. A reader can thus
    // tell "does not apply" from "not known".
    if (orbit.from_cache) {
      out += R"(,"elements_fetched":)";
      if (orbit.fetched) {
        out += '"';
        out += sky::format_time(sky::Instant{*orbit.fetched});
        out += '"';
      } else {
        out += "null";
      }
    }
  }
}

// Mixes the two ways of writing: short pieces go into the writer's buffer, the orbit straight into
// the string behind it.
void json_satellite(Writer& w, const Record& record) {
  w.text(R"({"longitude":)");
  w.number(record.satellite);
  if (record.orbit) {
    // w.string() flushes the buffered longitude before it hands out the string, so what json_orbit
    // appends lands after it. The reference must not be kept for use after a later w.text, whose
    // bytes would still sit in the buffer and come out behind whatever was appended directly.
    json_orbit(w.string(), record);
  }
  w.text('}');
}

// The satellite's columns from its elements, empty without them.
void csv_orbit(std::string& out, const Record& record) {
  // Writes the ten columns that the csv text of its row in kLookOwn names, in that order. A column
  // added there needs a value here and one more comma in the branch without elements.
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    out += csv_field(orbit.name);
    out += ',';
    out += std::to_string(orbit.norad);
    out += ',';
    out += csv_field(orbit.cospar);
    out += ',';
    out += sky::format_time(orbit.epoch);
    out += ',';
    // The order follows the header: age, latitude, radius, inclination, drift. Every value is
    // followed by its comma, so the class after the loop needs none before it. A figure that is
    // not finite leaves its cell empty, but the comma still comes and the later columns stay in
    // place.
    for (const double value :
         {orbit.age_days, orbit.latitude, orbit.radius_km, orbit.inclination, orbit.drift}) {
      append_number(out, value);
      out += ',';
    }
    out += class_name(orbit.klass);
  } else {
    // Ten empty cells take nine commas; the comma towards the next field is not written here.
    out += ",,,,,,,,,";
  }
}

// Stays within the writer's buffer throughout, so no flush is needed. A coordinate that is not
// finite would come out as null.
void json_observer(Writer& w, const Record& record) {
  w.text(R"({"latitude":)");
  w.number(record.site.latitude);
  w.text(",\"longitude\":");
  w.number(record.site.longitude);
  w.text(",\"height_m\":");
  w.number(record.site.height_m);
  w.text('}');
}

// The site's columns of every CSV form: "latitude,longitude,height_m".
void csv_site(std::string& out, const Record& record) {
  // The commas are written whatever append_number does, so a figure that is not finite costs its
  // own cell only and the row keeps its three columns.
  append_number(out, record.site.latitude);
  out += ',';
  append_number(out, record.site.longitude);
  out += ',';
  append_number(out, record.site.height_m);
}

// The place the site was named by: GeoNames' name, country, first-level
// division and id; null for a site by coordinates.
void json_place(Writer& w, const Record& record) {
  // The whole object is replaced by null, so a reader tests one value and not each key.
  if (!record.place) {
    w.text("null");
    return;
  }
  const places::Place& place = *record.place;
  std::string& out = w.string();
  // Name, country and admin1 pass through json_string, and the two integers are bare numbers. Both
  // arms of the admin1 choice are made std::string so that they share a type; an empty division
  // gives null, not "".
  out += "{\"name\":" + json_string(place.name) + ",\"country\":" + json_string(place.country) +
         ",\"admin1\":" + (place.admin1.empty() ? std::string("null") : json_string(place.admin1)) +
         ",\"population\":" + std::to_string(place.population) +
         ",\"geonames_id\":" + std::to_string(place.geonames_id) + R"(,"source":"GeoNames"})";
}

// "place_name,place_country,place_geonames_id", empty for a site by coordinates.
void csv_place(std::string& out, const Record& record) {
  if (!record.place) {
    // Two commas make the three empty cells of name, country and id.
    out += ",,";
    return;
  }
  out += csv_field(record.place->name) + ',' + record.place->country + ',' +
         std::to_string(record.place->geonames_id);
}

void json_arc(Writer& w, const Record& record) {
  // The flag is written together with the closing brace, so each of its two branches must end the
  // object. Without an arc the value is a plain null.
  if (record.arc) {
    w.text("{\"west\":");
    w.number(record.arc->west);
    w.text(",\"east\":");
    w.number(record.arc->east);
    if (record.arc->whole) {
      w.text(",\"whole\":true}");
    } else {
      w.text(",\"whole\":false}");
    }
  } else {
    w.text("null");
  }
}

void csv_arc(std::string& out, const Record& record) {
  if (record.arc) {
    append_number(out, record.arc->west);
    out += ',';
    append_number(out, record.arc->east);
    out += record.arc->whole ? ",true" : ",false";
  } else {
    // Three empty cells for west, east and whole, so that the column count is the same with and
    // without an arc.
    out += ",,";
  }
}

std::optional<double> beamwidth_of(const Record& record) {
  // Lets the JSON and CSV writers of the beamwidth row share one test for the beam: they get an
  // empty optional without one, which they print as null and as an empty cell.
  return record.beam ? std::optional<double>(record.beam->beamwidth) : std::nullopt;
}

// Reads record.motor without testing it, so a motor must be present; its row in kLookOwn carries
// When::motor. The string is taken once at the top, and from there on nothing may go through w
// until this returns, or the pieces would change order.
void json_motor(Writer& w, const Record& record) {
  std::string& out = w.string();
  const MotorLook& motor = record.motor->look;
  out += R"({"mount":")" + std::string(mount_name(motor.mount)) + R"(","axis_elevation":)";
  append_json_number(out, motor.axis_elevation);
  out += ",\"declination_offset\":";
  append_json_number(out, motor.declination_offset);
  // The mount's own two angles do not depend on the satellite and are already written. The four
  // keys that do depend on it are kept, with null for the figures and "below_horizon" as the
  // direction, so the object has the same keys in both cases.
  if (record.motor->below_horizon) {
    out += R"(,"angle":null,"direction":"below_horizon","error":null,"within_beam":null})";
    return;
  }
  out += ",\"angle\":";
  append_json_number(out, motor.angle);
  out += R"(,"direction":")" + std::string(motor_direction(motor)) + R"(","error":)";
  append_json_number(out, motor.error);
  out += ",\"within_beam\":";
  // An optional truth value with three outcomes: true, false, or null when the record holds no
  // answer.
  append_bool(out, record.motor->within_beam, "null");
  out += "}";
}

void csv_motor(std::string& out, const Record& record) {
  // Unlike json_motor, this one tests for the motor, and fills its six columns with five commas
  // when there is none.
  if (!record.motor) {
    out += ",,,,,";
    return;
  }
  const MotorLook& motor = record.motor->look;
  out += mount_name(motor.mount);
  // Here the comma comes before each value, since the mount's name has already opened the row.
  // With the second loop and the last append this makes five commas for six cells.
  for (const double value : {motor.axis_elevation, motor.declination_offset}) {
    out += ',';
    append_number(out, value);
  }
  // Below the horizon the angle and its error are empty cells.
  for (const double value : {motor.angle, motor.error}) {
    out += ',';
    // The comma above is written in any case and only the number is skipped. A motor below the
    // horizon thus gives mount, axis elevation and declination offset, then two empty cells, then
    // the last column in its usual place.
    if (!record.motor->below_horizon) {
      append_number(out, value);
    }
  }
  out += ',';
  append_bool(out, record.motor->within_beam, "");
}

// One further satellite, as a JSON object.
void json_also_look(std::string& out, const Record& record, const AlsoLook& also) {
  // Opens the object itself, so the caller puts only the commas between objects. The satellite's
  // name is null when none is held, and the azimuth and the clock are optional in the same way.
  out += R"({"satellite":{"longitude":)";
  append_json_number(out, also.satellite);
  out += ",\"name\":" + (also.name ? json_string(*also.name) : std::string("null"));
  out += "},\"elevation\":";
  append_json_number(out, also.look.elevation);
  out += ",\"azimuth\":";
  append_optional(out, azimuth_of(also.look), "null");
  out += ",\"separation\":";
  append_json_number(out, also.feed.separation);
  out += ",\"clock\":";
  append_optional(out, also.feed.clock, "null");
  out += ",\"lnb\":";
  // The LNB's place needs two things: the focal length, which is the record's and shared by all
  // further satellites, and this satellite's own distance. If either is missing the whole "lnb" is
  // null. "first_order" is a fixed true in the text, not a computed result.
  if (record.focal_m && also.feed.lnb_m) {
    out += "{\"focal_m\":";
    append_json_number(out, *record.focal_m);
    out += ",\"distance_m\":";
    append_json_number(out, *also.feed.lnb_m);
    out += ",\"clock\":";
    append_optional(out, also.feed.lnb_clock, "null");
    out += ",\"first_order\":true}";
  } else {
    out += "null";
  }
  out += "}";
}

void json_also(Writer& w, const Record& record) {
  std::string& out = w.string();
  out += '[';
  for (std::size_t i = 0; i < record.also.size(); ++i) {
    // The comma goes before each object but the first, so an empty list gives "[]" and there is
    // never a trailing comma.
    out += i == 0 ? "" : ",";
    json_also_look(out, record, record.also[i]);
  }
  out += ']';
}

void csv_also(std::string& out, const Record& record) {
  // Six cells for each satellite, in the order of the row's csv text: longitude, name, separation,
  // clock, lnb_m, lnb_clock. Two satellites make twelve cells and eleven commas; with none,
  // nothing is written.
  for (std::size_t i = 0; i < record.also.size(); ++i) {
    const AlsoLook& also = record.also[i];
    if (i > 0) {
      out += ',';
    }
    append_number(out, also.satellite);
    // Writes the commas on both sides of the name, so a satellite without one leaves an empty cell
    // between them.
    out += ',' + (also.name ? csv_field(*also.name) : std::string()) + ',';
    append_number(out, also.feed.separation);
    // Each value brings its comma first and is empty when absent, so a satellite without an LNB
    // place still fills its six cells.
    for (const auto& value : {also.feed.clock, also.feed.lnb_m, also.feed.lnb_clock}) {
      out += ',';
      append_optional(out, value, "");
    }
  }
}

// A list of rows of another table, as a JSON array of objects.
template <typename Row, typename Items, typename Make>
void json_rows(Writer& w, const Table<Row>& table, const Record& record, const Items& items,
               Make make) {
  // Worked out once from the record and handed to every row, so all objects of one array are
  // written with the same parts.
  const Parts parts = parts_of(record);
  w.text('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) {
      w.text(',');
    }
    // The row that make builds is a temporary. It lives until put_json_object returns, so the
    // table's writers may read it during the call but must not keep a reference to it.
    put_json_object(w, table, make(item), parts);
    first = false;
  }
  w.text(']');
}

void json_outages(Writer& w, const Record& record) {
  // The lambda takes the record by reference, which is sound because json_rows calls it before
  // returning and does not store it. record.outages is followed without a test and must be set;
  // the row carries When::outages.
  json_rows(w, outage_fields(), record, record.outages->outages,
            [&record](const sky::Outage& outage) {
              return OutageRow{record, outage};
            });
}

// One obstacle of the look, as a JSON object.
void json_obstacle(std::string& out, const ObstacleLook& look) {
  // Binds by position, not by name: the four names follow the order in which ObstacleLook declares
  // its members. A member added or moved there has to be matched here.
  const auto& [obstacle, clearance, passing, clear] = look;
  out += "{\"distance_m\":";
  append_json_number(out, obstacle.distance_m);
  out += ",\"height_m\":";
  append_json_number(out, obstacle.height_m);
  out += ",\"azimuth\":";
  append_optional(out, obstacle.azimuth, "null");
  out += ",\"width_m\":";
  // The width is shown only together with an azimuth. An obstacle without one gets null for both,
  // even though its width_m holds some number.
  append_optional(out, obstacle.azimuth ? std::optional(obstacle.width_m) : std::nullopt, "null");
  out += ",\"offset\":";
  append_optional(out, passing ? std::optional(passing->offset) : std::nullopt, "null");
  out += ",\"half_width\":";
  append_optional(out, passing ? std::optional(passing->half_width) : std::nullopt, "null");
  // An obstacle with no passing figures counts as in the way: offset and half_width are null and
  // this is true. With passing figures, their within flag decides.
  out += !passing || passing->within ? R"(,"in_the_way":true)" : R"(,"in_the_way":false)";
  out += ",\"clearance_m\":";
  // A height can be infinite, as when the line of sight never comes down to the ground, and JSON
  // has no number for that; finite() turns it into null. The same holds for the tallest height
  // below.
  append_optional(out, finite(clearance.clearance_m), "null");
  // The literal also opens the "tallest_m" key, so both arms must end with it and the next append
  // must be its value.
  out += clear ? R"(,"clear":true,"tallest_m":)" : R"(,"clear":false,"tallest_m":)";
  append_optional(out, finite(clearance.tallest_m), "null");
  out += ",\"nearest_m\":";
  append_optional(out, clearance.nearest_m, "null");
  out += "}";
}

void json_obstacles(Writer& w, const Record& record) {
  std::string& out = w.string();
  out += '[';
  for (std::size_t i = 0; i < record.obstacles.size(); ++i) {
    out += i == 0 ? "" : ",";
    json_obstacle(out, record.obstacles[i]);
  }
  out += ']';
}

void csv_obstacles(std::string& out, const Record& record) {
  // All obstacles fold into one cell: two of them, one clear and one not, give "false". The
  // figures of each are in the JSON array only. For an empty list all_of is true.
  const bool clear = std::all_of(record.obstacles.begin(), record.obstacles.end(),
                                 [](const ObstacleLook& o) { return o.clear; });
  out += clear ? "true" : "false";
}

void json_horizon(Writer& w, const Record& record) {
  w.text(R"({"elevation":)");
  w.number(record.horizon->elevation);
  // The two literals differ in length, so in a conditional they would decay to a plain pointer,
  // which the writer's overload for literals cannot take. As string_views they share one type.
  w.text(record.horizon->clear ? std::string_view(",\"clear\":true}")
                               : std::string_view(",\"clear\":false}"));
}

void csv_horizon(std::string& out, const Record& record) {
  // The elevation and the flag fill the two columns of the row. An elevation that is not finite
  // leaves its cell empty, and the flag stays in the second column.
  append_number(out, record.horizon->elevation);
  out += record.horizon->clear ? ",true" : ",false";
}

void json_arcs(Writer& w, const Record& record) {
  std::string& out = w.string();
  out += '[';
  // These are the arcs held with the horizon, each with a west and an east end only; the "whole"
  // flag that json_arc writes has no counterpart here. The opening literal of each later arc
  // carries the separating comma.
  for (std::size_t i = 0; i < record.horizon->arcs.size(); ++i) {
    out += i == 0 ? "{\"west\":" : ",{\"west\":";
    append_json_number(out, record.horizon->arcs[i].west);
    out += ",\"east\":";
    append_json_number(out, record.horizon->arcs[i].east);
    out += "}";
  }
  out += ']';
}

void json_track(Writer& w, const Record& record) {
  // Each point of the track is paired with the record in a TrackRow, so a writer of track_fields
  // can reach both the point's own figures and what is common to the whole look.
  json_rows(w, track_fields(), record, record.track->points,
            [&record](const sky::TrackPoint& point) {
              return TrackRow{record, point};
            });
}

void json_track_summary(Writer& w, const Record& record) {
  std::string& out = w.string();
  const TrackLooks& track = *record.track;
  const sky::TrackSummary& summary = track.summary;
  out += R"({"least_elevation":)";
  append_json_number(out, summary.least_elevation);
  out += ",\"greatest_elevation\":";
  append_json_number(out, summary.greatest_elevation);
  out += ",\"least_azimuth\":";
  append_json_number(out, summary.least_azimuth);
  out += ",\"greatest_azimuth\":";
  append_json_number(out, summary.greatest_azimuth);
  out += ",\"mean_elevation\":";
  append_json_number(out, summary.mean_elevation);
  out += ",\"mean_azimuth\":";
  append_json_number(out, summary.mean_azimuth);
  out += ",\"greatest_offset\":";
  append_json_number(out, summary.greatest_offset);
  out += ",\"fixed_dish_keeps\":";
  // Three outcomes again: null when the question has no answer in the record, otherwise true or
  // false.
  out += track.fixed_dish_keeps ? (*track.fixed_dish_keeps ? "true" : "false") : "null";
  out += ",\"below\":[";
  // One object for each stretch, with its start, its end and which limit it lies under. Anything
  // that is not Below::mask is called "horizon", so a new kind of limit needs a case here. No
  // stretches give an empty array, not null.
  for (std::size_t i = 0; i < track.below_stretches.size(); ++i) {
    const sky::BelowStretch& stretch = track.below_stretches[i];
    out += i == 0 ? R"({"from":")" : R"(,{"from":")";
    out += second_text(stretch.from) + R"(","to":")" + second_text(stretch.to) + R"(","under":")" +
           (stretch.under == sky::Below::mask ? "mask" : "horizon") + "\"}";
  }
  out += "],\"beyond_beam_s\":";
  append_optional(out, track.beyond_beam_s, "null");
  out += ",\"pointing_loss_db\":";
  append_optional(out, track.pointing_loss_db, "null");
  out += ",\"outside_main_lobe\":";
  // outside_main_lobe is a plain bool and cannot say "not known" by itself. beyond_beam_s stands
  // in for that: while it is empty the flag is written as null, so that a false nobody worked out
  // is not read as an answer.
  out += track.beyond_beam_s ? (track.outside_main_lobe ? "true" : "false") : "null";
  out += "}";
}

void json_sun_bearing(Writer& w, const Record& record) {
  // The optional list is followed without a test, so it must be set; the row carries
  // When::sun_bearing. An empty list gives "[]".
  json_rows(w, bearing_fields(), record, *record.sun_bearing, [&record](const SunBearing& bearing) {
    return BearingRow{record, bearing};
  });
}

// A text of the program's own in a CSV column: as it is, empty for none.
void csv_text(std::string& out, std::string_view text) { out += text; }

// Each row names only the members it has; GCC 12 warns of the others, left
// to their defaults on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr auto kLookOwn = std::to_array<Field<Record>>({
    {.json = "satellite",
     .csv = "satellite",
     .label = "Satellite",
     .json_value = json_satellite,
     .csv_value = [](std::string& out, const Record& r) { append_number(out, r.satellite); },
     .csv_place = 1},
    {.csv = "satellite_name,satellite_norad,satellite_cospar,satellite_epoch,satellite_age_days,"
            "satellite_latitude,satellite_radius_km,satellite_inclination,satellite_drift,"
            "satellite_class",
     .label = "Position,Elements,Station-kept",
     .csv_value = csv_orbit,
     .csv_place = 17},
    {.json = "position",
     .csv = "position",
     .when = When::kept,
     .json_value =
         [](Writer& w, const Record& r) {
           // The quotes are put here by hand and the text between them is not escaped, so
           // position_name must not give a quote, a backslash or a control character.
           w.text('"');
           w.text(position_name(r, r.time, r.time));
           w.text('"');
         },
     .csv_value = [](std::string& out,
                     const Record& r) { out += position_name(r, r.time, r.time); },
     .csv_place = 17},
    {.json = "observer",
     .csv = "latitude,longitude,height_m",
     .label = "Observer",
     .json_value = json_observer,
     .csv_value = csv_site,
     .csv_place = 2},
    {.json = "place",
     .csv = "place_name,place_country,place_geonames_id",
     .when = When::place,
     .json_value = json_place,
     .csv_value = csv_place,
     .csv_place = 2},
    {.json = "time",
     .csv = "time",
     .label = "Time",
     .json_value =
         [](Writer& w, const Record& r) {
           w.text('"');
           // The time was made into text beforehand and is held in the record, so JSON and CSV
           // print the same characters. Like the position it goes out unescaped.
           w.text(r.time_text);
           w.text('"');
         },
     .csv_value = [](std::string& out, const Record& r) { out += r.time_text; },
     .csv_place = 12},
    {.json = "utc_offset",
     .csv = "utc_offset",
     .when = When::local,
     .json_value =
         [](Writer& w, const Record& r) {
           w.text('"');
           w.text(offset_text(r, r.time));
           w.text('"');
         },
     .csv_value = [](std::string& out, const Record& r) { out += offset_text(r, r.time); },
     .csv_place = 21},
    {.json = "elevation",
     .csv = "elevation",
     .label = "Elevation",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.number(r.look.elevation); },
     .csv_value = [](std::string& out, const Record& r) { append_number(out, r.look.elevation); },
     .csv_place = 3},
    {.json = "azimuth",
     .csv = "azimuth",
     .label = "Azimuth",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.optional(azimuth_of(r.look)); },
     .csv_value = [](std::string& out,
                     const Record& r) { append_optional(out, azimuth_of(r.look), ""); },
     .csv_place = 4},
    {.json = "azimuth_magnetic",
     .csv = "azimuth_magnetic",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.optional(r.magnetic); },
     .csv_value = [](std::string& out, const Record& r) { append_optional(out, r.magnetic, ""); },
     .csv_place = 5},
    {.json = "declination",
     .csv = "declination",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.optional(declination_of(r)); },
     .csv_value = [](std::string& out,
                     const Record& r) { append_optional(out, declination_of(r), ""); },
     .csv_place = 13},
    {.json = "declination_source",
     .csv = "declination_source",
     .json_value = [](Writer& w, const Record& r) { w.quoted_or_null(declination_source(r)); },
     .csv_value = [](std::string& out, const Record& r) { csv_text(out, declination_source(r)); },
     .csv_place = 14},
    {.json = "compass",
     .csv = "compass",
     .label = "Compass",
     .json_value =
         [](Writer& w, const Record& r) {
           // An empty name stands for none: quoted_or_null makes it null here, and csv_text makes
           // it an empty cell in the CSV writer below. That is why the arm without a field gives
           // an empty view.
           w.quoted_or_null(r.field ? compass_name(r.field->compass) : std::string_view());
         },
     .csv_value =
         [](std::string& out, const Record& r) {
           csv_text(out, r.field ? compass_name(r.field->compass) : std::string_view());
         },
     .csv_place = 15},
    {.json = "skew",
     .csv = "skew",
     .label = "LNB skew",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.optional(skew_of(r.look)); },
     .csv_value = [](std::string& out,
                     const Record& r) { append_optional(out, skew_of(r.look), ""); },
     .csv_place = 6},
    {.json = "skew_direction",
     .csv = "skew_direction",
     .json_value =
         [](Writer& w, const Record& r) {
           // The direction is asked for only when skew_of gives a value, so the skew and its
           // direction are null together and no direction appears for a skew that is not shown.
           w.quoted_or_null(skew_of(r.look) ? skew_direction(r.look.skew) : std::string_view());
         },
     .csv_value =
         [](std::string& out, const Record& r) {
           csv_text(out, skew_of(r.look) ? skew_direction(r.look.skew) : std::string_view());
         },
     .csv_place = 18},
    {.json = "range_km",
     .csv = "range_km",
     .label = "Range",
     .unit = " km",
     .decimals = 1,
     .json_value = [](Writer& w, const Record& r) { w.number(r.look.range_km); },
     .csv_value = [](std::string& out, const Record& r) { append_number(out, r.look.range_km); },
     .csv_place = 7},
    {.json = "delay_ms",
     .csv = "delay_ms",
     .label = "Delay",
     .unit = " ms",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.number(r.look.delay_ms); },
     .csv_value = [](std::string& out, const Record& r) { append_number(out, r.look.delay_ms); },
     .csv_place = 8},
    {.json = "visible",
     .csv = "visible",
     .json_value =
         [](Writer& w, const Record& r) {
           // Written as views for the same reason as in json_horizon: "true" and "false" are
           // arrays of different sizes. The result is a bare JSON literal without quotes.
           w.text(r.visible ? std::string_view("true") : std::string_view("false"));
         },
     .csv_value = [](std::string& out, const Record& r) { out += r.visible ? "true" : "false"; },
     .csv_place = 9},
    {.json = "mask",
     .csv = "mask",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.number(r.mask); },
     .csv_value = [](std::string& out, const Record& r) { append_number(out, r.mask); },
     .csv_place = 10},
    {.json = "arc",
     .csv = "arc_west,arc_east,arc_whole",
     .label = "Visible arc",
     .json_value = json_arc,
     .csv_value = csv_arc,
     .csv_place = 11},
    {.json = "beamwidth",
     .csv = "beamwidth",
     .label = "Beamwidth",
     .unit = "\u00B0",
     .decimals = 2,
     .json_value = [](Writer& w, const Record& r) { w.optional(beamwidth_of(r)); },
     .csv_value = [](std::string& out,
                     const Record& r) { append_optional(out, beamwidth_of(r), ""); },
     .csv_place = 16},
    {.json = "reflector_offset",
     .csv = "reflector_offset",
     .unit = "\u00B0",
     .decimals = 2,
     .when = When::offset,
     .json_value = [](Writer& w, const Record& r) { w.number(*r.offset); },
     .csv_value = [](std::string& out, const Record& r) { append_optional(out, r.offset, ""); },
     .csv_place = 22},
    {.json = "face_tilt",
     .csv = "face_tilt",
     .label = "Face tilt",
     .unit = "\u00B0",
     .decimals = 2,
     .when = When::offset,
     .json_value = [](Writer& w, const Record& r) { w.optional(r.face_tilt); },
     .csv_value = [](std::string& out, const Record& r) { append_optional(out, r.face_tilt, ""); },
     .csv_place = 23},
    {.json = "motor",
     .csv = "motor_mount,motor_axis_elevation,motor_declination_offset,motor_angle,motor_error,"
            "motor_within_beam",
     .label = "Polar mount,Motor angle",
     .when = When::motor,
     .json_value = json_motor,
     .csv_value = csv_motor,
     .csv_place = 24},
    {.json = "also",
     .csv = "also#_longitude,also#_name,also#_separation,also#_clock,also#_lnb_m,also#_lnb_clock",
     .label = "Also",
     .when = When::also,
     .json_value = json_also,
     .csv_value = csv_also,
     .csv_place = 25},
    {.json = "outage_angle",
     .unit = "\u00B0",
     .decimals = 2,
     .when = When::outages,
     .json_value = [](Writer& w, const Record& r) { w.number(r.outages->outage_angle); }},
    {.json = "outages", .label = "Sun outages", .when = When::outages, .json_value = json_outages},
    {.json = "obstacles",
     .csv = "obstacles_clear",
     .label = "Obstacle",
     .when = When::obstacles,
     .json_value = json_obstacles,
     .csv_value = csv_obstacles,
     .csv_place = 19},
    {.json = "horizon",
     .csv = "horizon_elevation,horizon_clear",
     .label = "Horizon",
     .when = When::horizon,
     .json_value = json_horizon,
     .csv_value = csv_horizon,
     .csv_place = 20},
    {.json = "arcs", .label = "Clear arc", .when = When::horizon, .json_value = json_arcs},
    {.json = "track", .label = "Track", .when = When::track, .json_value = json_track},
    {.json = "track_summary",
     .label = "Elevation range,Azimuth range,Mean direction,Fixed dish",
     .when = When::track,
     .json_value = json_track_summary},
    {.json = "sun_bearing",
     .label = "Sun at azimuth",
     .when = When::sun_bearing,
     .json_value = json_sun_bearing},
});

#pragma GCC diagnostic pop

// Two tables' rows, the first's then the second's.
template <std::size_t N, std::size_t M>
constexpr std::array<Field<Record>, N + M> joined(const std::array<Field<Record>, N>& first,
                                                  const std::array<Field<Record>, M>& second) {
  // Starts from empty rows and assigns over them, so Field must be default-constructible and
  // assignable in a constant expression.
  std::array<Field<Record>, N + M> rows{};
  for (std::size_t i = 0; i < N; ++i) {
    rows.at(i) = first.at(i);
  }
  for (std::size_t i = 0; i < M; ++i) {
    // The second table follows directly on the first: with N = 2 and M = 3 its rows land at 2, 3
    // and 4. Since kLook is constexpr, an index out of range in at() would stop the build instead
    // of throwing at run time.
    rows.at(N + i) = second.at(i);
  }
  return rows;
}

// The look's own rows, then the receiver's (out/receiver_fields.h).
constexpr auto kLook = joined(kLookOwn, kReceiverFields);

}  // namespace

Table<Record> look_fields() {
  // text_size(kLook) is a template argument and so must be known at compile time, which is why the
  // tables and joined are constexpr. Both constants are static, so a Table that refers to them
  // stays valid after this function returns.
  static constexpr auto kNames = kept_names<text_size(kLook)>(kLook);
  static constexpr auto kWriters = writers_of(kLook);
  return table_of(kNames, kWriters);
}

}  // namespace lookangle::dish
