#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"

// Whole runs of dishpoint over a stand-in console, one case a row: the
// arguments in; standard output, standard error and the status out.
struct Run {
  const char* name;
  std::vector<std::string_view> args;
  std::string out;
  std::string err;
  int status;
};

inline const std::string kTry = "Try 'dishpoint --help'.\n";

// Each run gives exactly its output, errors and status; a usage error
// writes nothing at all to standard output.
inline void expect_runs(std::span<const Run> runs) {
  for (const auto& r : runs) {
    FakeConsole console;
    const int status = lookangle::dish::run_dishpoint(console, r.args);
    EXPECT_EQ(status, r.status) << r.name;
    EXPECT_EQ(console.errors, r.err) << r.name;
    EXPECT_EQ(console.output, r.out) << r.name;
    if (r.status == 2) {
      EXPECT_EQ(console.output_writes, 0) << r.name;
    }
  }
}
