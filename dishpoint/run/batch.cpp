// A batch: a look for every line of standard input, each record as it is made.
#include "dishpoint/run/batch.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "common/io.h"
#include "common/utf8.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/out/batch_frame.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/run/batch_reader.h"
#include "dishpoint/run/run.h"
#include "dishpoint/run/site.h"

namespace lookangle::dish {

namespace {

// One batch line's height: the column's, else --height's; the error, if any.
std::string batch_height(std::string_view text, const Inputs& inputs, double& height_m) {
  height_m = inputs.height_m;
  if (text.empty()) {
    return {};
  }
  const std::optional<double> read = read_decimal(text);
  if (!read) {
    return "height " + quoted_field(text) + ": not a number of metres";
  }
  if (!(*read >= inputs.least_height_m && *read <= inputs.greatest_height_m)) {
    return "height " + quoted_field(text) + ": outside " + fixed(inputs.least_height_m, 0) +
           " to " + fixed(inputs.greatest_height_m, 0) + " m";
  }
  height_m = *read + 0.0;
  return {};
}

// The satellite and the site a batch line asks for, or why it cannot be had.
struct BatchLook {
  SatelliteValue satellite;
  SiteValue site;
};

BatchLook batch_look(const BatchEntry& entry, SatelliteValue satellite, const Inputs& inputs) {
  BatchLook look{std::move(satellite), {}};
  double height_m = inputs.height_m;
  std::string error = look.satellite.error;
  if (error.empty()) {
    error = batch_height(entry.height, inputs, height_m);
  }
  look.site = error.empty() ? read_site(entry.longitude, entry.latitude, "observer longitude",
                                        "observer latitude", inputs)
                            : SiteValue{{}, error};
  look.site.site.height_m = height_m;  // the line's own, or --height's
  return look;
}

// Whether `text` is a longitude: a satellite found without the elements.
bool longitude_text(std::string_view text, const Inputs& inputs) {
  return check_angle(text, AngleKind::longitude, inputs.positive).error.empty();
}

}  // namespace

BatchOutput::BatchOutput(BatchSink& sink, const Layout& layout, const BatchReader& reader)
    : sink_(sink), layout_(layout), reader_(reader), look_header_(header(layout)) {}

void BatchOutput::header_once() {
  if (!header_written_ && layout_.format == Format::csv) {
    sink_.out(batch_csv_header(look_header_, reader_.carried()));
  }
  header_written_ = true;
}

void BatchOutput::look(std::size_t line, const std::vector<std::string>& values,
                       const Record& record) {
  switch (layout_.format) {
    case Format::text:
      sink_.record_starts();
      sink_.out(batch_text(formatted(record, layout_), line, reader_.carried(), values));
      break;
    case Format::json:
      // In the room the records before took.
      json_.clear();
      append_json(json_, record);
      sink_.out(batch_json_start(line, reader_.carried(), values));
      sink_.out(std::string_view(json_).substr(1));
      break;
    case Format::csv: {
      std::string text = formatted(record, layout_);
      append_batch_csv(text, line, values);
      sink_.out(text);
      break;
    }
  }
}

void BatchOutput::error(std::size_t line, const std::string& error,
                        const std::vector<std::string>& values) {
  switch (layout_.format) {
    case Format::text:
      sink_.record_starts();
      sink_.out(batch_text_error(line, error, reader_.carried(), values));
      break;
    case Format::json:
      sink_.out(batch_json_error(line, error, reader_.carried(), values));
      break;
    case Format::csv:
      sink_.out(batch_csv_error(look_header_, line, error, values));
      break;
  }
  sink_.message("line " + std::to_string(line) + ": " + error);
  bad_ = true;
}

bool batch_line(std::size_t number, bool too_long, std::string_view text, BatchReader& reader,
                BatchOutput& records, const SatelliteFinder& finder, const Plan& plan,
                const LookSettings& settings, bool& header_error) {
  if (too_long) {
    records.header_once();
    records.error(number, "longer than " + std::to_string(kBatchLineMax) + " bytes", {});
    return true;
  }
  // A spreadsheet may start its CSV with a byte-order mark.
  const BatchEntry entry = reader.read(number == 1 ? without_byte_order_mark(text) : text);
  if (!reader.header_error().empty()) {
    header_error = true;
    return true;
  }
  if (reader.columns_known()) {
    records.header_once();
  }
  if (entry.skip) {
    return true;
  }
  if (!entry.error.empty()) {
    records.error(number, entry.error, entry.carried);
    return true;
  }
  const Inputs& inputs = plan.inputs;
  SatelliteValue satellite;
  if (finder.elements != nullptr) {
    satellite = satellite_named(entry.satellite, *finder.elements, settings.time, inputs);
  } else if (longitude_text(entry.satellite, inputs) ||
             finder.ready->load(std::memory_order_acquire)) {
    satellite = satellite_named(entry.satellite, *finder.shared, settings.time, inputs,
                                *finder.propagators);
  } else {
    return false;  // the elements are read, or indexed, by the writer, at this line
  }
  const BatchLook look = batch_look(entry, std::move(satellite), inputs);
  if (!look.site.error.empty()) {
    records.error(number, look.site.error, entry.carried);
    return true;
  }
  records.look(number, entry.carried, compute(*look.satellite.satellite, look.site.site, settings));
  return true;
}

namespace {

int run_batch(Console& console, Output& output, const Plan& plan, Elements& elements,
              BatchReader& reader) {
  OutputSink sink(output);
  BatchOutput records(sink, plan.layout, reader);
  std::function<void()> before_read = [&output] { output.flush(); };
  LineReader lines(console, [&before_read] { before_read(); });
  const SatelliteFinder finder{&elements, nullptr, nullptr, nullptr};
  const unsigned jobs = jobs_of(plan.inputs.jobs, console.cores());
  bool jobs_tried = jobs <= 1;
  for (std::size_t number = 1; !output.failed(); ++number) {
    if (!jobs_tried && reader.columns_known()) {
      jobs_tried = true;
      // The header is read: the other lines are each a look of their own.
      const int status = run_batch_jobs(output, plan, elements, reader, lines, before_read, number,
                                        sink, records, jobs);
      if (status >= 0) {
        return status;
      }
    }
    const LineReader::Line line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;
    }
    bool header_error = false;
    batch_line(number, line.too_long, line.text, reader, records, finder, plan, plan.settings,
               header_error);
    if (header_error) {
      output.message("line " + std::to_string(number) + ": " + reader.header_error());
      return output.finish(1);
    }
  }
  records.header_once();
  if (const int error = lines.read_error()) {
    output.message("read error: " + error_text(error));
    return output.finish(1);
  }
  return output.finish(records.bad() ? 1 : 0);
}

}  // namespace

int run_batch_command(Console& console, Output& output, Plan& plan, Elements& elements) {
  const Inputs& inputs = plan.inputs;
  if (std::string error = command_rule(plan, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  BatchReader reader(inputs.separator, inputs.columns, output_names(plan.layout));
  if (!reader.columns_error().empty()) {
    return usage_error(output, reader.columns_error());
  }
  explain_missing_declination(output, plan.settings);
  return run_batch(console, output, plan, elements, reader);
}

}  // namespace lookangle::dish
