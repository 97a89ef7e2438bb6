// The run of lookangle over a stand-in console: when standard error is
// handed over, how the input is taken in, and the text conventions.
#include "lookangle/angle_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "common/text.h"
#include "fake_console.h"
#include "lookangle/program.h"

namespace {

int run(FakeConsole& console, bool ask_observer) {
  const std::array<const char*, 2> argv{"lookangle", "-i"};
  return lookangle::run_lookangle(console, ask_observer ? 2 : 1, argv.data());
}

const std::string kSat = "Enter satellite's Longitude: ";
const std::string kLon = "Enter observer's Longitude: ";
const std::string kLat = "Enter observer's Latitude: ";

TEST(StandardErrorFlush, EachPromptIsOutBeforeTheProgramWaits) {
  FakeConsole console;
  console.input = "12X\n\r\n1:2:3\r\n\n";
  console.chunk = 1;  // a slow typist: one byte per read
  console.record_reads = true;
  EXPECT_EQ(run(console, true), 0);
  ASSERT_GE(console.errors_at_read.size(), console.input.size());
  for (const auto& seen : console.errors_at_read) {
    EXPECT_EQ(seen.substr(seen.size() - 2), ": ") << seen;
    EXPECT_EQ(console.errors.substr(0, seen.size()), seen);
  }
  EXPECT_EQ(console.output_writes, 1);
  EXPECT_EQ(console.errors_at_output, console.errors);
}

TEST(StandardErrorFlush, RejectionsFromAFileAreWrittenInBlocksOfAMebibyte) {
  FakeConsole console;
  for (int i = 0; i < 100000; ++i) {
    console.input += "12X\n";
  }
  console.input += "0\n0\n0\n";
  EXPECT_EQ(run(console, true), 0);
  // Echo, blanks and caret line, help text and prompt: 309 bytes a rejection,
  // about 31 MB in all. Standard error goes out before each of the few reads
  // of 64 KiB and whenever a mebibyte has gathered, never in smaller pieces.
  const std::size_t total =
      kSat.size() + 100000 * (4 + 24 + 252 + kSat.size()) + kLon.size() + kLat.size();
  ASSERT_EQ(console.errors.size(), total);
  const std::size_t block = lookangle::kErrorFlushAt;
  EXPECT_LE(console.error_writes, static_cast<int>(total / block) + console.reads + 1);
  EXPECT_GE(console.error_writes, static_cast<int>(total / (block + 309)));
}

TEST(InputFailure, ReadErrorEndsTheRunWithItsReason) {
  FakeConsole console;
  console.input = "12X\n";
  console.read_failure = EIO;
  EXPECT_EQ(run(console, false), 1);
  EXPECT_EQ(console.output_writes, 0);
  const std::string tail = kSat + "\nlookangle: read error: " + std::strerror(EIO) + "\n";
  EXPECT_EQ(console.errors.substr(console.errors.size() - tail.size()), tail);
}

TEST(OutputFailure, WriteErrorStandsOnALineOfItsOwn) {
  FakeConsole console;
  console.input = "101W\n75W\n40N\n";
  console.output_failure = ENOSPC;
  EXPECT_EQ(run(console, true), 1);
  EXPECT_EQ(console.errors,
            kSat + kLon + kLat + "\nlookangle: write error: " + std::strerror(ENOSPC) + "\n");
}

struct Conventions {
  const char* name;
  lookangle::TextConventions text;
  std::string input;
  std::string errors;
  int status;
  std::string output;
};

const std::string kDosReport =
    "Elevation =  36.55\xF8\r\nBearing (from south) =  37.19\xF8\r\n"
    "Satellites 153.6\xF8W thru   3.6\xF8"
    "E are visible\r\n";
const std::string kDosEnded = "\r\nlookangle: input ended before all three angles were given\r\n";
const std::string kDosCaret = "  ^-----Error in input\r\n\r\n";

// The DOS rules, on any machine: CR LF for every newline written, only the
// CR directly before a newline dropped on input, and Ctrl-Z as the end.
TEST(DosTextConventions, LineEndsAndEndOfInput) {
  const std::string help = lookangle::to_platform_text(lookangle::kAngleHelp, lookangle::kDosText);
  const Conventions cases[] = {
      {"CR LF written", lookangle::kDosText, "101W\r\n75W\n40N\r\n", kSat + kLon + kLat, 0,
       kDosReport},
      {"CR CR LF keeps one CR", lookangle::kDosText, "12\r\r\n101W\n75W\n40N\n",
       kSat + "12\r\r\n" + kDosCaret + help + kSat + kLon + kLat, 0, kDosReport},
      {"Ctrl-Z ends the input", lookangle::kDosText,
       "101W\x1A"
       "75W\n40N\n",
       kSat + kLon + kDosEnded, 1, ""},
      {"Ctrl-Z at a line's start", lookangle::kDosText, "101W\n\x1A\n", kSat + kLon + kDosEnded, 1,
       ""},
      {"Ctrl-Z is a character on Unix", lookangle::kUnixText, "\x1A\n101W\n75W\n40N\n",
       kSat + "\x1A\n^-----Error in input\n\n" + std::string(lookangle::kAngleHelp) + kSat + kLon +
           kLat,
       0,
       "Elevation =  36.55\xF8\nBearing (from south) =  37.19\xF8\n"
       "Satellites 153.6\xF8W thru   3.6\xF8"
       "E are visible\n"},
  };
  for (const auto& c : cases) {
    FakeConsole console;
    console.text = c.text;
    console.input = c.input;
    EXPECT_EQ(run(console, true), c.status) << c.name;
    EXPECT_EQ(console.errors, c.errors) << c.name;
    EXPECT_EQ(console.output, c.output) << c.name;
  }
}

// CR LF lines, many in one read: with more than a line's worth buffered the
// reader copies each line up to its CR and leaves the CR LF to the byte-wise
// path, which drops the CR, also before the 29 characters are counted.
TEST(DosTextConventions, CrLfLinesReadInOneBlock) {
  FakeConsole console;
  console.text = lookangle::kDosText;
  std::string errors = kSat;
  for (int i = 0; i < 50; ++i) {
    console.input += "12X\r\n";
    errors += "12X\n  ^-----Error in input\n\n" + std::string(lookangle::kAngleHelp) + kSat;
  }
  // 28 characters and the CR; the comment after the last answer keeps the
  // buffer fuller than a line to the end, and is never read as an answer.
  console.input += "101." + std::string(24, '0') + "\r\n75W\r\n40N\r\n# " + std::string(40, '-');
  EXPECT_EQ(run(console, true), 0);
  EXPECT_EQ(console.reads, 1);
  EXPECT_EQ(console.errors, lookangle::to_platform_text(errors + kLon + kLat, lookangle::kDosText));
  EXPECT_EQ(console.output, kDosReport);
}

TEST(DosTextConventions, EnvironmentRejectionEchoesInDosLineEnds) {
  FakeConsole console;
  console.text = lookangle::kDosText;
  console.variables = {{"ICBM_LONG", "12X\nmore"}, {"ICBM_LAT", "40N"}};
  console.input = "101W\n75W\n";
  EXPECT_EQ(run(console, false), 0);
  EXPECT_EQ(console.errors,
            kSat + "12X\r\nmore" + kDosCaret +
                lookangle::to_platform_text(lookangle::kAngleHelp, lookangle::kDosText) + kLon);
  EXPECT_EQ(console.output, kDosReport);
}

}  // namespace
