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
  // Set before any check, so an empty column and a refused one both leave --height's value behind.
  height_m = inputs.height_m;
  if (text.empty()) {
    return {};
  }
  const std::optional<double> read = read_decimal(text);
  if (!read) {
    return "height " + quoted_field(text) + ": not a number of metres";
  }
  // The range is tested as a negation so that a NaN, which fails both comparisons, would be
  // refused too.
  if (!(*read >= inputs.least_height_m && *read <= inputs.greatest_height_m)) {
    return "height " + quoted_field(text) + ": outside " + fixed(inputs.least_height_m, 0) +
           " to " + fixed(inputs.greatest_height_m, 0) + " m";
  }
  // Adding 0.0 turns a negative zero into a plain zero, so a height of "-0" keeps no sign.
  height_m = *read + 0.0;
  return {};
}

// The satellite and the site a batch line asks for, or why it cannot be had.
struct BatchLook {
  SatelliteValue satellite;
  SiteValue site;
};

// The first error wins, in the order satellite, height, site. Whichever it is ends up in
// look.site.error, the one place batch_line checks.
BatchLook batch_look(const BatchEntry& entry, SatelliteValue satellite, const LineTools& tools) {
  const Inputs& inputs = tools.plan->inputs;
  BatchLook look{std::move(satellite), {}};
  double height_m = inputs.height_m;
  // Read from `look`, since the parameter has been moved from.
  std::string error = look.satellite.error;
  if (error.empty()) {
    error = batch_height(entry.height, inputs, height_m);
  }
  if (!error.empty()) {
    look.site = SiteValue{{}, error};
  } else if (!entry.place.empty()) {
    look.site = place_site(*tools.places, entry.place, height_m);
  } else {
    // A column named lon, lng or long: east positive, unless --positive says.
    const bool east = entry.east_positive && inputs.positive == BareSign::refused;
    look.site = read_site(entry.longitude, entry.latitude, "observer longitude",
                          "observer latitude", east ? *tools.east_positive : inputs);
  }
  // Needed after read_site as well: tools.east_positive is a default Inputs but for its sign rule
  // and knows nothing of --height.
  look.site.site.height_m = height_m;  // the line's own, or --height's
  return look;
}

// Whether `text` is a longitude: a satellite found without the elements.
bool longitude_text(std::string_view text, const Inputs& inputs) {
  // Such a line needs no elements, so a job can answer it before they are ready.
  return check_angle(text, AngleKind::longitude, inputs.positive).error.empty();
}

}  // namespace

// The layout is copied because take_columns changes it; the sink and the reader are only referred
// to and must outlive this object.
BatchOutput::BatchOutput(BatchSink& sink, const Layout& layout, const BatchReader& reader)
    : sink_(sink), layout_(layout), reader_(reader) {}

void BatchOutput::take_columns() {
  // The place flag and the style come first, as the header line is built from both. It is kept for
  // error rows too, not just for the top of the output.
  layout_.parts.place = reader_.has_place();
  style_ = reader_.style();
  look_header_ = styled_csv(header(layout_), style_);
}

void BatchOutput::header_once() {
  if (header_written_) {
    return;
  }
  header_written_ = true;
  // Done for every format, not only CSV: text and JSON records also depend on the place flag, so
  // this must run before the first look or error.
  take_columns();
  if (layout_.format == Format::csv) {
    sink_.out(batch_csv_header(look_header_, reader_.carried(), style_));
  }
}

void BatchOutput::header_elsewhere() {
  // With the flag set, a later header_once returns at once and writes nothing.
  header_written_ = true;
  take_columns();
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
      // The line number and carried values open the JSON object, so the record's own opening
      // brace, its first character, is dropped to make the two parts one object.
      sink_.out(batch_json_start(line, reader_.carried(), values));
      sink_.out(std::string_view(json_).substr(1));
      break;
    case Format::csv: {
      std::string text = styled_csv(formatted(record, layout_), style_);
      append_batch_csv(text, line, values, style_);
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
      sink_.out(batch_csv_error(look_header_, line, error, values, style_));
      break;
  }
  // The error goes out twice: as a record in the line's place, and as a message here. The bad_
  // flag then makes the batch finish with status 1.
  sink_.message("line " + std::to_string(line) + ": " + error);
  bad_ = true;
}

