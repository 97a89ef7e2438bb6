// dishpoint --batch --jobs, the real program: a country's worth of lines
// (200,000, fewer under an emulator or the sanitizers) with bad lines, a
// line too long, comments and satellites by name, at one job, four and one
// a processor, byte for byte; and the same with standard output closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_program.h"
#include "sanitized.h"

namespace {

const std::string kDishpoint = run_program::program_path("LOOKANGLE_DISHPOINT", DISHPOINT_PATH);

using test_build::kSanitized;

bool emulated() { return !run_program::emulator_words().empty(); }

// The customers: a header, then sites all over the Earth, each looking at a
// longitude or a satellite of the sample elements by name; every 1009th line
// bad, every 3001st a comment, one line too long.
std::string customers(int count) {
  const std::vector<std::string> names = {"SAMPLE STATIONARY 19.2E", "SAMPLE INCLINED 64.5E",
                                          "SAMPLE DRIFTING", "nosuch"};
  std::string text = "id,satellite,longitude,latitude\n";
  unsigned state = 12345;
  const auto next = [&state](unsigned range) {
    state = state * 1103515245U + 12345U;
    return (state >> 8U) % range;
  };
  char line[160];
  for (int i = 0; i < count; ++i) {
    if (i % 1009 == 17) {
      static_cast<void>(
          std::snprintf(line, sizeof line, "c-%d,19.2E,%uX,%uN\n", i, next(180), next(90)));
    } else if (i % 3001 == 29) {
      static_cast<void>(std::snprintf(line, sizeof line, "# region %d\n", i));
    } else if (i == count / 2) {
      text += std::string(5000, 'x') + "\n";
      continue;
    } else if (i % 7 == 3) {
      static_cast<void>(std::snprintf(line, sizeof line, "c-%d,\"%s\",%u.%uE,%u.%uN\n", i,
                                      names[next(static_cast<unsigned>(names.size()))].c_str(),
                                      next(30), next(1000), 30 + next(30), next(1000)));
    } else {
      static_cast<void>(std::snprintf(line, sizeof line, "c-%d,%u.%u%c,%u.%u%c,%u.%u%c\n", i,
                                      next(180), next(10), next(2) == 0 ? 'E' : 'W', next(180),
                                      next(10000), next(2) == 0 ? 'E' : 'W', next(89), next(10000),
                                      next(2) == 0 ? 'N' : 'S'));
    }
    text += line;
  }
  return text;
}

TEST(BatchJobs, ManyJobsWriteTheBytesOfOne) {
  const int count = kSanitized || emulated() ? 20000 : 200000;
  const std::string input = customers(count);
  const auto run = [&input](const std::string& jobs, run_program::Output output) {
    run_program::Invocation call{
        {"--batch", "--time=2026-12-24T12:00Z", "--max-age=none",
         "--elements=" + std::string(DATA_DIR) + "/elements/geo-sample.tle", "--jobs=" + jobs},
        {},
        input};
    call.output = output;
    return run_program::run(kDishpoint, call);
  };
  const auto one = run("1", run_program::Output::captured);
  EXPECT_EQ(one.status, 1);
  // The header and a record for every line but the comments; a message for
  // each bad line.
  const auto rows = static_cast<int>(std::count(one.out.begin(), one.out.end(), '\n'));
  EXPECT_EQ(rows, 1 + count - (count + 3001 - 30) / 3001);
  EXPECT_NE(one.err.find("dishpoint: line 19: observer"), std::string::npos);
  EXPECT_NE(one.err.find("longer than 4096 bytes"), std::string::npos);
  for (const std::string jobs : {"4", "0"}) {
    const auto many = run(jobs, run_program::Output::captured);
    EXPECT_EQ(many.status, one.status) << jobs;
    EXPECT_TRUE(many.out == one.out) << "--jobs=" << jobs << ": the records differ";
    EXPECT_EQ(many.err, one.err) << jobs;
  }
  if (emulated()) {
    GTEST_SKIP() << "an emulator may open a stream of its own in place of a closed output";
  }
  const auto closed = run("1", run_program::Output::closed);
  EXPECT_EQ(closed.status, 1);
  EXPECT_NE(closed.err.find("write error"), std::string::npos) << closed.err;
  for (const std::string jobs : {"4", "0"}) {
    const auto many = run(jobs, run_program::Output::closed);
    EXPECT_EQ(many.status, closed.status) << jobs;
    EXPECT_EQ(many.err, closed.err) << jobs;
  }
}

}  // namespace
