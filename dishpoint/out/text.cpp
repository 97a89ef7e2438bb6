/*
 * Builds the plain-text report of a look: format_text fills one string, and each text_ helper
 * appends its own lines to it in the order of the calls, so that order is the order of the report.
 * The optional parts of the Record decide which lines appear, and callers test a part before a
 * helper dereferences it. Labels take 18 columns, either as padded literals or through put_label
 * and put_line, which find the label by key in the table of look fields. Some pieces are written
 * through a PieceWriter on the same string, kept in a scope of its own so that nothing is appended
 * to the string directly while it lives.
 */
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/receiver_fields.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

// "cache, fetched 3 h ago; " before the epoch, for elements of the cache.
std::string cache_text(const OrbitFigures& orbit) {
  if (!orbit.from_cache) {
    return {};
  }
  // The age is used only when a fetch time is known; without one the text reads "cache, fetched at
  // a time unknown; ". The closing "; " is part of the result, because the caller puts "epoch ..."
  // straight after it.
  return "cache, fetched " + (orbit.fetched ? ago_text(orbit.fetched_age_s) : "at a time unknown") +
         "; ";
}

// Where the elements give way to the slot: "Station-kept:     from ...".
void text_station_kept(std::string& out, const Record& record) {
  if (!record.station_keeping) {
    return;
  }
  const StationKeeping& keeping = *record.station_keeping;
  std::string when;
  // The two bounds are independent. With both the text is "until A and from B"; with the later one
  // alone, `when` is still empty at the second test and the text is "from B".
  if (keeping.earlier) {
    when = "until " + text_time(record, keeping.from());
  }
  if (keeping.later) {
    when += (when.empty() ? "from " : " and from ") + text_time(record, keeping.to());
  }
  out += "Station-kept:     " + when + ", beyond --max-age=" + shortest_text(keeping.max_age) +
         ": at its slot, " + longitude_text(keeping.longitude, 4) + " on the equator\n";
}

// The satellite's lines: its longitude, or its name and orbit from elements.
void text_satellite(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  if (record.orbit) {
    const OrbitFigures& orbit = *record.orbit;
    out += "Satellite:        " + printable(orbit.name) + " (" + std::to_string(orbit.norad);
    if (!orbit.cospar.empty()) {
      out += ", " + printable(orbit.cospar);
    }
    out += "), " + std::string(class_name(orbit.klass)) + "\n";
    out += "Position:         " + longitude_text(orbit.longitude, 4) + " " +
           hemisphere(orbit.latitude, 4, 'N', 'S') + ", " + fixed(orbit.radius_km, 1) +
           " km from the Earth's centre\n";
    // The age is signed but printed as a magnitude, its sign turned into words: 1.5 gives "1.5
    // days old" and -1.5, an epoch later than the look, gives "1.5 days after the look".
    out += "Elements:         " + cache_text(orbit) + "epoch " + text_time(record, orbit.epoch) +
           ", " + fixed(std::fabs(orbit.age_days), 1) +
           (orbit.age_days < 0 ? " days after the look" : " days old") + "; inclination " +
           fixed(orbit.inclination, 2) + degree + ", drift " + skew_text(orbit.drift) + degree +
           "/day\n";
    text_station_kept(out, record);
  } else {
    PieceWriter line(out);
    line.text("Satellite:        ");
    put_hemisphere(line, record.satellite, 2, 'E', 'W');
    line.text('\n');
  }
}

