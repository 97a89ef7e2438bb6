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
      : output_(output), layout_(layout), reader_(reader) {}

  // Once the columns are known: the records' layout (with a place's fields
  // for a place column) and CSV's style and header.
  void header_once() {
    if (header_written_) {
      return;
    }
    header_written_ = true;
    layout_.parts.place = reader_.has_place();
    style_ = reader_.style();
    look_header_ = styled_csv(header(layout_), style_);
    if (layout_.format == Format::csv) {
      output_.out(batch_csv_header(look_header_, reader_.carried(), style_));
    }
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
        std::string text = styled_csv(formatted(record, layout_), style_);
        append_batch_csv(text, line, values, style_);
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
        output_.out(batch_csv_error(look_header_, line, error, values, style_));
        break;
    }
    first_ = false;
    output_.message("line " + std::to_string(line) + ": " + error);
    bad_ = true;
  }

  [[nodiscard]] bool bad() const { return bad_; }

 private:
  Output& output_;
  Layout layout_;
  const BatchReader& reader_;
  SheetStyle style_;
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

BatchLook batch_look(const BatchEntry& entry, Elements& elements, const Plan& plan, PlaceBook& book,
                     const Inputs& east_positive) {
  const Inputs& inputs = plan.inputs;
  // The line's own satellite, else the operand's.
  const std::string& satellite = entry.satellite.empty() && !inputs.operands.empty()
                                     ? inputs.operands.front()
                                     : entry.satellite;
  BatchLook look{satellite_named(satellite, elements, plan.settings.time, inputs), {}};
  double height_m = inputs.height_m;
  std::string error = look.satellite.error;
  if (error.empty()) {
    error = batch_height(entry.height, inputs, height_m);
  }
  if (!error.empty()) {
    look.site = SiteValue{{}, error};
  } else if (!entry.place.empty()) {
    look.site = place_site(book, entry.place, height_m);
  } else {
    // A column named lon, lng or long: east positive, unless --positive says.
    const bool east = entry.east_positive && inputs.positive == BareSign::refused;
    look.site = read_site(entry.longitude, entry.latitude, "observer longitude",
                          "observer latitude", east ? east_positive : inputs);
  }
  look.site.site.height_m = height_m;  // the line's own, or --height's
  return look;
}

// A record of the input: its line, and the lines after it while a quoted
// field goes on (a spreadsheet's cell with a line break), joined by "\n".
// `number` ends on its last line. Empty `text` with `ended` at the input's end.
struct InputRecord {
  bool ended = false;
  bool too_long = false;
  std::string text;
};

InputRecord read_record(LineReader& lines, const BatchReader& reader, std::size_t& number) {
  InputRecord record;
  LineReader::Line line = lines.read_line(kBatchLineMax);
  record.ended = line.ended;
  record.too_long = line.too_long;
  record.text = number == 1 ? without_byte_order_mark(line.text) : line.text;
  while (!record.ended && !record.too_long && reader.continues(record.text)) {
    line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;  // the quote that does not end is the record's error
    }
    ++number;
    if (line.too_long || record.text.size() + 1 + line.text.size() > kBatchLineMax) {
      record.too_long = true;
      break;
    }
    record.text += '\n';
    record.text += line.text;
  }
  return record;
}

int run_batch(Console& console, Output& output, const Plan& plan, Elements& elements,
              BatchReader& reader) {
  BatchOutput records(output, plan.layout, reader);
  PlaceBook book(console);
  Inputs east_positive;
  east_positive.positive = BareSign::east;
  LineReader lines(console, [&output] { output.flush(); });
  for (std::size_t next = 1; !output.failed(); ++next) {
    const std::size_t number = next;  // the line the record starts on
    const InputRecord line = read_record(lines, reader, next);
    if (line.ended) {
      break;
    }
    if (line.too_long) {
      records.header_once();
      records.error(number, "longer than " + std::to_string(kBatchLineMax) + " bytes", {});
      continue;
    }
    // A spreadsheet may start its CSV with a byte-order mark (read_record drops it).
    const BatchEntry entry = reader.read(line.text);
    if (!reader.header_error().empty()) {
      output.message("line " + std::to_string(number) + ": " + reader.header_error());
      return output.finish(1);
    }
    if (reader.columns_known() && !reader.named() && !plan.inputs.operands.empty()) {
      // A file without a header names the satellite on each of its lines.
      return usage_error(output, "extra operand " + quoted(plan.inputs.operands.front()) +
                                     " (--batch reads its looks from standard input)");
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
    const BatchLook look = batch_look(entry, elements, plan, book, east_positive);
    if (!look.site.error.empty()) {
      records.error(number, look.site.error, entry.carried);
      continue;
    }
    Record record = compute(*look.satellite.satellite, look.site.site, plan.settings);
    record.place = look.site.place;
    records.look(number, entry.carried, record);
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
  if (inputs.operands.size() > 1) {
    return usage_error(output, "extra operand " + quoted(inputs.operands[1]) +
                                   " (--batch takes one SATELLITE, for every line)");
  }
  Layout names = plan.layout;
  names.parts.place = true;  // a carried column may not take a place's field's name
  BatchReader reader(inputs.separator, inputs.columns, output_names(names),
                     !inputs.operands.empty());
  if (!reader.columns_error().empty()) {
    return usage_error(output, reader.columns_error());
  }
  explain_missing_declination(output, plan.settings);
  return run_batch(console, output, plan, elements, reader);
}

}  // namespace lookangle::dish
