// A batch computed by several threads (--jobs): one reads the lines into
// chunks, the jobs answer the chunks, each line a function of its text and
// the run's shared data, and the program's own thread writes them out in
// their order. What it writes, and when it hands standard output over or
// looks for a failed write, is what one job would do line by line: the
// same bytes, the same messages, the same status.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/io.h"
#include "dishpoint/run/batch.h"

namespace lookangle::dish {

unsigned jobs_of(unsigned requested, unsigned cores) {
  if (cores == 0) {
    return 1;  // no threads here: one job
  }
  return requested == 0 ? cores : requested;
}

namespace {

// A chunk ends at this many lines, or this many bytes of them: small enough
// that the jobs share the end of the input evenly, large enough that handing
// a chunk over costs little against its work.
constexpr std::size_t kChunkLines = 128;
constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
// The window: chunks read and not yet written, for each job. It bounds what
// the run holds, whatever the length of the input.
constexpr std::size_t kChunksPerJob = 4;

// What one job would do between two lines, in order: look for a failed
// write and read a line; look for one and hand the output over before a
// read of the console; open a text record; write a message; and a line the
// writer answers itself (one that reads the elements, or makes their index).
enum class Step : std::uint8_t { line, check_flush, record_starts, message, left };

struct Event {
  Step step;
  std::size_t end;   // the output text up to here goes out before the step
  std::size_t item;  // for `line` and `left`: the item
};

// A line read, or the place of a read of the console between two lines.
struct Item {
  bool flush = false;      // a read of the console, before which one job hands its output over
  bool too_long = false;   // a line longer than kBatchLineMax
  std::size_t number = 0;  // the line it starts on
  std::size_t next = 0;    // the line after its last
  std::size_t at = 0;      // the line's text in Chunk::text
  std::size_t size = 0;
};

struct Chunk {
  std::string text;
  std::vector<Item> items;
  // The answers, once computed.
  std::string out;
  std::vector<Event> events;
  std::vector<std::string> messages;
  bool bad = false;
  bool computed = false;

  [[nodiscard]] std::string_view line(const Item& item) const {
    return std::string_view(text).substr(item.at, item.size);
  }
};

// A job's answers into its chunk.
class ChunkSink final : public BatchSink {
 public:
  void use(Chunk& chunk) { chunk_ = &chunk; }
  void out(std::string_view text) override { chunk_->out += text; }
  void message(std::string_view line) override {
    step(Step::message);
    chunk_->messages.emplace_back(line);
  }
  void record_starts() override { step(Step::record_starts); }
  void step(Step what, std::size_t item = 0) {
    chunk_->events.push_back({what, chunk_->out.size(), item});
  }