// The azimuths, the compass's trust and the skew.
void text_direction(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  // A vertical look has no azimuth, so the reason is printed in place of the number; the skew
  // further down becomes "none" by the same test.
  if (look.vertical != sky::Vertical::no) {
    out += "Azimuth:          none (";
    out += vertical_text(look.vertical);
    out += ")\n";
  } else {
    PieceWriter line(out);
    line.text("Azimuth:          ");
    put_azimuth(line, look.azimuth);
    line.text(kDegree);
    line.text(" true");
    if (record.magnetic) {
      line.text(", ");
      put_azimuth(line, *record.magnetic);
      line.text(kDegree);
      // Reading `north` relies on the record holding it whenever it holds a magnetic azimuth;
      // nothing here tests for it. A declination that was given is named without the model.
      line.text(record.north->given ? std::string_view(" magnetic (declination ")
                                    : std::string_view(" magnetic (WMM2025 declination "));
      put_hemisphere(line, record.north->declination, 2, 'E', 'W');
      line.text(')');
    }
    line.text('\n');
  }
  // The line is a warning, so it is left out when the field is not known or the compass is ok. Any
  // verdict other than ok and caution reads "unreliable".
  if (record.field && record.field->compass != Compass::ok) {
    out +=
        "Compass:          " +
        std::string(record.field->compass == Compass::caution ? "use with caution" : "unreliable") +
        " here: the horizontal field is " + fixed(record.field->horizontal_nt, 0) + " nT\n";
  }
  if (look.vertical != sky::Vertical::no) {
    out += "LNB skew:         none\n";
  } else {
    // The magnitude is rounded to two decimals once, and that same text is handed to the number
    // and to the words in brackets, so both work from the figure the reader sees.
    const Figure shown(std::fabs(look.skew), 2);
    PieceWriter line(out);
    line.text("LNB skew:         ");
    put_skew(line, look.skew, shown.text());
    line.text(kDegree);
    line.text(" (");
    put_skew_words(line, look.skew, shown.text());
    line.text(")\n");
  }
}

// The face of an offset reflector and the polar mount.
// The offset reflector's face tilt, as text.
void text_face_tilt(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  if (!record.face_tilt) {
    out += "Face tilt:        none: the satellite is below the horizon\n";
    return;
  }
  const double tilt = *record.face_tilt;
  const std::string shown = fixed(std::fabs(tilt), 2);
  out += "Face tilt:        " + shown + degree;
  // The direction hangs on the rounded text, not on the raw value: a tilt of 0.004 shows as "0.00"
  // and gets no direction, while -0.3 reads "0.30° forward from vertical".
  if (shown != "0.00") {
    out += tilt > 0 ? " back from vertical" : " forward from vertical";
  } else {
    out += " from vertical";
  }
  out += " (the reflector's face: the elevation less the " + fixed(*record.offset, 2) + degree +
         " offset)\n";
}

// The polar mount and its motor angle, as text.
void text_motor(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  const MotorLook& motor = record.motor->look;
  // The mount's own geometry comes first because it holds whether or not the satellite is up; only
  // the motor angle below gives way to "none". A site on the equator itself, latitude 0, counts as
  // north.
  out += std::string("Polar mount:      ") +
         (motor.mount == Mount::modified_polar ? "modified" : "true") + " polar, axis elevation " +
         fixed(motor.axis_elevation, 2) + degree +
         (record.site.latitude >= 0 ? " toward the north" : " toward the south") +
         ", declination offset " + fixed(motor.declination_offset, 2) + degree + "\n";
  if (record.motor->below_horizon) {
    out += "Motor angle:      none: the satellite is below the horizon\n";
    return;
  }
  // As with the face tilt, the rounded text decides: an angle of -0.004 is "the meridian position"
  // rather than "0.00° west" of it. Otherwise a positive angle is east and a negative one west.
  const std::string angle = fixed(std::fabs(motor.angle), 2);
  out += "Motor angle:      " + angle + degree +
         (angle == "0.00"
              ? " (the meridian position)"
              : (motor.angle > 0 ? " east" : " west") + std::string(" of the meridian position")) +
         ", " + fixed(motor.error, 2) + degree + " off the satellite";
  // This is an optional yes or no with three outcomes: unset adds nothing, and only a value that
  // is set is read for "within" or "beyond".
  if (record.motor->within_beam) {
    out += *record.motor->within_beam ? " (within half the beamwidth)"
                                      : " (beyond half the beamwidth)";
  }
  out += "\n";
}

// These tests are the guards for the helpers: text_face_tilt reads `offset` and text_motor reads
// `motor` without checking them again.
void text_mounting(std::string& out, const Record& record) {
  if (record.offset) {
    text_face_tilt(out, record);
  }
  if (record.motor) {
    text_motor(out, record);
    text_goto_x(out, record);
  }
}

