// A batch: a look for every line of standard input, each record as it is made.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/decimal.h"
#include "common/io.h"
#include "common/utf8.h"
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

// A batch's records as they go out: the CSV header once the columns are
// known, then a record for every line of data, the look or the error in its
// place.
class BatchOutput {
 public:
  BatchOutput(Output& output, const Layout& layout, const BatchReader& reader)
      : output_(output), layout_(layout), reader_(reader), look_header_(header(layout)) {}

  void header_once() {
    if (!header_written_ && layout_.format == Format::csv) {
      output_.out(batch_csv_header(look_header_, reader_.carried()));
    }
    header_written_ = true;
  }

  void look(std::size_t line, const std::vector<std::string>& values, const Record& record) {
    switch (layout_.format) {
      case Format::text:
        output_.out(first_ ? "" : "\n");
        output_.out(batch_text(formatted(record, layout_), line, reader_.carried(), values));
        break;
      case Format::json:
        // In the room the records before took.
        json_.clear();
        append_json(json_, record);
        output_.out(batch_json_start(line, reader_.carried(), values));
        output_.out(std::string_view(json_).substr(1));
        break;
      case Format::csv: {
        std::string text = formatted(record, layout_);
        append_batch_csv(text, line, values);
        output_.out(text);
        break;
      }
    }
    first_ = false;
  }

  // The error's record, and its message on standard error.
  void error(std::size_t line, const std::string& error, const std::vector<std::string>& values) {
    switch (layout_.format) {
      case Format::text:
        output_.out(first_ ? "" : "\n");
        output_.out(batch_text_error(line, error, reader_.carried(), values));
        break;
      case Format::json:
        output_.out(batch_json_error(line, error, reader_.carried(), values));
        break;
      case Format::csv:
        output_.out(batch_csv_error(look_header_, line, error, values));
        break;
    }
    first_ = false;
    output_.message("line " + std::to_string(line) + ": " + error);
    bad_ = true;
  }

  [[nodiscard]] bool bad() const { return bad_; }

 private:
  Output& output_;
  const Layout& layout_;
  const BatchReader& reader_;
  std::string look_header_;
  std::string json_;  // a JSON record, its room kept for the next
  bool header_written_ = false;
  bool first_ = true;
  bool bad_ = false;
};

// The satellite and the site a batch line asks for, or why it cannot be had.
struct BatchLook {
  SatelliteValue satellite;
  SiteValue site;
};

BatchLook batch_look(const BatchEntry& entry, Elements& elements, const Plan& plan) {
  const Inputs& inputs = plan.inputs;
  BatchLook look{satellite_named(entry.satellite, elements, plan.settings.time, inputs), {}};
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

int run_batch(Console& console, Output& output, const Plan& plan, Elements& elements,
              BatchReader& reader) {
  BatchOutput records(output, plan.layout, reader);
  LineReader lines(console, [&output] { output.flush(); });
  for (std::size_t number = 1; !output.failed(); ++number) {
    const LineReader::Line line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;
    }
    if (line.too_long) {
      records.header_once();
      records.error(number, "longer than " + std::to_string(kBatchLineMax) + " bytes", {});
      continue;
    }
    // A spreadsheet may start its CSV with a byte-order mark.
    const BatchEntry entry =
        reader.read(number == 1 ? without_byte_order_mark(line.text) : line.text);
    if (!reader.header_error().empty()) {
      output.message("line " + std::to_string(number) + ": " + reader.header_error());
      return output.finish(1);
    }
    if (reader.columns_known()) {
      records.header_once();
    }
    if (entry.skip) {
      continue;
    }
    if (!entry.error.empty()) {
      records.error(number, entry.error, entry.carried);
      continue;
    }
    const BatchLook look = batch_look(entry, elements, plan);
    if (!look.site.error.empty()) {
      records.error(number, look.site.error, entry.carried);
      continue;
    }
    records.look(number, entry.carried,
                 compute(*look.satellite.satellite, look.site.site, plan.settings));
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