bool batch_line(std::size_t number, bool too_long, std::string_view text, BatchReader& reader,
                BatchOutput& records, const LineTools& tools, LineStop& stop) {
  if (too_long) {
    records.header_once();
    // An overlong line is never split into fields, so it has no carried values to show.
    records.error(number, "longer than " + std::to_string(kBatchLineMax) + " bytes", {});
    return true;
  }
  const BatchEntry entry = reader.read(text);
  if (!reader.header_error().empty()) {
    stop = LineStop::header_error;
    return true;
  }
  const Inputs& inputs = tools.plan->inputs;
  // Tested before header_once, so that a batch stopped here has written nothing for the line.
  if (reader.columns_known() && !reader.named() && !inputs.operands.empty()) {
    stop = LineStop::extra_operand;  // a file without a header names each line's satellite
    return true;
  }
  // Blank and comment lines ahead of the header leave the columns unknown, and CSV's header waits
  // for them. The input's header line itself arrives here as a skipped entry, so it brings out
  // CSV's header but no record.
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
  // The line's own satellite, else the operand's.
  const std::string& named = entry.satellite.empty() && !inputs.operands.empty()
                                 ? inputs.operands.front()
                                 : entry.satellite;
  const SatelliteFinder& finder = tools.finder;
  const sky::Instant time = tools.settings->time;
  SatelliteValue satellite;
  if (finder.elements != nullptr) {
    satellite = satellite_named(named, *finder.elements, time, inputs);
  } else if (longitude_text(named, inputs) || finder.ready->load(std::memory_order_acquire)) {
    satellite = satellite_named(named, *finder.shared, time, inputs, *finder.propagators);
  } else {
    return false;  // the elements are read, or indexed, by the writer, at this line
  }
  const BatchLook look = batch_look(entry, std::move(satellite), tools);
  // Also covers a satellite or a height that failed, as batch_look puts those errors here. Past
  // this check the satellite can be dereferenced.
  if (!look.site.error.empty()) {
    records.error(number, look.site.error, entry.carried);
    return true;
  }
  Record record = compute(*look.satellite.satellite, look.site.site, *tools.settings);
  // Added afterwards because compute is given only the site, not the place's name.
  record.place = look.site.place;
  records.look(number, entry.carried, record);
  return true;
}

InputRecord read_record(LineReader& lines, const BatchReader& reader, std::size_t& number) {
  InputRecord record;
  LineReader::Line line = lines.read_line(kBatchLineMax);
  record.ended = line.ended;
  record.too_long = line.too_long;
  // Left in place, the mark would become part of the first column's name, which would then match
  // no known column.
  record.text = number == 1 ? without_byte_order_mark(line.text) : line.text;
  while (!record.ended && !record.too_long && reader.continues(record.text)) {
    line = lines.read_line(kBatchLineMax);
    if (line.ended) {
      break;  // the quote that does not end is the record's error
    }
    ++number;
    // The 1 counts the line break that joins the two, so a joined record of exactly kBatchLineMax
    // bytes still passes.
    if (line.too_long || record.text.size() + 1 + line.text.size() > kBatchLineMax) {
      record.too_long = true;
      break;
    }
    record.text += '\n';
    record.text += line.text;
  }
  return record;
}