// "4 o'clock (118.40°)".
std::string clock_text(double clock) {
  return std::to_string(clock_hour(clock)) + " o'clock (" + fixed(clock, 2) + std::string(kDegree) +
         ")";
}

// The further satellites of a second feed.
void text_also(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  bool first = true;
  for (const AlsoLook& also : record.also) {
    // Only the first satellite carries the label; the later ones get 18 blanks, the label's width,
    // so that their text lines up beneath it.
    out += first ? "Also:             " : "                  ";
    first = false;
    const SecondFeed& feed = also.feed;
    out += (also.name ? printable(*also.name) : longitude_text(also.satellite, 2)) + ": " +
           fixed(feed.separation, 2) + degree + " from the satellite";
    if (feed.clock) {
      out += ", toward " + std::to_string(clock_hour(*feed.clock)) + " o'clock (" +
             fixed(*feed.clock, 2) + degree + " clockwise from up, seen from behind the dish)";
    }
    if (also.look.elevation < 0) {
      out += " (below the horizon)";
    }
    out += "\n";
    // The distance is held in metres and shown in millimetres unless the record is imperial. With
    // a focal length of 0.5 m and 3° of separation, f tan is about 0.0262 m, shown as "26 mm". The
    // focal length is read untested below, so a record with `lnb_m` must also have `focal_m`.
    if (feed.lnb_m) {
      out += "                  its LNB " +
             (record.imperial ? inch_or_metre_text(*feed.lnb_m, 2, true)
                              : fixed(*feed.lnb_m * 1000, 0) + " mm") +
             " from the main LNB";
      if (feed.lnb_clock) {
        out += ", toward " + clock_text(*feed.lnb_clock);
      }
      out += ", to first order (f tan " + fixed(feed.separation, 2) + degree + ", f = " +
             inch_or_metre_text(*record.focal_m, record.imperial ? 1 : 3, record.imperial) + ")\n";
    }
  }
}

// The year's outages, a line each.
void text_outage_table(std::string& out, const Record& record) {
  const auto& outages = record.outages->outages;
  // The times' column as wide as the widest (a zone's abbreviations differ).
  std::size_t width = 0;
  // The table takes two passes, since the column's width must be known before the first row is
  // written. The heading and all three time columns share this one width.
  for (const auto& outage : outages) {
    for (const sky::Instant t : {outage.start, outage.peak, outage.end}) {
      width = std::max(width, columns(text_second(record, t)));
    }
  }
  out += "  " + left("start", width) + "  " + left("peak", width) + "  " + left("end", width) +
         "  duration      least\n";
  for (const auto& outage : outages) {
    out += "  " + left(text_second(record, outage.start), width) + "  " +
           left(text_second(record, outage.peak), width) + "  " +
           left(text_second(record, outage.end), width) + "  " +
           padded(duration_text(duration_s(outage)), 12) + "  " +
           fixed(outage.least_separation, 2) + std::string(kDegree) + "\n";
  }
}

void text_beam_and_outages(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  if (record.beam) {
    out += "Beamwidth:        " + fixed(record.beam->beamwidth, 2) + degree;
    // A beamwidth without a dish size is printed alone. When the size is there the frequency is
    // read without a test, so the two must be set together.
    if (record.beam->dish_m) {
      out += " (a " +
             inch_or_metre_text(*record.beam->dish_m, record.imperial ? 1 : 2, record.imperial) +
             " dish at " + fixed(*record.beam->frequency_ghz, 2) + " GHz)";
    }
    out += "\n";
  }
  if (record.outages) {
    const auto& outages = record.outages->outages;
    out += "Sun outages:      ";
    // An empty list is explained by the look: with an elevation of 0 or less the satellite is
    // called below the horizon, otherwise the year searched is named.
    if (outages.empty()) {
      out += look.elevation <= 0
                 ? "none: the satellite is below the horizon\n"
                 : "none in the 365 days from " + text_second(record, record.time) + "\n";
    } else {
      out += std::to_string(outages.size()) + " in the 365 days from " +
             text_second(record, record.time) + ", outage angle " +
             fixed(record.outages->outage_angle, 2) + degree + "\n";
      text_outage_table(out, record);
    }
  }
}

