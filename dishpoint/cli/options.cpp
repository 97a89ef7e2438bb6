/*
 * Turns a dishpoint command line into Options or a one-line error, and writes the help and version
 * texts. The table kOptions drives both: names are looked up in it, and its limits serve the range
 * checks as well as the help. parse_command_line walks the arguments with a Cursor, through
 * parse_long or parse_short, to apply, which sets a flag itself and hands a value to apply_value
 * and that option's reader. Readers return their message, empty when the value is good, and the
 * first message ends the walk. The declination is worked out only after the walk.
 */
#include "dishpoint/cli/options.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "common/decimal.h"
#include "common/length.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/model/rotator.h"
#include "dishpoint/model/suggest.h"
#include "dishpoint/version.h"
#include "sky/track.h"

namespace lookangle::dish {

namespace {

// Every option, once: what it is called, what it takes and its line of help.
// --help is made from this table, and the tests hold the manual page and the
// README to it.
constexpr std::array<OptionRule, 49> kOptions{{
    {OptionName::height, "height", 'H', "LENGTH",
     "the observer's height above the ellipsoid (30m, 100ft; bare: metres)", -500, 100000, "0",
     OptionKind::length, nullptr, "", false},
    {OptionName::mask, "mask", 'm', "ANGLE", "the lowest usable elevation", -10, 90, "0",
     OptionKind::angle, nullptr, "", false},
    {OptionName::declination, "declination", 'd', "ANGLE",
     "the magnetic declination, with E or W, instead of the World Magnetic Model's", 0, 0, "",
     OptionKind::angle, nullptr, "", false},
    {OptionName::time, "time", 't', "TIME", "the instant of the look, in UTC: 2026-12-24T12:00Z", 0,
     0, "now", OptionKind::time, nullptr, "now", false},
    {OptionName::local, "local", '\0', "",
     "text times in the system's local time (TZ), with the zone and its offset", 0, 0, "",
     OptionKind::flag, &Options::local, "", false},
    {OptionName::elements, "elements", 'e', "FILE",
     "orbital elements (TLE or OMM) to look satellites up in; repeatable", 0, 0, "",
     OptionKind::file, nullptr, "", true},
    {OptionName::max_age, "max-age", '\0', "DAYS",
     "use elements this far from their epoch at most, at every instant of the run, or 'none'", 0,
     36500, "30", OptionKind::number, nullptr, "none", false},
    {OptionName::list, "list", '\0', "", "list every geosynchronous object of the elements", 0, 0,
     "", OptionKind::flag, &Options::list, "", false},
    {OptionName::update, "update", '\0', "",
     "download the geosynchronous elements into the cache, at most every two hours", 0, 0, "",
     OptionKind::flag, &Options::update, "", false},
    {OptionName::force, "force", '\0', "", "--update within two hours of the last request", 0, 0,
     "", OptionKind::flag, &Options::force, "", false},
    {OptionName::source, "source", '\0', "URL", "the OMM JSON that --update downloads", 0, 0,
     "CelesTrak's GEO group", OptionKind::text, nullptr, "", false},
    {OptionName::ca_file, "ca-file", '\0', "FILE",
     "trust the certificate authorities of this PEM file for --update", 0, 0, "", OptionKind::file,
     nullptr, "", false},
    {OptionName::dish, "dish", '\0', "LENGTH",
     "the dish's diameter, for the beamwidth (60cm, 24in; bare: metres)", 0.1, 100, "",
     OptionKind::length, nullptr, "", false},
    {OptionName::frequency, "frequency", '\0', "GHZ", "the frequency received, for the beamwidth",
     1, 100, "", OptionKind::number, nullptr, "", false},
    {OptionName::beamwidth, "beamwidth", '\0', "DEGREES", "the half-power beamwidth", 0.01, 30, "",
     OptionKind::number, nullptr, "", false},
    {OptionName::eirp, "eirp", '\0', "DBW",
     "the satellite's EIRP toward the site, from the operator's footprint map: a link budget of "
     "the look's path",
     0, 100, "", OptionKind::number, nullptr, "", false},
    {OptionName::efficiency, "efficiency", '\0', "RATIO", "the dish's aperture efficiency", 0.1, 1,
     "0.65", OptionKind::number, nullptr, "", false},
    {OptionName::lnb_noise, "lnb-noise", '\0', "DB",
     "the LNB's noise figure, 0 to 10 dB, or its noise temperature with K, 1K to 3000K", 0, 0,
     "0.7", OptionKind::text, nullptr, "", false},
    {OptionName::symbol_rate, "symbol-rate", '\0', "MBAUD", "the carrier's symbol rate, in Mbaud",
     0.01, 1000, "", OptionKind::number, nullptr, "", false},
    {OptionName::modcod, "modcod", '\0', "MODCOD",
     "the carrier's DVB-S2 modulation and code rate, as 8psk-2/3, for the C/N it needs", 0, 0, "",
     OptionKind::text, nullptr, "", false},
    {OptionName::required_cn, "required-cn", '\0', "DB",
     "the C/N the receiver needs, in dB, instead of --modcod", -10, 40, "", OptionKind::number,
     nullptr, "", false},
    {OptionName::implementation_margin, "implementation-margin", '\0', "DB",
     "what the receiver needs beyond --modcod's threshold, in dB", 0, 10, "0.5", OptionKind::number,
     nullptr, "", false},
    {OptionName::rain_rate, "rain-rate", '\0', "MM_H",
     "R0.01, the rain rate exceeded 0.01 % of an average year at the site, in mm/h", 0, 300, "",
     OptionKind::number, nullptr, "", false},
    {OptionName::availability, "availability", '\0', "PERCENT",
     "the share of an average year the carrier is to come through", 99, 99.999, "99.9",
     OptionKind::number, nullptr, "", false},
    {OptionName::polarisation, "polarisation", '\0', "POLARISATION",
     "the carrier's: horizontal, vertical, circular, right-hand or left-hand", 0, 0, "",
     OptionKind::word, nullptr, "horizontal vertical circular right-hand left-hand", false},
    {OptionName::lnb, "lnb", '\0', "LNB",
     "the LNB, for the IF: universal, a single LO in GHz (10.75), or c-band[=LO] (5.15)", 0, 0, "",
     OptionKind::word, nullptr, "universal c-band", false},
    {OptionName::offset, "offset", '\0', "ANGLE",
     "an offset reflector's offset angle, for the tilt of its face", 0, 45, "", OptionKind::angle,
     nullptr, "", false},
    {OptionName::focal, "focal", '\0', "LENGTH",
     "the reflector's focal length, for the LNBs of --also (45cm; bare: metres)", 0.05, 10, "",
     OptionKind::length, nullptr, "", false},
    {OptionName::motor, "motor", '\0', "[MOUNT]",
     "the motor angle of a polar mount: modified-polar or true-polar", 0, 0, "modified-polar",
     OptionKind::word, nullptr, "", false},
    {OptionName::also, "also", '\0', "SATELLITE",
     "a further satellite beside the main one, for a second feed; repeatable", 0, 0, "",
     OptionKind::text, nullptr, "", true},
    {OptionName::sun_outage, "sun-outage", '\0', "",
     "the Sun-transit outages of the 365 days from TIME", 0, 0, "", OptionKind::flag,
     &Options::sun_outage, "", false},
    {OptionName::sun_bearing, "sun-bearing", '\0', "",
     "when the Sun stands at the satellite's azimuth on TIME's date", 0, 0, "", OptionKind::flag,
     &Options::sun_bearing, "", false},
    {OptionName::obstacle, "obstacle", '\0', "DISTANCE:HEIGHT[:AZIMUTH[:WIDTH]]",
     "does the line of sight clear it? lengths along the ground and above the dish (12m, 40ft; "
     "bare: metres), the true azimuth it stands at (none: in the line of sight) and its width "
     "(1 m); repeatable",
     0, 0, "", OptionKind::text, nullptr, "", true},
    {OptionName::horizon, "horizon", '\0', "FILE",
     "a horizon profile: lines of AZIMUTH ELEVATION, in degrees", 0, 0, "", OptionKind::file,
     nullptr, "", false},
    {OptionName::track, "track", '\0', "DURATION",
     "looks from TIME to TIME + DURATION (90m, 24h, 2d, 3600s)", 0, 0, "", OptionKind::duration,
     nullptr, "", false},
    {OptionName::step, "step", '\0', "DURATION", "the time between the looks of --track", 0, 0,
     "10m", OptionKind::duration, nullptr, "", false},
    {OptionName::rotctld, "rotctld", '\0', "HOST:PORT",
     "drive a rotator through Hamlib's rotctld along --track, from now", 0, 0, "", OptionKind::text,
     nullptr, "", false},
    {OptionName::format, "format", 'f', "FORMAT", "text, json or csv (csv with --batch)", 0, 0,
     "text", OptionKind::word, nullptr, "text json csv", false},
    {OptionName::units, "units", '\0', "UNITS",
     "the text form's lengths in metric or imperial (feet and inches); JSON and CSV stay in metres",
     0, 0, "metric", OptionKind::word, nullptr, "metric imperial", false},
    {OptionName::batch, "batch", 'b', "",
     "read SATELLITE LONGITUDE LATITUDE, or the columns a header names, from each line of input", 0,
     0, "", OptionKind::flag, &Options::batch, "", false},
    {OptionName::jobs, "jobs", 'j', "N",
     "compute the batch in N threads at once (0: one for each processor)", 0, 1024, "1",
     OptionKind::number, nullptr, "", false},
    {OptionName::columns, "columns", '\0', "LIST",
     "the batch's columns, by name, for a file without a header: id,satellite,longitude,latitude",
     0, 0, "", OptionKind::text, nullptr, "", false},
    {OptionName::separator, "separator", '\0', "SEPARATOR",
     "what separates the batch's columns: ',', ';' or 'tab' (default: the header's, else blanks "
     "or a comma)",
     0, 0, "", OptionKind::word, nullptr, "", false},
    {OptionName::svg, "svg", 's', "FILE", "also write a sky chart to FILE ('-': standard output)",
     0, 0, "", OptionKind::file, nullptr, "", false},
    {OptionName::positive, "positive", '\0', "SIDE",
     "count longitudes without E or W as east (maps, GPS) or west (lookangle)", 0, 0, "",
     OptionKind::word, nullptr, "", false},
    {OptionName::title, "title", '\0', "TEXT",
     "the sky chart's title, such as the customer's name or address", 0, 0, "", OptionKind::text,
     nullptr, "", false},
    {OptionName::completions, "completions", '\0', "SHELL",
     "print the completion script for bash, zsh or fish and exit", 0, 0, "", OptionKind::word,
     nullptr, "bash zsh fish", false},
    {OptionName::help, "help", 'h', "", "display this help and exit", 0, 0, "", OptionKind::flag,
     &Options::help, "", false},
    {OptionName::version, "version", 'V', "", "output version information and exit", 0, 0, "",
     OptionKind::flag, &Options::version, "", false},
}};

// Tells a negative angle from a cluster of short options, so that -2.24, -.5 and -:7 are read as
// operands. This holds only while no option in the table has a digit, a point or a colon as its
// short name. A lone hyphen is not an angle; parse_command_line takes it as an operand by a test
// of its own.
bool looks_like_angle(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.' || arg[1] == ':');
}

// A limit as the help and the messages show it: the shortest form.
std::string limit_text(double value) { return shortest_fixed_text(value); }

// The advice for an option's value written with a decimal comma, that
// `reads` takes with a point: "write 0.6 (a point, not a comma)".
template <class Reads>
std::optional<std::string> comma_advice(std::string_view value, Reads&& reads) {
  return decimal_comma_advice(value, std::forward<Reads>(reads));
}

// Both limits belong to the range, so --mask 90 is good. A NaN fails both comparisons and counts
// as outside. Call this only for a rule that has limits: with the table's 0 and 0, which stand for
// none, nothing but zero would pass.
bool within(const OptionRule& rule, double value) {
  return value >= rule.low && value <= rule.high;
}

// A decimal number in the option's range, into `target`; the error, if any.
// `unit` follows the limits in the message (" m"), `what` names the number.
std::string read_number(std::string_view value, const OptionRule& rule, std::string_view what,
                        std::string_view unit, std::optional<double>& target) {
  // The label repeats the option and the value as typed, so that the message makes sense on its
  // own, without the command line beside it.
  const std::string label = "--" + std::string(rule.long_name) + " " + quoted(value) + ": ";
  const std::optional<double> read = read_decimal(value);
  if (!read) {
    // The advice comes first because it is the more exact message: it is given when the value
    // would be a number with a point for its comma. Otherwise the plain message names what was
    // expected, such as days or GHz.
    return label + comma_advice(value, [](std::string_view mended) {
                     return read_decimal(mended).has_value();
                   }).value_or("not a number of " + std::string(what));
  }
  const double number = *read;
  if (!within(rule, number)) {
    return label + "outside " + limit_text(rule.low) + " to " + limit_text(rule.high) +
           std::string(unit);
  }
  // Adding 0.0 turns a negative zero into a plain one, so that an input of -0 is not printed later
  // with a minus sign. The target is written only here, after all the checks, and keeps its
  // earlier value when there is an error.
  target = number + 0.0;
  return {};
}

// A length in the option's range (its limits in metres), into `target`; the
// error, if any. A bare --dish of more than a few metres is questioned.
std::string read_length_value(std::string_view value, const OptionRule& rule,
                              std::optional<double>& target) {
  const std::string label = "--" + std::string(rule.long_name) + " " + quoted(value) + ": ";
  const LengthRead read = read_length(value);
  if (!read.length) {
    // A unit unknown or a decimal comma: read_length's advice; else not a number at all.
    return label + (read.problem.starts_with("not a length") ? std::string("not a number of metres")
                                                             : read.problem);
  }
  // The question comes before the range check, because a bare number can lie within 0.1 to 100 m
  // and still have been meant in another unit. Only --dish is asked; --height and --focal go
  // straight to their limits.
  if (rule.name == OptionName::dish) {
    if (std::optional<std::string> question = bare_dish_question(value)) {
      return label + *question;
    }
  }
  // The comparison is made after conversion, in metres, whatever unit was typed: 24in is 0.6096 m
  // and lies within the limits of --dish, 0.1 to 100.
  if (!within(rule, read.length->metres)) {
    return label + "outside " + limit_text(rule.low) + " to " + limit_text(rule.high) + " m";
  }
  target = read.length->metres + 0.0;
  return {};
}

}  // namespace

std::string read_option_number(std::string_view value, const OptionRule& rule,
                               std::string_view what, std::string_view unit,
                               std::optional<double>& target) {
  // Gives code outside this file the same number reading, with the same limits and wording, since
  // read_number itself has internal linkage.
  return read_number(value, rule, what, unit, target);
}

namespace {

// An obstacle's DISTANCE:HEIGHT[:AZIMUTH[:WIDTH]]: lengths (a bare number
// metres), and the azimuth a decimal number of degrees; none when it is not
// of that form, with a length's own problem (a unit unknown) in `problem`.
std::optional<std::vector<double>> obstacle_parts(std::string_view value,
                                                  std::string* problem = nullptr) {
  std::vector<double> parts;
  // Each turn reads the text up to the next colon, and the turn that finds no colon is the last.
  // With 12m:5:180 the parts become 12, 5 and 180. A part that cannot be read ends the whole
  // reading at once, as a later part would be taken for the wrong figure if one were skipped.
  for (std::string_view rest = value;;) {
    const auto colon = rest.find(':');
    const std::string_view part = rest.substr(0, colon);
    std::optional<double> number;
    // Two parts already read means that this one is the azimuth, the only figure that is not a
    // length. The others go through read_length and end up in metres, so 40ft is kept as 12.192.
    if (parts.size() == 2) {
      number = read_decimal(part);
    } else if (const LengthRead length = read_length(part); length.length) {
      number = length.length->metres;
    } else if (problem != nullptr && problem->empty() &&
               !length.problem.starts_with("not a length")) {
      *problem = length.problem;
    }
    if (!number) {
      return std::nullopt;
    }
    parts.push_back(*number);
    if (colon == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(colon + 1);
  }
  // Distance and height are required, azimuth and width may be left out. The functions that use
  // the result index the first two parts without a check and rely on this test.
  if (parts.size() < 2 || parts.size() > 4) {
    return std::nullopt;
  }
  return parts;
}

// What is out of range among an obstacle's figures (two to four of them:
// metres, metres, degrees, metres); empty for nothing.
std::string obstacle_range_problem(const std::vector<double>& parts) {
  const double distance = parts[0];
  const double height = parts[1];
  // Zero gets a message of its own before the range check, which would also refuse it but would
  // not say why.
  if (distance == 0) {
    return "an obstacle at distance 0 stands at the dish, not in front of it";
  }
  // The conditions here are written as "not within" rather than "below or above", so that a NaN,
  // for which every comparison is false, is refused too.
  if (!(distance >= 0.1 && distance <= 100000)) {
    return "a distance outside 0.1 to 100000 m";
  }
  // The height may be negative, for an obstacle whose top lies below the dish.
  if (!(height >= -1000 && height <= 10000)) {
    return "a height outside -1000 to 10000 m";
  }
  if (parts.size() > 2 && !(parts[2] >= 0 && parts[2] <= 360)) {
    return "an azimuth outside 0 to 360 degrees";
  }
  if (parts.size() > 3 && !(parts[3] >= 0.01 && parts[3] <= 10000)) {
    return "a width outside 0.01 to 10000 m";
  }
  return {};
}

std::string apply_obstacle(Options& options, std::string_view value, const std::string& label) {
  std::string problem;
  // The value passes through three stages: its form, then its ranges, then the conversion into a
  // sky::Obstacle. Nothing is added to the options until all three are through, so a refused value
  // leaves no half-filled obstacle behind.
  const std::optional<std::vector<double>> parts = obstacle_parts(value, &problem);
  if (!parts) {
    // The whole value is tried again with its comma mended, not a single part. The lambda passes
    // no problem string, as only success matters there, and the problem from the first reading
    // stays as it was for the message below.
    if (std::optional<std::string> advice = comma_advice(
            value, [](std::string_view mended) { return obstacle_parts(mended).has_value(); })) {
      return label + *advice;
    }
    return label + (problem.empty() ? std::string() : problem + "; ") +
           "not DISTANCE:HEIGHT[:AZIMUTH[:WIDTH]]: metres, metres, degrees true, metres";
  }
  if (const std::string range = obstacle_range_problem(*parts); !range.empty()) {
    return label + range;
  }
  sky::Obstacle obstacle{(*parts)[0], (*parts)[1] + 0.0};
  if (parts->size() > 2) {
    // North is stored as 0 and never as 360, so one direction has one value. Adding 0.0 removes
    // the sign of a negative zero, as it does for the height above.
    obstacle.azimuth = (*parts)[2] == 360 ? 0 : (*parts)[2] + 0.0;
  }
  if (parts->size() > 3) {
    obstacle.width_m = (*parts)[3];
  }
  // Each --obstacle adds to the list, whereas most options replace what an earlier one set.
  options.obstacles.push_back(obstacle);
  return {};
}

std::string apply_duration(Options& options, const OptionRule& rule, std::string_view value,
                           const std::string& label) {
  // --track and --step share this reader and differ only in the field they set and in the lower
  // limit of a step. The table holds no limits for either, so the check of the step is written out
  // below.
  const sky::DurationValue duration = sky::parse_duration(value);
  if (!duration.error.empty()) {
    if (std::optional<std::string> advice = comma_advice(value, [](std::string_view mended) {
          return sky::parse_duration(mended).error.empty();
        })) {
      return label + *advice;
    }
    // This message starts with the option's name alone, where the others start with the label,
    // which also quotes the value.
    return "--" + std::string(rule.long_name) + " " + duration.error;
  }
  if (rule.name == OptionName::step) {
    if (duration.seconds < 1) {
      return label + "a step of less than 1 s";
    }
    options.step_s = duration.seconds;
  } else {
    options.track_s = duration.seconds;
  }
  return {};
}

// A whole number of threads in the option's range.
std::string apply_jobs(Options& options, const OptionRule& rule, std::string_view value,
                       const std::string& label) {
  unsigned jobs = 0;
  // from_chars skips no blanks and takes no plus sign, and for an unsigned number no minus sign
  // either. So -1 is an invalid argument, and 1.5 or 4x stop before the end of the text; all three
  // are reported as not a whole number.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (value.empty() || error == std::errc::invalid_argument || end != value.data() + value.size()) {
    return label + "not a whole number of threads (0 for one a processor)";
  }
  // A number too large for unsigned still has its digits consumed, so 99999999999 passes the test
  // above and is reported here as out of range, like 2000. The lower limit needs no test, being 0
  // for an unsigned number.
  if (error == std::errc::result_out_of_range || jobs > rule.high) {
    return label + "outside " + limit_text(rule.low) + " to " + limit_text(rule.high);
  }
  options.jobs = jobs;
  return {};
}

std::string apply_rotctld(Options& options, std::string_view value, const std::string& label) {
  RotatorAddress address = parse_rotator_address(value);
  if (!address.error.empty()) {
    return label + address.error;
  }
  options.rotctld = std::move(address);
  return {};
}

// An angle without a letter in the option's range, into `target`; the error, if any.
std::string read_plain_angle(const OptionRule& rule, std::string_view value,
                             const std::string& label, double& target) {
  // --mask and --offset are both read as the mask kind of angle; what differs is the range, -10 to
  // 90 or 0 to 45, which comes from the rule. The target is written only when the angle is good.
  const AngleValue angle = check_angle(value, AngleKind::mask);
  if (!angle.error.empty()) {
    return label + angle_comma_advice(value, AngleKind::mask).value_or(angle.error);
  }
  if (!within(rule, angle.degrees)) {
    return label + "outside " + limit_text(rule.low) + "\u00B0 to " + limit_text(rule.high) +
           "\u00B0";
  }
  target = angle.degrees;
  return {};
}

std::string apply_mask(Options& options, const OptionRule& rule, std::string_view value,
                       const std::string& label) {
  return read_plain_angle(rule, value, label, options.mask);
}

std::string apply_offset(Options& options, const OptionRule& rule, std::string_view value,
                         const std::string& label) {
  // read_plain_angle writes to a plain double, so the value is held here and copied over only on
  // success. After an error options.offset is still as it was, and not 0.
  double offset = 0;
  std::string error = read_plain_angle(rule, value, label, offset);
  if (error.empty()) {
    options.offset = offset;
  }
  return error;
}

std::string apply_motor(Options& options, std::string_view value, const std::string& label) {
  // The empty value is what parse_long passes for a bare --motor, whose mount may be left out. It
  // must go on meaning modified-polar, the default that the table shows in the help.
  if (value.empty() || value == "modified-polar") {
    options.motor = Mount::modified_polar;
  } else if (value == "true-polar") {
    options.motor = Mount::true_polar;
  } else {
    return label + "not one of modified-polar, true-polar";
  }
  return {};
}

std::string apply_time(Options& options, std::string_view value, const std::string& label) {
  if (value == "now") {
    // "now" clears the field rather than storing the present instant, so it also undoes a --time
    // given earlier on the line.
    options.time.reset();
    return {};
  }
  const sky::TimeValue time = sky::parse_time(value);
  if (!time.error.empty()) {
    return label + time.error;
  }
  options.time = time.instant;
  return {};
}

std::string apply_completions(Options& options, std::string_view value, const std::string& label) {
  // The shells named here must match those of completion_script, which returns an empty string for
  // another name, and the words of the table's entry. A new shell has to be added in all three
  // places.
  if (value != "bash" && value != "zsh" && value != "fish") {
    return label + "not one of bash, zsh, fish";
  }
  options.completions = std::string(value);
  return {};
}

std::string apply_separator(Options& options, std::string_view value, const std::string& label) {
  // The field is assigned before it is tested, so a name that is not known leaves it empty and
  // yields the message.
  options.separator = separator_named(value);
  return options.separator ? std::string() : label + "not one of ',', ';', tab";
}

// --columns: names separated by commas, blanks around them not part of them.
std::string apply_columns(Options& options, std::string_view value, const std::string& label) {
  // A second --columns replaces the first list and does not extend it.
  options.columns.clear();
  for (std::string_view rest = value;;) {
    const auto comma = rest.find(',');
    const std::string_view name = trim(rest.substr(0, comma), " ");
    // This catches an empty value, two commas in a row and a comma at the end alike. From "id,
    // satellite" come the names id and satellite, the blank trimmed away.
    if (name.empty()) {
      return label +
             "an empty name: give the names separated by commas, as "
             "id,satellite,longitude,latitude";
    }
    options.columns.emplace_back(name);
    if (comma == std::string_view::npos) {
      return {};
    }
    rest.remove_prefix(comma + 1);
  }
}

std::string apply_format(Options& options, std::string_view value, const std::string& label) {
  if (value == "text") {
    options.format = Format::text;
  } else if (value == "json") {
    options.format = Format::json;
  } else if (value == "csv") {
    options.format = Format::csv;
  } else {
    return label + "not one of text, json, csv";
  }
  return {};
}

// The value of an option with one, checked, into `options`; an empty string
// when it is good. `label` starts its messages.
std::string apply_value(Options& options, const OptionRule& rule, std::string_view value,
                        const std::string& label) {
  switch (rule.name) {
    case OptionName::height: {
      std::optional<double> metres;
      std::string error = read_length_value(value, rule, metres);
      // The height is a plain number, not an optional, so it becomes 0 when the value is refused;
      // the error returned with it stops the parse.
      options.height_m = metres.value_or(0);
      return error;
    }
    case OptionName::elements:
      options.elements.emplace_back(value);
      return {};
    case OptionName::max_age:
      // The word is tested before the number is read, since read_number would refuse it. An empty
      // max_age stands for no limit, which is not the same as 0 days.
      if (value == "none") {
        options.max_age.reset();
        return {};
      }
      return read_number(value, rule, "days", " days", options.max_age);
    case OptionName::dish:
      return read_length_value(value, rule, options.dish_m);
    case OptionName::frequency:
      return read_number(value, rule, "GHz", " GHz", options.frequency_ghz);
    case OptionName::beamwidth:
      return read_number(value, rule, "degrees", "\u00B0", options.beamwidth);
    case OptionName::source:
      // The table calls this option text, not a file, so the check for an empty value in apply
      // does not cover it.
      if (value.empty()) {
        return label + "no URL given";
      }
      options.source = std::string(value);
      return {};
    case OptionName::ca_file:
      options.ca_file = std::string(value);
      return {};
    case OptionName::offset:
      return apply_offset(options, rule, value, label);
    case OptionName::focal:
      return read_length_value(value, rule, options.focal_m);
    case OptionName::motor:
      return apply_motor(options, value, label);
    case OptionName::also:
      if (value.empty()) {
        return label + "no satellite named";
      }
      options.also.emplace_back(value);
      return {};
    case OptionName::obstacle:
      return apply_obstacle(options, value, label);
    case OptionName::horizon:
      options.horizon = std::string(value);
      return {};
    case OptionName::track:
    case OptionName::step:
      return apply_duration(options, rule, value, label);
    case OptionName::rotctld:
      return apply_rotctld(options, value, label);
    case OptionName::mask:
      return apply_mask(options, rule, value, label);
    case OptionName::declination:
      // Read once the whole line is: --positive may come after it.
      options.declination_given = std::string(value);
      return {};
    case OptionName::positive:
      if (value == "east") {
        options.positive = BareSign::east;
      } else if (value == "west") {
        options.positive = BareSign::west;
      } else {
        return label + "not east or west";
      }
      return {};
    case OptionName::time:
      return apply_time(options, value, label);
    case OptionName::format:
      return apply_format(options, value, label);
    case OptionName::units:
      if (value != "metric" && value != "imperial") {
        return label + "not metric or imperial";
      }
      options.imperial = value == "imperial";
      return {};
    case OptionName::svg:
      options.svg = std::string(value);
      return {};
    case OptionName::columns:
      return apply_columns(options, value, label);
    case OptionName::jobs:
      return apply_jobs(options, rule, value, label);
    case OptionName::separator:
      return apply_separator(options, value, label);
    case OptionName::title:
      options.title = std::string(value);
      return {};
    case OptionName::completions:
      return apply_completions(options, value, label);
    case OptionName::eirp:
    case OptionName::efficiency:
    case OptionName::lnb_noise:
    case OptionName::symbol_rate:
    case OptionName::modcod:
    case OptionName::required_cn:
    case OptionName::implementation_margin:
    case OptionName::rain_rate:
    case OptionName::availability:
    case OptionName::polarisation:
    case OptionName::lnb:
      // These options describe the receiving side and are kept together in options.receiver. They
      // get the rule and the label as well, so that limits and messages come from the same place
      // as for the others. An option added to the group needs its case above, or it falls to the
      // default and its value is dropped without a message.
      return apply_receiver_option(options.receiver, rule, value, label);
    default:
      break;  // a flag: the table's
  }
  return {};
}

// An option given, its value checked, into `options`; an empty string when
// it is good.
std::string apply(Options& options, const OptionRule& rule, std::string_view value) {
  // Records that the option stood on the line, whatever its value, so that a default can be told
  // from the same value typed out. An option repeated is recorded once, and one whose value is
  // then refused is recorded too.
  if (!was_given(options, rule.name)) {
    options.given.push_back(rule.name);
  }
  // A rule with a member pointer is a flag, and setting that member is all it needs. A new flag
  // therefore takes only its table entry, with no case in apply_value.
  if (rule.flag != nullptr) {
    options.*rule.flag = true;
    return {};
  }
  const std::string label = "--" + std::string(rule.long_name) + " " + quoted(value) + ": ";
  // Checked here for every option that takes a file, so that --svg= or --elements "" is refused
  // before the case for it runs.
  if (rule.kind == OptionKind::file && value.empty()) {
    return label + "no file named";
  }
  return apply_value(options, rule, value, label);
}

// ": did you mean --frequency?" for a long name that is one slip from a
// known one, else nothing.
std::string suggestion(std::string_view name) {
  // The names go in with the table's order, and nearest_words returns positions in that list,
  // which is why its results can be used as indexes into known.
  std::vector<std::string_view> known;
  known.reserve(kOptions.size());
  for (const auto& rule : kOptions) {
    known.push_back(rule.long_name);
  }
  std::vector<std::string> shown;
  for (const std::size_t near : nearest_words(name, known, 3)) {
    shown.push_back("--" + std::string(known[near]));
  }
  return shown.empty() ? std::string() : ": did you mean " + alternatives(shown) + "?";
}

// The option a long name (or a unique prefix of one) names, or an error.
const OptionRule* find_long(std::string_view name, std::string& error) {
  if (name.empty()) {
    return nullptr;  // "--=x": the caller names the whole argument
  }
  std::vector<const OptionRule*> found;
  for (const auto& rule : kOptions) {
    // An exact name wins at once over longer names that begin with it: --lnb is found although
    // --lnb-noise starts the same way. Without this test such a name would be reported as
    // ambiguous.
    if (rule.long_name == name) {
      return &rule;
    }
    if (rule.long_name.view().starts_with(name)) {
      found.push_back(&rule);
    }
  }
  // A prefix is good only when one option begins with it. --hei gives --height, while --he also
  // fits --help and is refused with both names listed. A new option can thus make a prefix
  // ambiguous that was good before.
  if (found.size() == 1) {
    return found.front();
  }
  const std::string shown = quoted("--" + std::string(name));
  if (found.empty()) {
    error = "unknown option " + shown + suggestion(name);
  } else {
    error = "ambiguous option " + shown + ":";
    for (std::size_t i = 0; i < found.size(); ++i) {
      error += (i == 0 ? " --" : ", --") + std::string(found[i]->long_name);
    }
  }
  return nullptr;
}

const OptionRule* find_short(char name) {
  for (const auto& rule : kOptions) {
    // Options without a short name hold '\0' in the table, so a NUL character in an argument has
    // to be kept from matching the first of them.
    if (rule.short_name == name && name != '\0') {
      return &rule;
    }
  }
  return nullptr;
}

// The arguments and the position of the one being read.
struct Cursor {
  std::span<const std::string_view> args;
  std::size_t at;

