// The real programs, run as a user would: arguments, environment and standard
// input in; standard output, standard error and exit status compared exactly.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cp437.h"
#include "run_program.h"

namespace {

using run_program::Output;

const std::string kHelp =
    "Format: {-}<deg>{NSEW}\n<deg> ::= integer or real\n\n"
    "Or..  : {-}<deg>:<min>{NSEW}\n<deg> ::= integer\n<min> ::= integer or real\n\n"
    "Or..  : {-}<deg>:<min>:<sec>{NSEW}\n<deg> ::= integer\n<min> ::= integer\n"
    "<sec> ::= integer or real\n\nItems in braces are optional\n\n";
const std::string kSat = "Enter satellite's Longitude: ";
const std::string kLon = "Enter observer's Longitude: ";
const std::string kLat = "Enter observer's Latitude: ";
const std::string kEnded = "\nlookangle: input ended before all three angles were given\n";
const std::string kTypical =
    "Elevation =  36.55°\nBearing (from south) =  37.19°\nSatellites 153.6°W thru   3.6°E are "
    "visible\n";
// s = 101, λ = 75, φ = 0.
const std::string kEquator =
    "Elevation =  59.62°\nBearing (from south) =  90.00°\nSatellites 156.3°W thru   6.3°E are "
    "visible\n";
// s = 0, λ = 0, φ = 0.
const std::string kZero = "Vertically up\nSatellites  81.3°W thru  81.3°E are visible\n";

std::string rejected(const std::string& echo, std::size_t caret) {
  return echo + std::string(caret, ' ') + "^-----Error in input\n\n" + kHelp;
}

struct Golden {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string input;
  std::string out;  // UTF-8 here; compared as code page 437
  std::string err;
  int status;
};

// clang-format off: one case a line
const Golden kLookangle[] = {
    {"typical run", {}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W\n", kTypical, kSat, 0},
    {"all three typed", {"-i"}, {}, "101W\n75W\n40N\n", kTypical, kSat + kLon + kLat, 0},
    {"no environment prompts for all", {}, {}, "101W\n75W\n40N\n", kTypical, kSat + kLon + kLat, 0},
    {"-i ignores the environment",
     {"-i"},
     {"ICBM_LONG=1E", "ICBM_LAT=1S"},
     "101W\n75W\n40N\n",
     kTypical,
     kSat + kLon + kLat,
     0},
    {"-I is not the switch",
     {"-I"},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     "101W\n",
     kTypical,
     kSat,
     0},
    {"-i as second argument",
     {"x", "-i"},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     "101W\n",
     kTypical,
     kSat,
     0},
    {"rejected line asked again",
     {},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     "12X\n101W\n",
     kTypical,
     kSat + rejected("12X\n", 2) + kSat,
     0},
    {"rejected twice",
     {},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     " 12\n+1\n101W\n",
     kTypical,
     kSat + rejected(" 12\n", 0) + kSat + rejected("+1\n", 0) + kSat,
     0},
    {"rejected variable asked on stdin",
     {},
     {"ICBM_LONG=12X", "ICBM_LAT=40N"},
     "101W\n75W\n",
     kTypical,
     kSat + rejected("12X", 2) + kLon,
     0},
    {"empty variable is 0", {}, {"ICBM_LONG=75W", "ICBM_LAT="}, "101W\n", kEquator, kSat, 0},
    {"variable names are case-sensitive",
     {},
     {"icbm_long=1E", "ICBM_LAT=40N"},
     "101W\n75W\n",
     kTypical,
     kSat + kLon,
     0},
    {"variable value cut at 29 characters",
     {},
     {"ICBM_LONG=75." + std::string(26, '0') + "X", "ICBM_LAT=40N"},
     "101W\n",
     kTypical,
     kSat,
     0},
    {"CRLF line ends", {}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W\r\n", kTypical, kSat, 0},
    {"lone CR is a character",
     {},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     "12\r5\n101W\n",
     kTypical,
     kSat + rejected("12\r5\n", 2) + kSat,
     0},
    {"last line without newline", {}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W", kTypical, kSat, 0},
    // The first 29 characters are one answer, the other 6 and the newline the next.
    {"35 characters split in two",
     {"-i"},
     {},
     "101." + std::string(25, '0') + "00075W\n40N\n",
     kTypical,
     kSat + kLon + kLat,
     0},
    // The echo has no newline; the leftover newline is an empty answer, 0.
    {"29-character rejection leaves an empty line",
     {"-i"},
     {},
     "101X" + std::string(25, 'x') + "\n0\n0\n",
     kZero,
     kSat + rejected("101X" + std::string(25, 'x'), 3) + kSat + kLon + kLat,
     0},
    {"CR before the newline is dropped before counting",
     {"-i"},
     {},
     "101." + std::string(24, '0') + "\r\n75W\n40N\n",
     kTypical,
     kSat + kLon + kLat,
     0},
    {"NUL is rejected, not the end",
     {},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     std::string("101\0W\n101W\n", 11),
     kTypical,
     kSat + rejected(std::string("101\0W\n", 6), 3) + kSat,
     0},
    {"end of input at first read", {}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "", "", kSat + kEnded, 1},
    {"end of input after rejection",
     {},
     {"ICBM_LONG=75W", "ICBM_LAT=40N"},
     "12X\n",
     "",
     kSat + rejected("12X\n", 2) + kSat + kEnded,
     1},
    {"end of input at the third angle",
     {"-i"},
     {},
     "101W\n75W\n",
     "",
     kSat + kLon + kLat + kEnded,
     1},
};
// clang-format on

TEST(LookangleGolden, WholeRuns) {
  for (const auto& g : kLookangle) {
    const auto result = run_program::run(LOOKANGLE_PATH, {g.args, g.env, g.input});
    EXPECT_EQ(result.out, cp437(g.out)) << g.name;
    EXPECT_EQ(result.err, cp437(g.err)) << g.name;
    EXPECT_EQ(result.status, g.status) << g.name;
  }
}

// Reads from `fd` until what has arrived ends with `expected`, or 10 seconds
// pass without a byte.
std::string await(int fd, const std::string& expected) {
  std::string got;
  while (got.size() < expected.size() ||
         got.compare(got.size() - expected.size(), expected.size(), expected) != 0) {
    pollfd ready{fd, POLLIN, 0};
    char buffer[512];
    const ssize_t n = poll(&ready, 1, 10000) == 1 ? read(fd, buffer, sizeof buffer) : 0;
    if (n <= 0) {
      break;
    }
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// A program driving lookangle through pipes sees each prompt before it answers.
TEST(LookangleInteractive, EachPromptArrivesBeforeTheAnswerIsNeeded) {
  int in[2];
  int err[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(err), 0);
  std::FILE* out = std::tmpfile();
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(fileno(out), 1);
    dup2(err[1], 2);
    close(in[1]);
    close(err[0]);
    char name[] = LOOKANGLE_PATH;
    char option[] = "-i";
    char* argv[] = {name, option, nullptr};
    char* envp[] = {nullptr};
    execve(name, argv, envp);
    _exit(127);
  }
  close(in[0]);
  close(err[1]);
  const std::pair<std::string, std::string> exchange[] = {
      {kSat, "12X\n"}, {rejected("12X\n", 2) + kSat, "101W\n"}, {kLon, "75W\n"}, {kLat, "40N\n"}};
  for (const auto& [prompt, answer] : exchange) {
    EXPECT_EQ(await(err[0], prompt), prompt);
    ASSERT_EQ(write(in[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  close(in[1]);
  int status = 0;
  waitpid(child, &status, 0);
  close(err[0]);
  EXPECT_EQ(run_program::slurp(out), cp437(kTypical));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(LookangleGolden, SignalsAFailedWriteOfTheReport) {
  const run_program::Invocation base{{}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W\n"};
  auto call = base;
  call.output = Output::dev_full;
  auto result = run_program::run(LOOKANGLE_PATH, call);
  EXPECT_EQ(result.err, kSat + "lookangle: write error: No space left on device\n");
  EXPECT_EQ(result.status, 1);

  call.output = Output::closed;
  result = run_program::run(LOOKANGLE_PATH, call);
  EXPECT_EQ(result.err, kSat + "lookangle: write error: Bad file descriptor\n");
  EXPECT_EQ(result.status, 1);
}

TEST(LookangleGolden, ClosedStandardInputIsAReadError) {
  run_program::Invocation call{{}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, ""};
  call.input_closed = true;
  const auto result = run_program::run(LOOKANGLE_PATH, call);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, kSat + "\nlookangle: read error: Bad file descriptor\n");
  EXPECT_EQ(result.status, 1);
}

TEST(OrbitradiusGolden, PrintsTheRadiusWhateverItIsGiven) {
  const run_program::Invocation invocations[] = {
      {},
      {{"-i", "--help", "x"}, {"ICBM_LONG=75W"}, "12\n"},
  };
  for (const auto& call : invocations) {
    const auto result = run_program::run(ORBITRADIUS_PATH, call);
    EXPECT_EQ(result.out, "42240.310108 Km\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  run_program::Invocation closed;
  closed.input_closed = true;
  EXPECT_EQ(run_program::run(ORBITRADIUS_PATH, closed).out, "42240.310108 Km\n");
}

TEST(OrbitradiusGolden, SignalsAFailedWrite) {
  run_program::Invocation call;
  call.output = Output::dev_full;
  const auto result = run_program::run(ORBITRADIUS_PATH, call);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "orbitradius: write error: No space left on device\n");
  EXPECT_EQ(result.status, 1);
}

}  // namespace