void text_sun_bearing(std::string& out, const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  // No list and an empty list differ: without one nothing is printed, while an empty one gets a
  // line saying why there is no time, and the loop below then adds nothing.
  if (record.sun_bearing) {
    const std::string label = "Sun at azimuth:   ";
    if (record.sun_bearing->empty()) {
      // The first ten characters of the look's time stand for the day, which relies on that text
      // beginning with a date of ten characters.
      out += label + (look.vertical != sky::Vertical::no
                          ? std::string("none: the satellite has no azimuth\n")
                          : "never on " + look_time_text(record).substr(0, 10) + "\n");
    }
    bool first = true;
    for (const auto& bearing : *record.sun_bearing) {
      out += first ? label : std::string(label.size(), ' ');
      first = false;
      out += text_second(record, bearing.when) + ", ";
      out += bearing.sun_elevation > 0
                 ? "the Sun at " + fixed(bearing.sun_elevation, 2) + degree + " elevation\n"
                 : "the Sun below the horizon (" + fixed(bearing.sun_elevation, 2) + degree + ")\n";
    }
  }
}

// An obstacle's line: where it stands, how the line of sight passes it.
std::string obstacle_text(const ObstacleLook& look, bool imperial) {
  const std::string degree(kDegree);
  const auto metres = [imperial](double value) { return distance_text(value, imperial); };
  // The names are bound by position, so they follow the order in which ObstacleLook declares its
  // members; reordering those would silently change what each name means wherever the types still
  // fit.
  const auto& [obstacle, clearance, passing, clear] = look;
  std::string out =
      "Obstacle:         " + metres(obstacle.distance_m) + " away" +
      (obstacle.azimuth ? " at " + azimuth_text(*obstacle.azimuth) + degree + " true" : "") + ", " +
      metres(obstacle.height_m) + " high" +
      (obstacle.azimuth ? ", " + metres(obstacle.width_m) + " wide: " : ": ");
  // Without an azimuth the obstacle cannot be placed to either side, so its height is judged as if
  // it stood in the way, and neither its bearing nor its width is printed.
  if (!obstacle.azimuth) {
    out += "assumed in the line of sight, ";
  } else if (passing) {
    out += "the line of sight passes ";
    out += fixed(passing->offset, 2) == "0.00"
               ? "through its middle"
               : fixed(std::fabs(passing->offset), 2) + degree +
                     (passing->offset > 0 ? " to its right" : " to its left");
    // Outside the obstacle's width its height no longer matters, so the line ends here. An offset
    // of -5° with a half width of 2° reads "5.00° to its left, 3.00° clear of its edge".
    if (!passing->within) {
      return out + ", " + fixed(std::fabs(passing->offset) - passing->half_width, 2) + degree +
             " clear of its edge\n";
    }
    out += ", within its width: ";
  }
  // A clearance that blocks is negative and is negated for print: -2 m becomes 2 m "too high". An
  // unset nearest distance means that no distance within the 100 km named lets this height clear.
  return out +
         (clearance.clear ? "clears by " + metres(clearance.clearance_m)
                          : "blocks, " + metres(-clearance.clearance_m) + " too high") +
         "; the tallest that clears there " + metres(clearance.tallest_m) + ", one " +
         metres(obstacle.height_m) + " high clears " +
         (clearance.nearest_m ? "from " + metres(*clearance.nearest_m) + " away"
                              : "nowhere within 100 km") +
         "\n";
}

void text_obstacles_and_horizon(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  for (const ObstacleLook& look : record.obstacles) {
    out += obstacle_text(look, record.imperial);
  }
  if (record.horizon) {
    out += "Horizon:          " + fixed(record.horizon->elevation, 2) + degree +
           " at the satellite's azimuth: " + (record.horizon->clear ? "clear" : "blocked") + "\n";
    out += "Clear arc:        ";
    // An empty list ends its own line with "none"; otherwise the loop joins the arcs with commas
    // and the newline follows after it. Either way the line gets just one newline.
    if (record.horizon->arcs.empty()) {
      out += "none\n";
    }
    for (std::size_t i = 0; i < record.horizon->arcs.size(); ++i) {
      out += (i > 0 ? ", " : "") + arc_text(record.horizon->arcs[i]);
    }
    if (!record.horizon->arcs.empty()) {
      out += "\n";
    }
  }
}