namespace {

// What ends a batch at a line, as one job and the jobs both say it: -1 for
// nothing.
int stopped(Output& output, LineStop stop, std::size_t number, const BatchReader& reader,
            const Inputs& inputs) {
  switch (stop) {
    case LineStop::header_error:
      output.message("line " + std::to_string(number) + ": " + reader.header_error());
      return output.finish(1);
    case LineStop::extra_operand:
      return usage_error(output, "extra operand " + quoted(inputs.operands.front()) +
                                     " (--batch reads its looks from standard input)");
    case LineStop::none:
      break;
  }
  return -1;
}

int run_batch(Console& console, Output& output, const Plan& plan, Elements& elements,
              BatchReader& reader) {
  OutputSink sink(output);
  BatchOutput records(sink, plan.layout, reader);
  PlaceBook book(console);
  Inputs east_positive;
  east_positive.positive = BareSign::east;
  // Flushing before each read shows the finished records while the input is waited for. The reader
  // calls through a reference to this variable, so assigning another function to it takes effect
  // at the next read.
  std::function<void()> before_read = [&output] { output.flush(); };
  LineReader lines(console, [&before_read] { before_read(); });
  // A finder with `elements` set makes batch_line take the one-job path, where it never returns
  // false; that is why its result is not used below.
  const LineTools tools{
      &plan, &plan.settings, {&elements, nullptr, nullptr, nullptr}, &book, &east_positive};
  const unsigned jobs = jobs_of(plan.inputs.jobs, console.cores());
  bool jobs_tried = jobs <= 1;
  for (std::size_t next = 1; !output.failed(); ++next) {
    if (!jobs_tried && reader.columns_known()) {
      jobs_tried = true;
      if (reader.has_place()) {
        std::string unread;      // a line's record says it, as with one job
        book.gazetteer(unread);  // read now: the jobs only look in it
      }
      // The header is read: the other lines are each a look of their own.
      const int status = run_batch_jobs(output, tools, elements, reader, lines, before_read, next,
                                        sink, records, jobs);
      // A negative status means no thread started: this loop then carries on from the same `next`.
      if (status >= 0) {
        return status;
      }
    }
    // Kept apart because read_record moves `next` on to the record's last line, while messages
    // name its first.
    const std::size_t number = next;  // the line the record starts on
    const InputRecord line = read_record(lines, reader, next);
    if (line.ended) {
      break;
    }
    LineStop stop = LineStop::none;
    batch_line(number, line.too_long, line.text, reader, records, tools, stop);
    if (const int status = stopped(output, stop, number, reader, plan.inputs); status >= 0) {
      return status;
    }
  }
  // Input that had no line of data still gets its CSV header.
  records.header_once();
  // A failed read ends the loop as the input's end does, so the reader is asked which it was.
  if (const int error = lines.read_error()) {
    output.message("read error: " + error_text(error));
    return output.finish(1);
  }
  return output.finish(records.bad() ? 1 : 0);
}

}  // namespace

int run_batch_command(Console& console, Output& output, Plan& plan, Elements& elements) {
  const Inputs& inputs = plan.inputs;
  // The checks from here to the reader's come before any input is read, so a wrong command line
  // gives a usage error and no records.
  if (std::string error = command_rule(plan, !elements.empty()); !error.empty()) {
    return usage_error(output, error);
  }
  if (inputs.operands.size() > 1) {
    return usage_error(output, "extra operand " + quoted(inputs.operands[1]) +
                                   " (--batch takes one SATELLITE, for every line)");
  }
  Layout names = plan.layout;
  names.parts.place = true;  // a carried column may not take a place's field's name
  // The last argument tells the reader that an operand names the satellite, so a header without a
  // satellite column is accepted.
  BatchReader reader(inputs.separator, inputs.columns, output_names(names),
                     !inputs.operands.empty());
  if (!reader.columns_error().empty()) {
    return usage_error(output, reader.columns_error());
  }
  // Said once for the whole batch rather than for each line.
  explain_missing_declination(output, plan.settings);
  return run_batch(console, output, plan, elements, reader);
}

}  // namespace lookangle::dish
