// The run of lookangle over a stand-in console: when standard error is
// handed over, and how the input is taken in.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fake_console.h"
#include "program.h"

namespace {

int run(FakeConsole& console, bool ask_observer) {
  const std::array<const char*, 2> argv{"lookangle", "-i"};
  return geosync::run_lookangle(console, ask_observer ? 2 : 1, argv.data());
}

TEST(StandardErrorFlush, EachPromptIsOutBeforeTheProgramWaits) {
  FakeConsole console;
  console.input = "12X\n\r\n1:2:3\r\n\n";
  console.chunk = 1;  // a slow typist: one byte per read
  EXPECT_EQ(run(console, true), 0);
  ASSERT_GE(console.errors_at_read.size(), console.input.size());
  for (const auto& seen : console.errors_at_read) {
    EXPECT_EQ(seen.substr(seen.size() - 2), ": ") << seen;
    EXPECT_EQ(console.errors.substr(0, seen.size()), seen);
  }
  EXPECT_EQ(console.output_writes, 1);
  EXPECT_EQ(console.errors_at_output, console.errors);
}

TEST(StandardErrorFlush, RejectionsFromAFileAreWrittenInLargeBlocks) {
  FakeConsole console;
  for (int i = 0; i < 100000; ++i) {
    console.input += "12X\n";
  }
  console.input += "0\n0\n0\n";
  EXPECT_EQ(run(console, true), 0);
  // About 26 MB of messages: one write per 64 KiB gathered or per wait for input.
  EXPECT_LT(console.error_writes, 1000);
  EXPECT_EQ(console.errors.size(), 29 + 100000 * (4 + 24 + 252 + 29) + 28 + 27);
}

TEST(InputFailure, ReadErrorEndsTheRunWithItsReason) {
  FakeConsole console;
  console.input = "12X\n";
  console.read_failure = 5;  // EIO
  EXPECT_EQ(run(console, false), 1);
  EXPECT_EQ(console.output_writes, 0);
  const std::string tail =
      "Enter satellite's Longitude: \nlookangle: read error: Input/output error\n";
  EXPECT_EQ(console.errors.substr(console.errors.size() - tail.size()), tail);
}

TEST(InputFailure, EnvironmentIsNotConsultedAgainAfterARejection) {
  FakeConsole console;
  console.variables = {{"ICBM_LONG", "12X"}, {"ICBM_LAT", "0"}};
  console.input = "1E\n";
  EXPECT_EQ(run(console, false), 1);  // the observer's longitude is asked for on stdin, which ends
  EXPECT_EQ(console.output_writes, 0);
}

}  // namespace