// A time between looks: "10 min 0 s", "1.5 s" (to the millisecond).
std::string gap_duration(double seconds) {
  // Rounding to the millisecond comes before the split, so that a carry reaches the whole seconds:
  // 59.9996 becomes 60 with no fraction. Split first, the fraction would print as "1.000" and lose
  // its 1 below.
  const double rounded = std::round(seconds * 1000) / 1000;
  const double whole = std::floor(rounded);
  std::string text = duration_text(whole);  // "... N s"
  if (rounded > whole) {
    std::string fraction = fixed(rounded - whole, 3);  // "0.500"
    fraction.erase(fraction.find_last_not_of('0') + 1);
    // The insertion counts back two characters, so it needs a text that ends in " s". For 90.5 the
    // whole part gives "1 min 30 s", the fraction is trimmed to "0.5", and ".5" goes in to make "1
    // min 30.5 s".
    text.insert(text.size() - 2, fraction.substr(1));  // ".5" before " s"
  }
  return text;
}

// How far apart a track's looks are: "10 min 0 s apart", and when the end
// cuts the last step short, how long that last one is.
std::string gap_text(const TrackLooks& track) {
  // The track must hold at least one look: the size is unsigned, and for an empty track the
  // subtraction would wrap round.
  const std::size_t gaps = track.points.size() - 1;
  if (gaps == 0) {
    return "one look";
  }
  const double last =
      track.points[gaps].time.unix_seconds - track.points[gaps - 1].time.unix_seconds;
  // An even track has a last gap equal to the step. A track of 1500 s at steps of 600 s has looks
  // at 0, 600, 1200 and 1500, and reads "10 min 0 s apart but the last, 5 min 0 s after the one
  // before".
  if (sky::last_gap(track.duration_s, track.step_s) == track.step_s) {
    return gap_duration(track.step_s) + " apart";
  }
  if (gaps == 1) {
    return "the second " + gap_duration(last) + " after the first (a shorter track than --step)";
  }
  return gap_duration(track.step_s) + " apart but the last, " + gap_duration(last) +
         " after the one before";
}

// What the track is below, by name.
std::string_view below_name(sky::Below below, double mask) {
  if (below == sky::Below::horizon) {
    return "the horizon profile";
  }
  return mask == 0 ? "the horizon" : "the mask";
}

}  // namespace

// Joins the stretches as "below the mask from A to B, below the horizon from C to D". The result
// is empty without a track or without a stretch, and fixed_dish_text relies on that to tell
// whether the sky is the cause. It stands outside the unnamed namespace so that other files can
// call it.
std::string below_text(const Record& record) {
  std::string text;
  if (!record.track) {
    return text;
  }
  for (const sky::BelowStretch& stretch : record.track->below_stretches) {
    text += (text.empty() ? "below " : ", below ") +
            std::string(below_name(stretch.under, record.mask)) + " from " +
            text_second(record, stretch.from) + " to " + text_second(record, stretch.to);
  }
  return text;
}

