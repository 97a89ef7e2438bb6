#include "dishpoint/program.h"

#include <array>
#include <optional>
#include <string>

#include "common/io.h"
#include "common/utf8.h"
#include "dishpoint/angles.h"
#include "dishpoint/batch.h"
#include "dishpoint/formats.h"
#include "dishpoint/options.h"
#include "dishpoint/sky_chart.h"
#include "sky/wmm.h"

namespace geosync::dish {

namespace {

constexpr std::string_view kProgram = "dishpoint";

using Output = ProgramOutput;

int usage_error(Output& output, std::string_view what) {
  output.message(what);
  output.raw_message("Try 'dishpoint --help'.");
  // The message is the whole answer: nothing goes to standard output.
  return 2;
}

// What the records of a run look like: the format, and in CSV which rows.
struct Layout {
  Format format;
  bool outage_rows;   // CSV: one row an outage
  bool bearing_rows;  // CSV: one row an instant of the Sun at the azimuth
};

std::string header(const Layout& layout) {
  if (layout.format != Format::csv) {
    return {};
  }
  if (layout.outage_rows) {
    return outage_csv_header();
  }
  return layout.bearing_rows ? bearing_csv_header() : csv_header();
}

std::string formatted(const Record& record, const Layout& layout) {
  switch (layout.format) {
    case Format::text:
      return format_text(record);
    case Format::json:
      return format_json(record);
    case Format::csv:
      if (layout.outage_rows) {
        return format_outage_csv(record);
      }
      return layout.bearing_rows ? format_bearing_csv(record) : format_csv(record);
  }
  return {};
}

// The observer's site from its two angles; `error` names the bad one.
struct SiteValue {
  sky::Site site{};
  std::string error;
};

SiteValue read_site(std::string_view longitude, std::string_view latitude,
                    std::string_view longitude_name, std::string_view latitude_name,
                    double height_m) {
  const AngleValue lon = check_angle(longitude, AngleKind::longitude);
  if (!lon.error.empty()) {
    return {{}, std::string(longitude_name) + " " + quoted(longitude) + ": " + lon.error};
  }
  const AngleValue lat = check_angle(latitude, AngleKind::latitude);
  if (!lat.error.empty()) {
    return {{}, std::string(latitude_name) + " " + quoted(latitude) + ": " + lat.error};
  }
  return {{lat.degrees, lon.degrees, height_m}, {}};
}

// The satellite a SATELLITE text names.
struct SatelliteValue {
  std::optional<Satellite> satellite;
  std::string error;
};

SatelliteValue find_satellite(std::string_view text) {
  const AngleValue value = check_angle(text, AngleKind::longitude);
  if (!value.error.empty()) {
    return {std::nullopt, "satellite longitude " + quoted(text) + ": " + value.error};
  }
  return {stationary_satellite(value.degrees), {}};
}

// One run's settings and layout, from the options.
struct Plan {
  LookSettings settings;
  Layout layout;
};

// The settings the options make, or the usage error that they are.
std::string plan_from(const Options& options, double now, Plan& plan) {
  LookSettings& settings = plan.settings;
  settings.mask = options.mask;
  settings.declination = options.declination;
  settings.time = options.time.value_or(sky::Instant{now});
  if (options.beamwidth && (options.dish_m || options.frequency_ghz)) {
    return "give --beamwidth, or --dish with --frequency, not both";
  }
  if (options.dish_m.has_value() != options.frequency_ghz.has_value()) {
    return options.dish_m ? "--dish needs --frequency for the beamwidth"
                          : "--frequency needs --dish for the beamwidth";
  }
  if (options.beamwidth) {
    settings.beam = Beam{*options.beamwidth, std::nullopt, std::nullopt};
  } else if (options.dish_m) {
    settings.beam = Beam{beamwidth_of(*options.dish_m, *options.frequency_ghz), options.dish_m,
                         options.frequency_ghz};
  }
  if (options.sun_outage && !settings.beam) {
    return "--sun-outage needs a beamwidth: give --beamwidth, or --dish and --frequency";
  }
  settings.sun_outage = options.sun_outage;
  settings.sun_bearing = options.sun_bearing;
  const Format format = options.format.value_or(options.batch ? Format::csv : Format::text);
  if (format == Format::csv && options.sun_outage && options.sun_bearing) {
    return "--sun-outage and --sun-bearing make different CSV rows: ask for one at a time, or use "
           "--format=json";
  }
  plan.layout = {format, options.sun_outage, options.sun_bearing};
  return {};
}

int run_batch(Console& console, Output& output, const Plan& plan, const Options& options) {
  output.out(header(plan.layout));
  bool bad = false;
  bool first = true;
  LineReader lines(console, [&output] { output.flush(); });
  for (std::size_t number = 1; !output.failed(); ++number) {
    const LineReader::Line line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.too_long) {
      output.message(where + "longer than " + std::to_string(kBatchLineMax) + " bytes");
      bad = true;
      continue;
    }
    // A spreadsheet may start its CSV with a byte-order mark.
    const BatchLine fields =
        split_batch_line(number == 1 ? without_byte_order_mark(line.text) : line.text);
    if (fields.skip) {
      continue;
    }
    if (!fields.error.empty()) {
      output.message(where + fields.error);
      bad = true;
      continue;
    }
    const SatelliteValue satellite = find_satellite(fields.fields[0]);
    const SiteValue site = satellite.error.empty()
                               ? read_site(fields.fields[1], fields.fields[2], "observer longitude",
                                           "observer latitude", options.height_m)
                               : SiteValue{{}, satellite.error};
    if (!site.error.empty()) {
      output.message(where + site.error);
      bad = true;
      continue;
    }
    if (plan.layout.format == Format::text && !first) {
      output.out("\n");
    }
    first = false;
    output.out(formatted(compute(*satellite.satellite, site.site, plan.settings), plan.layout));
  }
  if (const int error = lines.read_error()) {
    output.message("read error: " + error_text(error));
    return output.finish(1);
  }
  return output.finish(bad ? 1 : 0);
}

// The observer of one look: the operands, or the environment when only the
// satellite is given.
SiteValue operand_site(Console& console, const Options& options) {
  const auto& operands = options.operands;
  if (operands.empty()) {
    return {{}, "missing operand: SATELLITE"};
  }
  if (operands.size() == 2) {
    return {{}, "missing operand: LATITUDE after LONGITUDE " + quoted(operands[1])};
  }
  if (operands.size() > 3) {
    return {{}, "extra operand " + quoted(operands[3])};
  }
  if (operands.size() == 3) {
    return read_site(operands[1], operands[2], "observer longitude", "observer latitude",
                     options.height_m);
  }
  const char* longitude = console.environment("ICBM_LONG");
  const char* latitude = console.environment("ICBM_LAT");
  if (longitude == nullptr || latitude == nullptr) {
    return {{},
            std::string("no observer position: give LONGITUDE and LATITUDE, or set ICBM_LONG and "
                        "ICBM_LAT (") +
                (longitude == nullptr ? "ICBM_LONG" : "ICBM_LAT") + " is not set)"};
  }
  return read_site(longitude, latitude, "ICBM_LONG", "ICBM_LAT", options.height_m);
}

int run_look(Console& console, Output& output, const Plan& plan, const Options& options,
             const Satellite& satellite, const sky::Site& site) {
  const Record record = compute(satellite, site, plan.settings);
  if (options.svg && *options.svg == "-") {
    output.out(sky_chart(record));
    return output.finish(0);
  }
  int status = 0;
  if (options.svg) {
    if (const int error = console.write_file(*options.svg, sky_chart(record))) {
      output.message("cannot write " + quoted(*options.svg) + ": " + error_text(error));
      status = 1;
    }
  }
  output.out(header(plan.layout));
  output.out(formatted(record, plan.layout));
  return output.finish(status);
}

// Says once why there is no magnetic azimuth, when there is none to give.
void explain_missing_declination(Output& output, const Options& options,
                                 const LookSettings& settings) {
  const double year = sky::decimal_year(settings.time);
  if (!options.declination && !sky::wmm2025_valid(year)) {
    output.message(
        "no magnetic azimuth: the World Magnetic Model 2025 covers 2025.0 to 2030.0, not " +
        fixed(year, 2) + " (give --declination)");
  }
}

}  // namespace

