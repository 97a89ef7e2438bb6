#include "dishpoint/options.h"

#include <fast_float/fast_float.h>

#include <array>
#include <system_error>

#include "dishpoint/angles.h"

namespace geosync::dish {

namespace {

enum class Name { height, mask, declination, format, batch, svg, help, version };

struct OptionRule {
  std::string_view long_name;
  char short_name;
  bool takes_value;
  Name name;
};

constexpr std::array<OptionRule, 8> kOptions{{
    {"height", 'H', true, Name::height},
    {"mask", 'm', true, Name::mask},
    {"declination", 'd', true, Name::declination},
    {"format", 'f', true, Name::format},
    {"batch", 'b', false, Name::batch},
    {"svg", 's', true, Name::svg},
    {"help", 'h', false, Name::help},
    {"version", 'V', false, Name::version},
}};

// Keeps "-75", "-.5" and "-:30" out of option parsing, so that a negative angle can be an operand.
// The price is that no short option may be a digit, a point or a colon. A lone "-" is too short to
// match.
bool looks_like_angle(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '-' &&
         ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.' || arg[1] == ':');
}

// The value of an option, checked; an empty string when it is good.
std::string apply(Options& options, const OptionRule& rule, std::string_view value) {
  const std::string label = "--" + std::string(rule.long_name) + " " + quoted(value) + ": ";
  switch (rule.name) {
    case Name::height: {
      double metres = 0;
      const auto* const end = value.data() + value.size();
      const auto result = fast_float::from_chars(value.data(), end, metres);
      if (value.empty() || result.ec != std::errc{} || result.ptr != end) {
        return label + "not a number of metres";
      }
      if (!(metres >= -500 && metres <= 100000)) {
        return label + "outside -500 to 100000 m";
      }
      options.height_m = metres;
      return {};
    }
    case Name::mask:
    case Name::declination: {
      const bool mask = rule.name == Name::mask;
      const AngleValue angle = check_angle(value, mask ? AngleKind::mask : AngleKind::declination);
      if (!angle.error.empty()) {
        return label + angle.error;
      }
      if (mask) {
        options.mask = angle.degrees;
      } else {
        options.declination = angle.degrees;
      }
      return {};
    }
    case Name::format:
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
    case Name::svg:
      if (value.empty()) {
        return label + "no file named";
      }
      options.svg = std::string(value);
      return {};
    case Name::batch:
      options.batch = true;
      return {};
    case Name::help:
      options.help = true;
      return {};
    case Name::version:
      options.version = true;
      return {};
  }
  return {};
}

// The option a long name (or a unique prefix of one) names, or an error.
const OptionRule* find_long(std::string_view name, std::string& error) {
  const OptionRule* found = nullptr;
  int matches = 0;
  for (const auto& rule : kOptions) {
    if (rule.long_name == name) {
      return &rule;
    }
    if (rule.long_name.starts_with(name)) {
      found = &rule;
      ++matches;
    }
  }
  if (matches == 1) {
    return found;
  }
  error =
      (matches == 0 ? "unknown option " : "ambiguous option ") + quoted("--" + std::string(name));
  return nullptr;
}

const OptionRule* find_short(char name) {
  for (const auto& rule : kOptions) {
    if (rule.short_name == name) {
      return &rule;
    }
  }
  return nullptr;
}

}  // namespace

namespace {

// The arguments and the position of the one being read.
struct Cursor {
  std::span<const std::string_view> args;
  std::size_t at;

  [[nodiscard]] bool has_next() const { return at + 1 < args.size(); }
  // Moves the cursor onto the value and so consumes it; the step of the loop in parse_command_line
  // then goes past it. Call it only after has_next has said yes, as the index is not checked here.
  std::string_view next() { return args[++at]; }
};

// "--name", "--name=value" or "--name value"; returns the error, if any.
std::string parse_long(Cursor& cursor, Options& options) {
  const std::string_view body = cursor.args[cursor.at].substr(2);
  const auto equals = body.find('=');
  std::string error;
  const OptionRule* rule = find_long(body.substr(0, equals), error);
  if (rule == nullptr) {
    return error;
  }
  const std::string shown = quoted("--" + std::string(rule->long_name));
  if (!rule->takes_value) {
    return equals != std::string_view::npos ? "option " + shown + " takes no value"
                                            : apply(options, *rule, {});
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
  for (std::size_t at = 1; at < arg.size(); ++at) {
    const OptionRule* rule = find_short(arg[at]);
    const std::string shown = quoted(std::string("-") + arg[at]);
    if (rule == nullptr) {
      return "unknown option " + shown;
    }
    if (!rule->takes_value) {
      static_cast<void>(apply(options, *rule, {}));  // a flag cannot be wrong
      continue;
    }
    if (at + 1 < arg.size()) {
      return apply(options, *rule, arg.substr(at + 1));
    }
    if (!cursor.has_next()) {
      return "option " + shown + " needs a value";
    }
    return apply(options, *rule, cursor.next());
  }
  return {};
}

}  // namespace

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  bool options_ended = false;
  for (Cursor cursor{args, 0}; cursor.at < args.size() && line.error.empty(); ++cursor.at) {
    const std::string_view arg = args[cursor.at];
    if (options_ended || arg == "-" || !arg.starts_with('-') || looks_like_angle(arg)) {
      line.options.operands.emplace_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg.starts_with("--")) {
      line.error = parse_long(cursor, line.options);
    } else {
      line.error = parse_short(cursor, line.options);
    }
  }
  return line;
}

std::string help_text() {
  return "Usage: dishpoint [OPTION]... SATELLITE [LONGITUDE LATITUDE]\n"
         "  or:  dishpoint --batch [OPTION]...\n"
         "Print where to aim a dish at a geostationary satellite: elevation, azimuth,\n"
         "LNB skew, range and delay, and the visible stretch of the arc, on the WGS-84\n"
         "Earth model.\n"
         "\n"
         "Angles are written as in lookangle: 19.2E, 0:7:12W, 51:30N, -75 (a bare\n"
         "number is west or north). Without LONGITUDE and LATITUDE the observer's\n"
         "position comes from ICBM_LONG and ICBM_LAT.\n"
         "\n"
         "  -H, --height=METRES       the observer's height above the ellipsoid,\n"
         "                            -500 to 100000 (default 0)\n"
         "  -m, --mask=ANGLE          the lowest usable elevation, -10 to 90 (default 0)\n"
         "  -d, --declination=ANGLE   the magnetic declination, with E or W; adds the\n"
         "                            magnetic azimuth\n"
         "  -f, --format=FORMAT       text, json or csv (default text, or csv with --batch)\n"
         "  -b, --batch               read SATELLITE LONGITUDE LATITUDE from each line\n"
         "                            of standard input\n"
         "  -s, --svg=FILE            also write a sky chart to FILE ('-': standard\n"
         "                            output, instead of the report)\n"
         "  -h, --help                display this help and exit\n"
         "  -V, --version             output version information and exit\n"
         "\n"
         "Exit status: 0 if every look was written, 1 if a batch had bad lines or the\n"
         "output failed, 2 if the command line was wrong.\n";
}

std::string version_text() {
  return "dishpoint (lookangle) 1.0.0\n"
         "Copyright (c) 2026 The lookangle authors. MIT licence.\n";
}

}  // namespace geosync::dish