namespace {

// The verdict on a dish fixed on the mean direction.
std::string fixed_dish_text(const Record& record) {
  const TrackLooks& track = *record.track;
  const std::string why = below_text(record);
  std::string beam;
  // `beam` stays empty when no time beyond the beam was worked out. When it was, the record's beam
  // is read untested and must be there.
  if (track.beyond_beam_s) {
    const std::string loss =
        track.pointing_loss_db ? fixed(*track.pointing_loss_db, 2) + " dB" : "";
    // The offset is measured from the mean direction, so half the beamwidth is the limit: at a
    // beamwidth of 2°, a greatest offset of 1.3° strays and one of 0.9° stays within.
    if (track.summary.greatest_offset > record.beam->beamwidth / 2) {
      beam = "it strays beyond half the beamwidth for ";
      beam += duration_text(std::round(*track.beyond_beam_s));
      beam += " of ";
      beam += duration_text(std::round(track.duration_s));
      beam += track.outside_main_lobe ? ", and outside the main lobe"
                                      : ", a pointing loss of up to " + loss;
    } else {
      beam = "within half the beamwidth all along, a pointing loss of at most " + loss;
    }
  }
  if (*track.fixed_dish_keeps) {
    return "keeps the satellite " + beam;
  }
  // With no stretch below the sky, the beam is the only cause left to name. Otherwise the
  // stretches come first and the beam is added only if it strays too, as "within half the
  // beamwidth all along" would not explain a loss.
  if (why.empty()) {
    return "loses the satellite: " + beam;
  }
  // Below the sky, the beam's verdict adds only a loss of the beam.
  const bool strays =
      track.beyond_beam_s && track.summary.greatest_offset > record.beam->beamwidth / 2;
  return "loses the satellite: " + why + (strays ? "; " + beam : "");
}

void text_track(std::string& out, const Record& record) {
  const std::string degree(kDegree);
  if (record.track) {
    const TrackLooks& track = *record.track;
    out += "Track:            " + std::to_string(track.points.size()) + " looks from " +
           look_time_text(record) + ", " + gap_text(track) + "\n";
    std::size_t width = 0;  // of the times' column, as wide as the widest
    for (const auto& point : track.points) {
      width = std::max(width, columns(text_second(record, point.time)));
    }
    // The extra heading sits over the true and magnetic columns. The spacing of both heading rows
    // is set by hand to match the widths of 9, 7, 8, 7 and 8 in the rows below, two blanks apart,
    // so a changed width needs the headings changed too.
    out += std::string(width + 20, ' ') + "azimuth\n";
    out += "  " + left("time", width) + "  elevation     true  magnetic     skew     range\n";
    for (const auto& point : track.points) {
      const bool vertical = point.vertical != sky::Vertical::no;
      out += "  " + left(text_second(record, point.time), width) + "  " +
             right(fixed(point.elevation, 2), 9) + "  " +
             right(vertical ? "none" : azimuth_text(point.azimuth), 7) + "  " +
             right(magnetic_text(record, point), 8) + "  " +
             right(vertical ? "none" : skew_text(point.skew), 7) + "  " +
             right(fixed(point.range_km, 1), 8) + "\n";
    }
    const sky::TrackSummary& summary = track.summary;
    out += "Elevation range:  " + fixed(summary.least_elevation, 2) + degree + " to " +
           fixed(summary.greatest_elevation, 2) + degree + "\n";
    out += "Azimuth range:    " + azimuth_text(summary.least_azimuth) + degree + " to " +
           azimuth_text(summary.greatest_azimuth) + degree + " clockwise\n";
    out += "Mean direction:   elevation " + fixed(summary.mean_elevation, 2) + degree +
           ", azimuth " + azimuth_text(summary.mean_azimuth) + degree + "; the satellite strays " +
           fixed(summary.greatest_offset, 2) + degree + " from it at most\n";
    // This tests whether there is a verdict, not what it is; fixed_dish_text reads the value.
    if (track.fixed_dish_keeps) {
      out += "Fixed dish:       " + fixed_dish_text(record) + "\n";
    }
  }
}

// The look's field of JSON key `key` (out/look_fields.cpp). A look's text
// asks for some twenty: the keys are compared here, byte by byte, rather
// than by a call to the C library's memcmp, which a short run would bind
// for these alone.
Field<Record> look_field(std::string_view key) {
  const Table<Record>& table = look_fields();
  const auto is_key = [&](std::size_t i) {
    const std::string_view json = table.name(table.names[i].json);
    if (json.size() != key.size()) {
      return false;
    }
    for (std::size_t at = 0; at < key.size(); ++at) {
      if (json[at] != key[at]) {
        return false;
      }
    }
    return true;
  };
  // The search stops at the last row without comparing it, so a key the table does not hold yields
  // that last field. Callers must pass a key that is there.
  std::size_t i = 0;
  while (i + 1 < table.size() && !is_key(i)) {
    ++i;
  }
  return table.field(i);
}

// The `which`th of the comma-separated labels, and the room to the value.
void put_label_of(PieceWriter& out, const Field<Record>& field, std::size_t which) {
  std::string_view label = field.label;
  // The label is captured by reference, so each call finds the first comma of what is left. For
  // labels "a,b", a `which` of 1 drops "a," and leaves "b"; a `which` past the end stays at the
  // last label.
  const auto comma = [&label] { return std::find(label.begin(), label.end(), ','); };
  for (; which > 0 && comma() != label.end(); --which) {
    label.remove_prefix(static_cast<std::size_t>(comma() - label.begin()) + 1);
  }
  const std::string_view first = label.substr(0, static_cast<std::size_t>(comma() - label.begin()));
  constexpr std::size_t kValueColumn = 18;
  constexpr std::string_view kSpaces = "                 ";
  static_assert(kSpaces.size() == kValueColumn - 1);
  out.text(first);
  out.text(':');
  // Colon and blanks fill up to column 18: a label of 4 characters gets 13 blanks. The cap on the
  // length keeps the subtraction from wrapping and leaves at least one blank after a label that is
  // too long.
  out.text(kSpaces.substr(0, kValueColumn - 1 - std::min(first.size(), kValueColumn - 2)));
}

}  // namespace

