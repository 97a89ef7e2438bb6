#pragma once

// A batch's pieces, shared by one job (batch.cpp) and several (jobs.cpp):
// where a line's record and messages go, and the work of one line.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/io.h"
#include "dishpoint/run/batch_reader.h"
#include "dishpoint/run/elements.h"
#include "dishpoint/run/plan.h"
#include "dishpoint/run/run.h"
#include "dishpoint/run/site.h"

namespace lookangle::dish {

// Where a batch's records go: standard output and error (one job), or a
// job's window of lines, written out later in their order.
class BatchSink {
 public:
  BatchSink() = default;
  BatchSink(const BatchSink&) = delete;
  BatchSink& operator=(const BatchSink&) = delete;
  BatchSink(BatchSink&&) = delete;
  BatchSink& operator=(BatchSink&&) = delete;
  virtual ~BatchSink() = default;

  // Text for standard output.
  virtual void out(std::string_view text) = 0;
  // A line for standard error ("dishpoint: " before it).
  virtual void message(std::string_view line) = 0;
  // A text record begins: the blank line between it and the one before.
  virtual void record_starts() = 0;
};

// The sink of one job: standard output and error themselves.
class OutputSink final : public BatchSink {
 public:
  explicit OutputSink(Output& output) : output_(output) {}
  void out(std::string_view text) override { output_.out(text); }
  void message(std::string_view line) override { output_.message(line); }
  void record_starts() override {
    output_.out(first_ ? "" : "\n");
    first_ = false;
  }
  // Whether no text record has gone out yet.
  [[nodiscard]] bool first() const { return first_; }
  void set_first(bool first) { first_ = first; }

 private:
  Output& output_;
  bool first_ = true;
};

// A batch's records as they go out: the CSV header once the columns are
// known, then a record for every line of data, the look or the error in its
// place.
class BatchOutput {
 public:
  BatchOutput(BatchSink& sink, const Layout& layout, const BatchReader& reader);

  // Once the columns are known: the records' layout (with a place's fields
  // for a place column) and CSV's style, then CSV's header, once: at the
  // first line that needs it.
  void header_once();

  void look(std::size_t line, const std::vector<std::string>& values, const Record& record);

  // The error's record, and its message on standard error.
  void error(std::size_t line, const std::string& error, const std::vector<std::string>& values);

  [[nodiscard]] bool bad() const { return bad_; }
  void clear_bad() { bad_ = false; }

  // The header is written by another BatchOutput: never by this one, which
  // takes the layout and the style from its reader (whose columns are known).
  void header_elsewhere();

 private:
  void take_columns();

  BatchSink& sink_;
  Layout layout_;
  const BatchReader& reader_;
  SheetStyle style_;
  std::string look_header_;
  std::string json_;  // a JSON record, its room kept for the next
  bool header_written_ = false;
  bool bad_ = false;
};

// How a line's satellite is found: by satellite_named over the run's
// elements (one job, which may read them then), or with a job's own
// propagators over elements that are ready; a job meets a line that would
// read them, or make their index, and leaves it to the writer (false).
struct SatelliteFinder {
  Elements* elements = nullptr;              // one job's: looked up and read as needed
  const Elements* shared = nullptr;          // a job's: only read
  Propagators* propagators = nullptr;        // with `shared`
  const std::atomic<bool>* ready = nullptr;  // with `shared`: whether they are ready
};

// What a line is answered with beside its text: the plan, the looks'
// settings (a job's own), how its satellite is found, the gazetteer for a
// place column, and inputs that read bare longitudes east positive (for a
// column named lon, lng or long). The gazetteer reads its file at the first
// place looked up; with several jobs it is read before they start, so that
// they only read it.
struct LineTools {
  const Plan* plan = nullptr;
  const LookSettings* settings = nullptr;
  SatelliteFinder finder;
  PlaceBook* places = nullptr;
  const Inputs* east_positive = nullptr;
};

// Why a batch ends at a line: a header that cannot be used, or a SATELLITE
// operand with lines whose columns are not named (each names its own).
enum class LineStop : std::uint8_t { none, header_error, extra_operand };

// One line of a batch (its number, whether it was too long, its text) read
// and answered into `records`. False when a job leaves it to the writer, with
// nothing written; `stop` says when the batch ends there, before any output.
bool batch_line(std::size_t number, bool too_long, std::string_view text, BatchReader& reader,
                BatchOutput& records, const LineTools& tools, LineStop& stop);

// A record of the input: its line, and the lines after it while a quoted
// field goes on (a spreadsheet's cell with a line break), joined by "\n",
// without the byte-order mark a spreadsheet may start its CSV with.
// `number` (the first line's on entry) ends on its last line. Empty `text`
// with `ended` at the input's end.
struct InputRecord {
  bool ended = false;
  bool too_long = false;
  std::string text;
};
InputRecord read_record(LineReader& lines, const BatchReader& reader, std::size_t& number);

// The threads a batch computes in: --jobs's number, 0 for every core;
// one where the console has no threads (`cores` 0).
unsigned jobs_of(unsigned requested, unsigned cores);

// The rest of a batch from `lines`, from line `next_number` on, computed by
// `jobs` threads (each with `tools` but for its own settings and satellite
// finder) and written in order, the bytes and the status those of one
// job; `sink` and `records` carry on. `before_read` is what `lines` runs
// before each read. The exit status, or -1 when no thread could be started:
// one job then goes on from `next_number`.
int run_batch_jobs(Output& output, const LineTools& tools, Elements& elements, BatchReader& reader,
                   LineReader& lines, std::function<void()>& before_read, std::size_t next_number,
                   OutputSink& sink, BatchOutput& records, unsigned jobs);

}  // namespace lookangle::dish