  [[nodiscard]] bool has_next() const { return at + 1 < args.size(); }
  // Steps on to the value and leaves the position there, so that the loop in parse_command_line
  // moves past it with its own increment. Ask has_next first, as nothing is checked here.
  std::string_view next() { return args[++at]; }
};

// "--name", "--name=value" or "--name value"; returns the error, if any.
std::string parse_long(Cursor& cursor, Options& options) {
  const std::string_view arg = cursor.args[cursor.at];
  const std::string_view body = arg.substr(2);
  const auto equals = body.find('=');
  std::string error;
  // Without an equals sign the position is npos, and substr then takes the whole body as the name.
  const OptionRule* rule = find_long(body.substr(0, equals), error);
  if (rule == nullptr) {
    // An empty error with no rule means that the name itself was empty, as in --=x, and then the
    // whole argument is shown.
    return error.empty() ? "unknown option " + quoted(arg) : error;
  }
  const std::string shown = quoted("--" + std::string(rule->long_name));
  if (rule->kind == OptionKind::flag) {
    // Even an empty value is refused for a flag: --local= is an error, not the same as --local.
    return equals != std::string_view::npos ? "option " + shown + " takes no value"
                                            : apply(options, *rule, {});
  }
  // The bracket that opens the value's name in the table marks a value that may be left out. In
  // "--motor true-polar" the second word is therefore an operand; the mount has to be written
  // --motor=true-polar.
  if (rule->value.view().starts_with('[') && equals == std::string_view::npos) {
    return apply(options, *rule, {});  // a value that may be left out is given only after '='
  }
  if (equals != std::string_view::npos) {
    return apply(options, *rule, body.substr(equals + 1));
  }
  if (!cursor.has_next()) {
    return "option " + shown + " needs a value";
  }
  return apply(options, *rule, cursor.next());
}

// "-x", "-bh" (flags together), "-xVALUE" or "-x VALUE"; returns the error, if any.
std::string parse_short(Cursor& cursor, Options& options) {
  const std::string_view arg = cursor.args[cursor.at];
  // Flags are applied one by one until an option that takes a value, which claims the rest of the
  // argument or else the next one. So -bfcsv sets --batch and then the format csv, and -bf csv
  // does the same.
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const OptionRule* rule = find_short(arg[at]);
    if (rule == nullptr) {
      // The message quotes the whole UTF-8 character, not its first byte, which would be broken
      // text on the terminal. A length of 0 falls back to that one byte.
      const std::size_t length = utf8_length(arg, at);
      return "unknown option " +
             quoted(std::string("-").append(arg.substr(at, length == 0 ? 1 : length)));
    }
    if (rule->kind == OptionKind::flag) {
      static_cast<void>(apply(options, *rule, {}));  // a flag cannot be wrong
      // Stops within the cluster, so that in -hx the help is given and x is not looked at. In -xh
      // the unknown x comes first and is the error.
      if (options.help || options.version) {
        return {};
      }
      continue;
    }
    if (at + 1 < arg.size()) {
      // The rest of the argument is the value as it stands, with no equals sign removed: -H30m
      // gives 30m, but -H=30m gives =30m.
      return apply(options, *rule, arg.substr(at + 1));
    }
    if (!cursor.has_next()) {
      return "option " + quoted(std::string("-") + arg[at]) + " needs a value";
    }
    return apply(options, *rule, cursor.next());
  }
  return {};
}

}  // namespace