void put_label(PieceWriter& out, std::string_view key, std::size_t which) {
  put_label_of(out, look_field(key), which);
}

// Writes a whole line, from the first label to the newline, with the decimals and unit the field's
// table row gives, so a change to that row shows here as well.
void put_line(PieceWriter& out, std::string_view key, double value) {
  const Field<Record> field = look_field(key);
  put_label_of(out, field, 0);
  out.text(Figure(value, field.decimals).text());
  if (std::isfinite(value)) {  // "none" has no unit
    out.text(field.unit);
  }
  out.text('\n');
}

namespace {

// Room for a look's text but its tables (outages, a track): under 1 KiB,
// grown once at most.
constexpr std::size_t kLookTextRoom = 1024;

}  // namespace

std::string format_text(const Record& record) {
  const sky::Look& look = record.look;
  const std::string degree(kDegree);
  std::string out;
  out.reserve(kLookTextRoom);
  text_satellite(out, record);
  {
    PieceWriter lines(out);
    put_label(lines, "observer");
    if (record.place) {
      // The place's centre, as the gazetteer gives it; a height only when one is given.
      lines.text(places::place_text(*record.place));
      if (record.site.height_m != 0) {
        lines.text(", ");
        lines.text(height_text(record.site.height_m, record.imperial));
      }
    } else {
      put_site(lines, record.site, record.imperial);
    }
    lines.text('\n');
    put_label(lines, "time");
    // Without a local zone the record's own time text is written as it stands.
    if (record.local != nullptr) {
      lines.text(look_time_text(record));
    } else {
      lines.text(record.time_text);
    }
    lines.text('\n');
    put_line(lines, "elevation", look.elevation);
  }
  text_direction(out, record);
  text_mounting(out, record);
  {
    PieceWriter lines(out);
    put_line(lines, "range_km", look.range_km);
    put_line(lines, "delay_ms", look.delay_ms);
    put_label(lines, "arc");
    put_arc(lines, record.arc);
    lines.text('\n');
  }
  // The mask is blamed only when the satellite is at or above the horizon: with a mask of 5°, an
  // elevation of 3° names the mask and one of -2° names the horizon.
  if (!record.visible) {
    if (record.mask > 0 && look.elevation >= 0) {
      out += "The satellite is below the mask of " + fixed(record.mask, 2) + degree + ".\n";
    } else {
      out += "The satellite is below the horizon.\n";
    }
  }
  text_also(out, record);
  text_beam_and_outages(out, record);
  text_sun_bearing(out, record);
  text_obstacles_and_horizon(out, record);
  text_track(out, record);
  text_receiver(out, record);
  return out;
}

// Needs only the track point, not a Record, so the time is not put into a record's local zone
// here. The result is a single line with its newline included.
std::string format_rotator_position(const sky::TrackPoint& point) {
  return second_text(point.time) + "  commanded azimuth " + azimuth_text(point.azimuth) +
         std::string(kDegree) + "  elevation " + fixed(point.elevation, 2) + std::string(kDegree) +
         "\n";
}

}  // namespace lookangle::dish
