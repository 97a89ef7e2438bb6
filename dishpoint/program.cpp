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

std::string formatted(const Record& record, Format format) {
  switch (format) {
    case Format::text:
      return format_text(record);
    case Format::json:
      return format_json(record);
    case Format::csv:
      return format_csv(record);
  }
  return {};
}

// The three angles of one look, each checked; `error` names the first bad one.
struct Angles {
  double satellite = 0;
  sky::Site site{};
  std::string error;
};

Angles read_angles(std::string_view satellite, std::string_view longitude,
                   std::string_view latitude, const std::array<std::string_view, 3>& names,
                   double height_m) {
  Angles angles;
  const std::array<std::pair<std::string_view, AngleKind>, 3> texts{{
      {satellite, AngleKind::longitude},
      {longitude, AngleKind::longitude},
      {latitude, AngleKind::latitude},
  }};
  std::array<double, 3> values{};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const AngleValue value = check_angle(texts.at(i).first, texts.at(i).second);
    if (!value.error.empty()) {
      angles.error =
          std::string(names.at(i)) + " " + quoted(texts.at(i).first) + ": " + value.error;
      return angles;
    }
    values.at(i) = value.degrees;
  }
  angles.satellite = values[0];
  angles.site = {values[2], values[1], height_m};
  return angles;
}

constexpr std::array<std::string_view, 3> kOperandNames{"satellite longitude", "observer longitude",
                                                        "observer latitude"};

int run_batch(Console& console, Output& output, const Options& options) {
  const Format format = options.format.value_or(Format::csv);
  if (format == Format::csv) {
    output.out(csv_header());
  }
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
    const Angles angles = read_angles(fields.fields[0], fields.fields[1], fields.fields[2],
                                      kOperandNames, options.height_m);
    if (!angles.error.empty()) {
      output.message(where + angles.error);
      bad = true;
      continue;
    }
    if (format == Format::text && !first) {
      output.out("\n");
    }
    first = false;
    output.out(formatted(compute(angles.satellite, angles.site, options.mask, options.declination),
                         format));
  }
  if (const int error = lines.read_error()) {
    output.message("read error: " + error_text(error));
    return output.finish(1);
  }
  return output.finish(bad ? 1 : 0);
}

}  // namespace

namespace {

// The look of the operands, the observer's position from the environment
// when only the satellite is given; `error` says what is wrong with them.
Angles operand_angles(Console& console, const Options& options) {
  const auto& operands = options.operands;
  Angles failed;
  if (operands.empty()) {
    failed.error = "missing operand: SATELLITE";
  } else if (operands.size() == 2) {
    failed.error = "missing operand: LATITUDE after LONGITUDE " + quoted(operands[1]);
  } else if (operands.size() > 3) {
    failed.error = "extra operand " + quoted(operands[3]);
  }
  if (!failed.error.empty()) {
    return failed;
  }
  if (operands.size() == 3) {
    return read_angles(operands[0], operands[1], operands[2], kOperandNames, options.height_m);
  }
  const char* longitude = console.environment("ICBM_LONG");
  const char* latitude = console.environment("ICBM_LAT");
  if (longitude == nullptr || latitude == nullptr) {
    failed.error = std::string(
                       "no observer position: give LONGITUDE and LATITUDE, or set ICBM_LONG and "
                       "ICBM_LAT (") +
                   (longitude == nullptr ? "ICBM_LONG" : "ICBM_LAT") + " is not set)";
    return failed;
  }
  return read_angles(operands[0], longitude, latitude,
                     {"satellite longitude", "ICBM_LONG", "ICBM_LAT"}, options.height_m);
}

int run_look(Console& console, Output& output, const Options& options, const Angles& angles) {
  const Record record = compute(angles.satellite, angles.site, options.mask, options.declination);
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
  const Format format = options.format.value_or(Format::text);
  if (format == Format::csv) {
    output.out(csv_header());
  }
  output.out(formatted(record, format));
  return output.finish(status);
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
  if (!options.batch) {
    const Angles angles = operand_angles(console, options);
    if (!angles.error.empty()) {
      return usage_error(output, angles.error);
    }
    return run_look(console, output, options, angles);
  }
  if (options.svg) {
    return usage_error(output, "--svg draws one look and cannot be used with --batch");
  }
  if (!options.operands.empty()) {
    return usage_error(output, "extra operand " + quoted(options.operands.front()) +
                                   " (--batch reads its looks from standard input)");
  }
  return run_batch(console, output, options);
}

}  // namespace geosync::dish
