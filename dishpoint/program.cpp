#include "dishpoint/program.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "dishpoint/angles.h"
#include "dishpoint/batch.h"
#include "dishpoint/options.h"
#include "dishpoint/report.h"

namespace geosync::dish {

namespace {

constexpr std::string_view kProgram = "dishpoint";

// Standard output gathered into blocks, standard error line by line, both in
// the console's conventions; the first write error is kept.
class Output {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  explicit Output(Console& console) : console_(console), conventions_(console.conventions()) {}

  void out(std::string_view text) {
    append_text(pending_, text, conventions_);
    if (pending_.size() >= kBlock) {
      flush();
    }
  }

  // Writes "dishpoint: <line>" to standard error.
  void error(std::string_view line) { raw_error(std::string(kProgram) + ": " + std::string(line)); }

  // Writes `line` to standard error as it stands.
  void raw_error(std::string_view line) {
    console_.write_error(to_platform_text(std::string(line) + "\n", conventions_));
  }

  void flush() {
    if (!pending_.empty() && error_ == 0) {
      error_ = console_.write_output(pending_);
    }
    pending_.clear();
  }

  // Writes what is left and closes standard output; the exit status of the run
  // is `status`, or 1 after a write error, which is reported.
  int finish(int status) {
    flush();
    if (error_ == 0) {
      error_ = console_.close_output();
    }
    if (error_ != 0) {
      console_.write_error(
          to_platform_text(system_error_message(kProgram, "write", error_), conventions_));
      return 1;
    }
    return status;
  }

 private:
  Console& console_;
  TextConventions conventions_;
  std::string pending_;
  int error_ = 0;
};

int usage_error(Output& output, std::string_view what) {
  output.error(what);
  output.raw_error("Try 'dishpoint --help'.");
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
  LineSplitter lines([&](std::size_t number, std::string_view line, bool too_long) {
    const std::string where = "line " + std::to_string(number) + ": ";
    if (too_long) {
      output.error(where + "longer than " + std::to_string(kBatchLineMax) + " bytes");
      bad = true;
      return;
    }
    const BatchLine fields = split_batch_line(line);
    if (fields.skip) {
      return;
    }
    if (!fields.error.empty()) {
      output.error(where + fields.error);
      bad = true;
      return;
    }
    const Angles angles = read_angles(fields.fields[0], fields.fields[1], fields.fields[2],
                                      kOperandNames, options.height_m);
    if (!angles.error.empty()) {
      output.error(where + angles.error);
      bad = true;
      return;
    }
    if (format == Format::text && !first) {
      output.out("\n");
    }
    first = false;
    output.out(formatted(compute(angles.satellite, angles.site, options.mask, options.declination),
                         format));
  });
  const auto block = std::make_unique<std::array<char, std::size_t{1} << 16>>();
  for (;;) {
    const std::ptrdiff_t got = console.read_input(block->data(), block->size());
    if (got < 0) {
      output.error("read error: " + error_text(static_cast<int>(-got)));
      return output.finish(1);
    }
    if (got == 0) {
      break;
    }
    lines.feed(std::string_view(block->data(), static_cast<std::size_t>(got)));
  }
  lines.finish();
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
      output.error("cannot write " + quoted(*options.svg) + ": " + error_text(error));
      status = 1;
    }
  }
  output.out(formatted(record, options.format.value_or(Format::text)));
  return output.finish(status);
}

}  // namespace

int run_dishpoint(Console& console, std::span<const std::string_view> args) {
  Output output(console);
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