int run_dishpoint(Console& console, std::span<const std::string_view> args) {
  Output output(console, kProgram);
  const CommandLine command = parse_command_line(args);
  if (!command.error.empty()) {
    return usage_error(output, command.error);
  }
  const Options& options = command.options;
  if (options.help || options.version) {
    output.out(options.help ? help_text() : version_text());
    return output.finish(0);
  }
  Plan plan{};
  if (std::string error = plan_from(options, console.now(), plan); !error.empty()) {
    return usage_error(output, error);
  }
  if (!options.batch) {
    // The satellite is named first on the command line: its error comes first.
    const SatelliteValue satellite =
        options.operands.empty() ? SatelliteValue{} : find_satellite(options.operands[0]);
    const SiteValue site =
        satellite.error.empty() ? operand_site(console, options) : SiteValue{{}, satellite.error};
    if (!site.error.empty()) {
      return usage_error(output, site.error);
    }
    explain_missing_declination(output, options, plan.settings);
    return run_look(console, output, plan, options, *satellite.satellite, site.site);
  }
  if (options.svg) {
    return usage_error(output, "--svg draws one look and cannot be used with --batch");
  }
  if (!options.operands.empty()) {
    return usage_error(output, "extra operand " + quoted(options.operands.front()) +
                                   " (--batch reads its looks from standard input)");
  }
  explain_missing_declination(output, options, plan.settings);
  return run_batch(console, output, plan, options);
}

}  // namespace geosync::dish