std::span<const OptionRule> option_table() { return kOptions; }

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  bool options_ended = false;
  for (Cursor cursor{args, 0}; cursor.at < args.size() && line.error.empty(); ++cursor.at) {
    const std::string_view arg = args[cursor.at];
    // The order of these tests matters. After "--" everything is an operand, even another "--",
    // and negative angles must be caught before the short options would try their first digit.
    if (options_ended || arg == "-" || !arg.starts_with('-') || looks_like_angle(arg)) {
      line.options.operands.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.starts_with("--")) {
      line.error = parse_long(cursor, line.options);
    } else {
      line.error = parse_short(cursor, line.options);
    }
    // The first of --help, --version and --completions answers the whole command line.
    if (line.error.empty() &&
        (line.options.help || line.options.version || line.options.completions)) {
      // Returning here also skips the check of the declination below, so a bad one does not stand
      // in the way of the help. An error earlier on the line still comes first, as it ends the
      // loop.
      return line;
    }
  }
  if (line.error.empty() && line.options.declination_given) {
    const std::string& given = *line.options.declination_given;
    // Only now is it certain how a bare number counts, since --positive may stand anywhere on the
    // line. Of several --declination options the last is kept and checked, as each replaced the
    // text of the one before.
    const AngleValue angle = check_angle(given, AngleKind::declination, line.options.positive);
    if (!angle.error.empty()) {
      line.error = "--declination " + quoted(given) + ": " +
                   angle_comma_advice(given, AngleKind::declination).value_or(angle.error);
    } else {
      line.options.declination = angle.degrees;
    }
  }
  return line;
}

