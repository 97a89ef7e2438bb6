// The I/O layer: lines split in the console's conventions whatever the read
// sizes, and output handed over before every read.
#include "common/io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_console.h"

namespace {

using lookangle::LineReader;

// Every line as "N:text", "N!" when too long, for each read size.
std::vector<std::string> whole_lines(const std::string& input, std::size_t chunk,
                                     lookangle::TextConventions text, std::size_t limit) {
  FakeConsole console;
  console.input = input;
  console.chunk = chunk;
  console.text = text;
  // No hand-over callback is needed here, since this helper writes nothing; ProgramOutputOrder
  // covers the order of output and reads.
  LineReader lines(console, {});
  std::vector<std::string> seen;
  // Lines that are too long are counted as well, so the first case gives "2!" and then "3:xy".
  // Nothing but `ended` leaves the loop.
  for (std::size_t number = 1;; ++number) {
    const LineReader::Line line = lines.read_line(limit);
    if (line.ended) {
      break;
    }
    seen.push_back(std::to_string(number) + (line.too_long ? "!" : ":") + std::string(line.text));
  }
  return seen;
}

struct LineCase {
  const char* name;
  std::string input;
  lookangle::TextConventions text;
  std::vector<std::string> lines;
};

TEST(LineReaderWholeLines, LimitsLineEndsAndEndOfInputAtEveryReadSize) {
  const std::string limit(8, 'a');
  // In the first case the CR LF does not count toward the limit of 8: eight letters pass, nine
  // give "2!" with no text, and "xy" is a line although no line end follows it.
  const LineCase cases[] = {
      {"exactly the limit, CR LF",
       limit + "\r\n" + limit + "b\nxy",
       lookangle::kUnixText,
       {"1:" + limit, "2!", "3:xy"}},
      {"a lone CR stays", "a\rb\n\r\n", lookangle::kUnixText, {"1:a\rb", "2:"}},
      {"Ctrl-Z ends DOS input",
       "101W\r\n\x1a"
       "75W\r\n",
       lookangle::kDosText,
       {"1:101W"}},
      {"Ctrl-Z mid-line",
       "12\x1a"
       "34\n",
       lookangle::kDosText,
       {"1:12"}},
      {"Ctrl-Z is a byte on Unix", "1\x1a\n", lookangle::kUnixText, {"1:1\x1a"}},
      {"empty input", "", lookangle::kUnixText, {}},
      {"blank lines", "\n\n", lookangle::kUnixText, {"1:", "2:"}},
  };
  for (const auto& c : cases) {
    // Reads of 3 part the first case's CR from its LF: eight letters and the CR fill three reads,
    // and the LF opens the fourth. Reads of 1 part every pair of bytes, and 1 << 20 exceeds every
    // input.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
      EXPECT_EQ(whole_lines(c.input, chunk, c.text, limit.size()), c.lines)
          << c.name << ", reads of " << chunk;
    }
  }
}

// A line of the longest length a batch takes, 65,536 bytes, whose CR ends
// one read and whose LF begins the next: the line whole, not too long.
TEST(LineReaderWholeLines, ALongestLineWhoseLineFeedComesInTheNextRead) {
  constexpr std::size_t kLongest = 65536;
  const std::string line(kLongest, 'x');
  std::string text = line;
  text += "\r\n";
  text += line;
  text += "\r\nend";
  for (const std::size_t chunk : {kLongest + 1, kLongest, std::size_t{4093}}) {
    EXPECT_EQ(whole_lines(text, chunk, lookangle::kUnixText, kLongest),
              (std::vector<std::string>{"1:" + line, "2:" + line, "3:end"}))
        << "reads of " << chunk;
  }
}

TEST(ProgramOutputOrder, OutputPrecedesEachMessageAndEveryRead) {
  FakeConsole console;
  console.input = "a\nb\n";
  console.chunk = 2;
  console.record_reads = true;
  lookangle::ProgramOutput output(console, "prog");
  // The callback holds a reference to `output`, so `output` is declared first and outlives the
  // reader.
  LineReader lines(console, [&output] { output.flush(); });
  output.out("record 1\n");
  ASSERT_FALSE(lines.read_line(10).ended);
  EXPECT_EQ(console.output, "record 1\n");  // handed over before the read that could wait
  output.message("line 2: bad");
  EXPECT_EQ(console.errors, "prog: line 2: bad\n");
  EXPECT_EQ(output.finish(1), 1);
  EXPECT_EQ(console.output_closes, 1);
}

TEST(ProgramOutputFailure, TheFirstWriteErrorStopsTheOutputAndIsReported) {
  FakeConsole console;
  console.output_failure = 28;  // ENOSPC
  lookangle::ProgramOutput output(console, "prog");
  // One full block makes the write happen inside out(), so failed() is already true without a
  // flush.
  output.out(std::string(lookangle::ProgramOutput::kBlock, 'x'));
  EXPECT_TRUE(output.failed());
  output.out("more");
  // The failure turns a status of 0 into 1.
  EXPECT_EQ(output.finish(0), 1);
  EXPECT_EQ(console.output_writes, 1);
  EXPECT_EQ(console.errors, lookangle::system_error_message("prog", "write", 28));
}

}  // namespace