 private:
  Chunk* chunk_ = nullptr;
};

// What the threads share, under `lock`.
struct Shared {
  std::mutex lock;
  std::condition_variable work;               // a chunk to compute, or the end
  std::condition_variable done;               // a chunk computed, or the reading ended
  std::condition_variable room;               // the window has room, or the run stops
  std::deque<Chunk*> waiting;                 // read, not yet taken by a job
  std::deque<std::unique_ptr<Chunk>> window;  // read and not yet written, in order
  std::size_t most = 0;                       // chunks the window holds at most
  bool read_all = false;                      // the reader has handed over its last chunk
  bool stop = false;                          // a write failed: no more is wanted
  int read_error = 0;                         // the errno of a failed read
  std::size_t read_error_after = 0;           // the line before which it came
};

// The reading: records (a line, or more for a quoted line break, as told by
// `reader`, the thread's own) into chunks, handed over when full and before
// each read of the console (which may wait), so that the answers to the
// lines before are written first.
void read_chunks(Shared& shared, LineReader& lines, const BatchReader& reader,
                 std::function<void()>& before_read, std::size_t number) {
  auto chunk = std::make_unique<Chunk>();
  const auto hand_over = [&shared, &chunk] {
    if (chunk->items.empty()) {
      return;
    }
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.room.wait(hold, [&shared] { return shared.stop || shared.window.size() < shared.most; });
    if (!shared.stop) {
      shared.waiting.push_back(chunk.get());
      shared.window.push_back(std::move(chunk));
      shared.work.notify_one();
      shared.done.notify_one();
    }
    chunk = std::make_unique<Chunk>();
  };
  before_read = [&chunk, &hand_over] {
    Item flush;
    flush.flush = true;
    chunk->items.push_back(flush);
    hand_over();
  };
  for (;; ++number) {
    {
      const std::lock_guard<std::mutex> hold(shared.lock);
      if (shared.stop) {
        break;
      }
    }
    const std::size_t first = number;
    const InputRecord line = read_record(lines, reader, number);
    if (const int error = lines.read_error(); error != 0) {
      const std::lock_guard<std::mutex> hold(shared.lock);
      if (shared.read_error == 0) {
        shared.read_error = error;
        shared.read_error_after = first;
      }
    }
    if (line.ended) {
      break;
    }
    Item item;
    item.too_long = line.too_long;
    item.number = first;
    item.next = number + 1;
    item.at = chunk->text.size();
    item.size = line.text.size();
    chunk->text += line.text;
    chunk->items.push_back(item);
    if (chunk->items.size() >= kChunkLines || chunk->text.size() >= kChunkBytes) {
      hand_over();
    }
  }
  hand_over();
  before_read = [] {};
  const std::lock_guard<std::mutex> hold(shared.lock);
  shared.read_all = true;
  shared.work.notify_all();
  shared.done.notify_all();
}

// One job: its own reader's room, settings (with their own horizon arcs)
// and propagators; the run's elements, Sun table, magnetic model and
// horizon only read.
struct Job {
  Job(BatchReader batch_reader, const LineTools& run, const Elements& elements,
      const std::atomic<bool>& ready)
      : reader(std::move(batch_reader)),
        settings(*run.settings),
        records(sink, run.plan->layout, reader),
        tools{run.plan,
              &settings,
              {nullptr, &elements, &propagators, &ready},
              run.places,
              run.east_positive} {
    if (settings.horizon_arcs != nullptr) {
      settings.horizon_arcs = &arcs;
    }
    records.header_elsewhere();
  }
  BatchReader reader;
  LookSettings settings;
  HorizonArcs arcs;
  Propagators propagators;
  ChunkSink sink;
  BatchOutput records;
  LineTools tools;
};

void compute_chunk(Job& job, Chunk& chunk) {
  job.sink.use(chunk);
  job.records.clear_bad();
  for (std::size_t i = 0; i < chunk.items.size(); ++i) {
    const Item& item = chunk.items[i];
    if (item.flush) {
      job.sink.step(Step::check_flush);
      continue;
    }
    job.sink.step(Step::line, i);
    LineStop stop = LineStop::none;  // the header was read, and held, before the jobs began
    if (!batch_line(item.number, item.too_long, chunk.line(item), job.reader, job.records,
                    job.tools, stop)) {
      job.sink.step(Step::left, i);
    }
  }
  chunk.bad = job.records.bad();
}

void compute_chunks(Shared& shared, Job& job) {
  for (;;) {
    Chunk* chunk = nullptr;
    {
      std::unique_lock<std::mutex> hold(shared.lock);
      shared.work.wait(
          hold, [&shared] { return shared.stop || shared.read_all || !shared.waiting.empty(); });
      if (shared.stop || shared.waiting.empty()) {
        return;
      }
      chunk = shared.waiting.front();
      shared.waiting.pop_front();
    }
    compute_chunk(job, *chunk);
    const std::lock_guard<std::mutex> hold(shared.lock);
    chunk->computed = true;
    shared.done.notify_all();
  }
}

// The writer: the chunks in order, each step as one job takes it. The
// state of one job's loop carried from chunk to chunk.
class Writer {
 public:
  Writer(Output& output, const LineTools& tools, Elements& elements, BatchReader& reader,
         OutputSink& sink, BatchOutput& records, std::atomic<bool>& ready, std::size_t next)
      : output_(output),
        tools_(tools),
        elements_(elements),
        reader_(reader),
        sink_(sink),
        records_(records),
        ready_(ready),
        next_(next) {}