bool was_given(const Options& options, OptionName name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

std::string option_synopsis(const OptionRule& rule) {
  // Four blanks take the place of "-H, ", so that the long names line up whether or not there is a
  // short one.
  std::string text = rule.short_name == '\0' ? "    --" : "-";
  if (rule.short_name != '\0') {
    text += rule.short_name;
    text += ", --";
  }
  text += rule.long_name;
  if (rule.value.view().starts_with('[')) {
    text += "[=";
    // The opening bracket is written before the equals sign instead, and the closing one is still
    // in the value: [MOUNT] becomes --motor[=MOUNT]. A value with brackets further on, like that
    // of --obstacle, takes the plain branch below.
    text += rule.value.view().substr(1);
  } else if (!rule.value.empty()) {
    text += '=';
    text += rule.value;
  }
  return text;
}

std::string option_help(const OptionRule& rule) {
  std::string text(rule.help);
  // Equal limits, 0 and 0 in the table, stand for no range to show. With limits and a default, the
  // line for --max-age ends in ", 0 to 36500 (default 30)".
  if (rule.low < rule.high) {
    text += ", " + limit_text(rule.low) + " to " + limit_text(rule.high) +
            (rule.kind == OptionKind::length ? " m" : "");
  }
  if (!rule.fallback.empty() && rule.name != OptionName::format) {
    text += " (default " + std::string(rule.fallback) + ")";
  }
  return text;
}

std::string help_text() {
  std::string text =
      "Usage: dishpoint [OPTION]... SATELLITE [LONGITUDE LATITUDE | LAT,LON]\n"
      "  or:  dishpoint --batch [OPTION]...\n"
      "  or:  dishpoint --update [--force] [--source=URL] [--ca-file=FILE]\n"
      "Print where to aim a dish at a geostationary satellite: elevation, azimuth,\n"
      "LNB skew, range and delay, and the visible stretch of the arc, on the WGS-84\n"
      "Earth model.\n"
      "\n"
      "Angles are written 19.2E, 0:7:12W, 51:30N, 33.9S; 19.2\u00B0E and 51\u00B030'N are\n"
      "taken too. A longitude other than 0 needs its E or W, unless --positive says\n"
      "how a bare one counts. LAT,LON in signed decimals, east positive, as a map\n"
      "copies it (53.48,-2.24), gives the site too. Without LONGITUDE and LATITUDE\n"
      "the observer's position comes from ICBM_LONG and ICBM_LAT.\n"
      "\n";
  // Each help line starts in this column and wraps at the word before the width.
  constexpr std::size_t kHelpColumn = 28;
  constexpr std::size_t kWidth = 79;
  for (const auto& rule : kOptions) {
    std::string line = "  " + option_synopsis(rule);
    // At least two blanks part the synopsis from its help. A short synopsis is padded to column
    // 28; a longer one pushes the start of its help to the right on the first line only.
    line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
    const std::string help = option_help(rule);
    for (std::string_view rest = help; !rest.empty();) {
      std::size_t take = rest.size();
      if (line.size() + take > kWidth) {
        // Looks back from the last column for a blank to break at. The synopsis of --obstacle
        // takes 52 columns with its blanks, so 27 are left on its first line and 51 on the ones
        // after. The subtraction is unsigned: a synopsis and its two blanks must not exceed
        // kWidth.
        const std::size_t blank = rest.rfind(' ', kWidth - line.size());
        // A word too long for the line is written out whole, past the width, rather than cut.
        take = blank == std::string_view::npos ? rest.size() : blank;
      }
      text += line + std::string(rest.substr(0, take)) + "\n";
      // Drops the blank at the break along with the text written. After the last piece there is no
      // blank, and min keeps the call from removing more than is left, which would be undefined.
      rest.remove_prefix(std::min(rest.size(), take + 1));
      line.assign(kHelpColumn, ' ');
    }
  }
  text +=
      "\n"
      "Exit status: 0 if every look was written, 1 if a batch had bad lines or the\n"
      "output failed, 2 if the command line was wrong.\n";
  return text;
}

std::string version_text() {
  return std::string("dishpoint (lookangle) ") + std::string(kVersion) +
         "\n"
         "Copyright (c) 2026 The lookangle authors. MIT licence.\n";
}

}  // namespace lookangle::dish