  // Writes `chunk`; false once a failed write ends the batch (before the
  // line numbered `stopped_before()`).
  bool write(const Chunk& chunk) {
    std::size_t from = 0;
    for (const Event& event : chunk.events) {
      sink_.out(std::string_view(chunk.out).substr(from, event.end - from));
      from = event.end;
      switch (event.step) {
        case Step::check_flush:
          if (!checked_ && output_.failed()) {
            return false;
          }
          output_.flush();
          checked_ = true;
          break;
        case Step::line:
          if (!checked_ && output_.failed()) {
            return false;
          }
          checked_ = false;
          next_ = chunk.items[event.item].next;
          records_.header_once();
          break;
        case Step::record_starts:
          sink_.record_starts();
          break;
        case Step::message:
          sink_.message(chunk.messages[message_++]);
          break;
        case Step::left:
          answer(chunk, chunk.items[event.item]);
          break;
      }
    }
    sink_.out(std::string_view(chunk.out).substr(from));
    message_ = 0;
    bad_ = bad_ || chunk.bad;
    return true;
  }

  [[nodiscard]] std::size_t next_line() const { return next_; }
  [[nodiscard]] bool bad() const { return bad_ || records_.bad(); }

 private:
  // A line that reads the elements or makes their index: answered here, in
  // its place, as one job answers it.
  void answer(const Chunk& chunk, const Item& item) {
    LineStop stop = LineStop::none;
    batch_line(item.number, item.too_long, chunk.line(item), reader_, records_, tools_, stop);
    ready_.store(elements_.ready(tools_.settings->time), std::memory_order_release);
  }

  Output& output_;
  const LineTools& tools_;  // the run's: its elements read and indexed as needed
  Elements& elements_;
  BatchReader& reader_;
  OutputSink& sink_;
  BatchOutput& records_;
  std::atomic<bool>& ready_;
  bool checked_ = false;  // one job has just looked for a failed write, before a read
  std::size_t next_;      // the number of the line after the last written
  std::size_t message_ = 0;
  bool bad_ = false;
};

}  // namespace

int run_batch_jobs(Output& output, const LineTools& tools, Elements& elements, BatchReader& reader,
                   LineReader& lines, std::function<void()>& before_read, std::size_t next_number,
                   OutputSink& sink, BatchOutput& records, unsigned jobs) {
  Shared shared;
  shared.most = kChunksPerJob * jobs;
  std::atomic<bool> ready(elements.ready(tools.settings->time));
  const BatchReader record_reader = reader;  // the reading thread's: the columns are known
  std::vector<std::unique_ptr<Job>> states;
  std::vector<std::thread> threads;
  const auto stop = [&shared] {
    const std::lock_guard<std::mutex> hold(shared.lock);
    shared.stop = true;
    shared.work.notify_all();
    shared.room.notify_all();
  };
  const auto join = [&threads] {
    for (std::thread& thread : threads) {
      thread.join();
    }
  };
  try {
    for (unsigned i = 0; i < jobs; ++i) {
      states.push_back(std::make_unique<Job>(reader, tools, elements, ready));
      threads.emplace_back(compute_chunks, std::ref(shared), std::ref(*states.back()));
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for: the ones started do the work.
  }
  if (threads.empty()) {
    return -1;
  }
  std::thread reading;
  try {
    reading = std::thread(read_chunks, std::ref(shared), std::ref(lines), std::cref(record_reader),
                          std::ref(before_read), next_number);
  } catch (const std::system_error&) {
    stop();
    join();
    return -1;
  }
  Writer writer(output, tools, elements, reader, sink, records, ready, next_number);
  bool stopped = false;
  for (;;) {
    std::unique_ptr<Chunk> chunk;
    {
      std::unique_lock<std::mutex> hold(shared.lock);
      const auto front_ready = [&shared] {
        return !shared.window.empty() && shared.window.front()->computed;
      };
      shared.done.wait(hold,
                       [&] { return front_ready() || (shared.read_all && shared.window.empty()); });
      if (shared.window.empty()) {
        break;
      }
      chunk = std::move(shared.window.front());
      shared.window.pop_front();
      shared.room.notify_one();
    }
    if (!writer.write(*chunk)) {
      stopped = true;
      break;
    }
  }
  stop();
  reading.join();
  join();
  records.header_once();
  const std::size_t last = stopped ? writer.next_line() : SIZE_MAX;
  if (shared.read_error != 0 && shared.read_error_after < last) {
    output.message("read error: " + error_text(shared.read_error));
    return output.finish(1);
  }
  return output.finish(writer.bad() ? 1 : 0);
}

}  // namespace lookangle::dish
