// The real programs, run as a user would: arguments, environment and standard
// input in; standard output, standard error and exit status compared exactly.
//
// The programs are the ones this build made, or those named by
// LOOKANGLE_LOOKANGLE, LOOKANGLE_ORBITRADIUS and LOOKANGLE_DISHPOINT, started through
// LOOKANGLE_EMULATOR when it is set; with LOOKANGLE_TEXT=dos they are held to the
// DOS conventions (CR LF line ends, Ctrl-Z as the end of input). dishpoint's
// cases are files under GOLDEN_DIR (tests/golden).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cp437.h"
#include "run_program.h"

namespace {

using run_program::Output;

const std::string kLookanglePath = run_program::program_path("LOOKANGLE_LOOKANGLE", LOOKANGLE_PATH);
const std::string kOrbitradiusPath =
    run_program::program_path("LOOKANGLE_ORBITRADIUS", ORBITRADIUS_PATH);
const std::string kDishpointPath = run_program::program_path("LOOKANGLE_DISHPOINT", DISHPOINT_PATH);

bool dos_text() {
  const char* text = std::getenv("LOOKANGLE_TEXT");
  return text != nullptr && std::string_view(text) == "dos";
}

bool emulated() { return !run_program::emulator_words().empty(); }

// Whether the emulator opens a stream of its own in place of a closed
// standard stream, as node does (LOOKANGLE_CLOSED_STREAMS=reopened): a
// program then never sees the stream closed.
bool closed_streams_reopened() {
  const char* value = std::getenv("LOOKANGLE_CLOSED_STREAMS");
  return value != nullptr && std::string_view(value) == "reopened";
}

// Expected text, written here with "\n" line ends, as the programs write it on the target.
std::string text(const std::string& lines) {
  if (!dos_text()) {
    return lines;
  }
  std::string out;
  for (const char c : lines) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

std::string error_line(const char* program, const char* what, int error) {
  return std::string(program) + ": " + what + " error: " + std::strerror(error) + "\n";
}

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
    const auto result = run_program::run(kLookanglePath, {g.args, g.env, g.input});
    EXPECT_EQ(result.out, text(cp437(g.out))) << g.name;
    EXPECT_EQ(result.err, text(cp437(g.err))) << g.name;
    EXPECT_EQ(result.status, g.status) << g.name;
  }
}

// A Ctrl-Z byte ends the input under the DOS conventions and is an ordinary,
// rejected character elsewhere; a CR that does not stand directly before the
// newline is always a character.
TEST(LookangleGolden, PlatformTextConventions) {
  const std::vector<std::string> env{"ICBM_LONG=75W", "ICBM_LAT=40N"};
  const std::string cut = "101W\x1A\n";
  const std::string crcr = "12\r\r\n101W\n";
  const auto ctrl_z = run_program::run(kLookanglePath, {{}, env, "\x1A\n101W\n"});
  const auto double_cr = run_program::run(kLookanglePath, {{}, env, crcr});
  if (dos_text()) {
    EXPECT_EQ(ctrl_z.err, text(kSat + kEnded));
    EXPECT_EQ(ctrl_z.status, 1);
    EXPECT_EQ(double_cr.err,
              text(kSat) + "12\r\r\n" + text("  ^-----Error in input\n\n" + kHelp + kSat));
  } else {
    EXPECT_EQ(ctrl_z.err, kSat + rejected("\x1A\n", 0) + kSat);
    EXPECT_EQ(ctrl_z.status, 0);
    EXPECT_EQ(double_cr.err, kSat + rejected("12\r\n", 2) + kSat);
  }
  EXPECT_EQ(double_cr.out, text(cp437(kTypical)));
  EXPECT_EQ(double_cr.status, 0);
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

// A program started with standard input on a pipe of this test (its read
// end non-blocking when asked) and one of its output streams on another,
// the other stream to a temporary file.
struct Piped {
  pid_t child;
  int input;        // write end of the program's standard input
  int watched;      // read end of the stream piped back
  std::FILE* rest;  // the other stream
};

enum class Watch { errors, output };

Piped start_piped(const std::string& path, const run_program::Invocation& call,
                  bool non_blocking_input, Watch watch) {
  int in[2];
  int back[2];
  if (pipe(in) != 0 || pipe(back) != 0) {
    run_program::fail("pipe");
  }
  if (non_blocking_input && fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK) != 0) {
    run_program::fail("fcntl");
  }
  std::FILE* rest = run_program::temporary_file();
  auto command = run_program::command_for(path, call, emulated());
  auto env = run_program::environment_for(call, emulated());
  const std::string program = run_program::find_command(command.front());
  auto argv = run_program::pointers(command);
  auto envp = run_program::pointers(env);
  const pid_t child = fork();
  if (child < 0) {
    run_program::fail("fork");
  }
  if (child == 0) {
    dup2(in[0], 0);
    dup2(watch == Watch::output ? back[1] : fileno(rest), 1);
    dup2(watch == Watch::errors ? back[1] : fileno(rest), 2);
    close(in[1]);
    close(back[0]);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(back[1]);
  return {child, in[1], back[0], rest};
}

// `lookangle -i`, its prompts piped back, its report to a file.
Piped start_piped(bool non_blocking_input) {
  return start_piped(kLookanglePath, {{"-i"}, {}, ""}, non_blocking_input, Watch::errors);
}

// Closes the program's input, waits for it and checks its report and status.
void finish_piped(const Piped& run) {
  close(run.input);
  const int status = run_program::wait_for(run.child);
  close(run.watched);
  EXPECT_EQ(run_program::slurp(run.rest), text(cp437(kTypical)));
  EXPECT_EQ(status, 0);
}

// A program driving lookangle through pipes sees each prompt before it answers.
TEST(LookangleInteractive, EachPromptArrivesBeforeTheAnswerIsNeeded) {
  const Piped run = start_piped(false);
  const std::pair<std::string, std::string> exchange[] = {
      {kSat, "12X\n"}, {rejected("12X\n", 2) + kSat, "101W\n"}, {kLon, "75W\n"}, {kLat, "40N\n"}};
  for (const auto& [prompt, answer] : exchange) {
    EXPECT_EQ(await(run.watched, text(prompt)), text(prompt));
    ASSERT_EQ(write(run.input, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  finish_piped(run);
}

// A parent may leave a shared pipe non-blocking: the program waits for its
// input all the same.
TEST(LookangleInteractive, NonBlockingStandardInputIsWaitedFor) {
  if (emulated()) {
    GTEST_SKIP() << "the descriptor's flags belong to the emulator there";
  }
  const Piped run = start_piped(true);
  EXPECT_EQ(await(run.watched, kSat), kSat);
  const std::string answers = "101W\n75W\n40N\n";
  ASSERT_EQ(write(run.input, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  finish_piped(run);
}

// A batch fed a line at a time through a pipe answers each line before the
// next arrives, and says what is wrong with a line in its turn.
TEST(DishpointStreams, EachLineIsAnsweredBeforeTheNextArrives) {
  const Piped run =
      start_piped(kDishpointPath, {{"--time=2026-12-24T12:00Z", "-b", "-f", "json"}, {}, ""}, false,
                  Watch::output);
  for (const std::string line : {"101W 75W 40N\n", "19.2E 0:7:12W 51:30N\n"}) {
    ASSERT_EQ(write(run.input, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const std::string record = await(run.watched, text("}\n"));
    EXPECT_TRUE(record.starts_with("{\"line\":")) << record;
  }
  close(run.input);
  EXPECT_EQ(run_program::wait_for(run.child), 0);
  close(run.watched);
  EXPECT_EQ(run_program::slurp(run.rest), "");
}

// A batch whose output fails stops at once rather than reading on.
TEST(DishpointStreams, ABatchIntoAFullDeviceStopsAtTheFirstFailedWrite) {
  std::string lines;
  for (int i = 0; i < 200000; ++i) {
    lines += "101W 75W 40N\n";
  }
  run_program::Invocation call{{"--time=2026-12-24T12:00Z", "-b"}, {}, lines};
  call.output = Output::dev_full;
  const auto result = run_program::run(kDishpointPath, call);
  EXPECT_EQ(result.err, text(error_line("dishpoint", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);
}

TEST(LookangleGolden, SignalsAFailedWriteOfTheReport) {
  const run_program::Invocation base{{}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W\n"};
  auto call = base;
  call.output = Output::dev_full;
  auto result = run_program::run(kLookanglePath, call);
  EXPECT_EQ(result.err, text(kSat + "\n" + error_line("lookangle", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);

  if (closed_streams_reopened()) {
    GTEST_SKIP() << "the emulator opens a stream of its own in place of a closed standard output";
  }
  call.output = Output::closed;
  result = run_program::run(kLookanglePath, call);
  EXPECT_EQ(result.err, text(kSat + "\n" + error_line("lookangle", "write", EBADF)));
  EXPECT_EQ(result.status, 1);
}

TEST(LookangleGolden, ClosedStandardInputIsAReadError) {
  if (closed_streams_reopened()) {
    GTEST_SKIP() << "the emulator opens a stream of its own in place of a closed standard input";
  }
  run_program::Invocation call{{}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, ""};
  call.input_closed = true;
  const auto result = run_program::run(kLookanglePath, call);
  EXPECT_EQ(result.out, "");
  if (emulated() && dos_text()) {
    // Wine reports a missing standard input with another errno than Windows does.
    EXPECT_TRUE(result.err.starts_with(text(kSat + "\nlookangle: read error: "))) << result.err;
  } else {
    EXPECT_EQ(result.err, text(kSat + "\n" + error_line("lookangle", "read", EBADF)));
  }
  EXPECT_EQ(result.status, 1);
}

TEST(OrbitradiusGolden, PrintsTheRadiusWhateverItIsGiven) {
  const run_program::Invocation invocations[] = {
      {},
      {{"-i", "--help", "x"}, {"ICBM_LONG=75W"}, "12\n"},
  };
  for (const auto& call : invocations) {
    const auto result = run_program::run(kOrbitradiusPath, call);
    EXPECT_EQ(result.out, text("42240.310108 Km\n"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
  run_program::Invocation closed;
  closed.input_closed = true;
  EXPECT_EQ(run_program::run(kOrbitradiusPath, closed).out, text("42240.310108 Km\n"));
}

TEST(OrbitradiusGolden, SignalsAFailedWrite) {
  run_program::Invocation call;
  call.output = Output::dev_full;
  const auto result = run_program::run(kOrbitradiusPath, call);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, text(error_line("orbitradius", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);
}

// Another build (a cross or static one) against the build machine's own:
// random looks give the same bytes, the DOS line ends aside. Angles too large
// for their sine to carry any precision are left to each platform's maths
// library under Windows and only need the report's form there; elsewhere
// they must match too.
TEST(CrossBuildDifferential, RandomLooksMatchTheNativeBuild) {
  if (kLookanglePath == LOOKANGLE_PATH) {
    GTEST_SKIP() << "runs where another build's programs are compared with the native ones";
  }
  std::mt19937 random(20261222);
  const auto angle = [&](bool huge) {
    const char* letters[] = {"", "N", "S", "E", "W", "e", "w"};
    std::string text = random() % 4 == 0 ? "-" : "";
    if (huge) {
      text += "0:0:" + std::to_string(random()) + std::to_string(random()) + "9";
    } else if (random() % 2 == 0) {
      text += std::to_string(random() % 400) + "." + std::to_string(random() % 100000);
    } else {
      text += std::to_string(random() % 200) + ":" + std::to_string(random() % 60) + ":" +
              std::to_string(random() % 60) + "." + std::to_string(random() % 1000);
    }
    return text + letters[random() % 7];
  };
  for (int i = 0; i < 200; ++i) {
    const bool huge = !dos_text() && i % 10 == 0;
    const std::string input = angle(huge) + "\n" + angle(huge) + "\n" + angle(huge) + "\n";
    const run_program::Invocation call{{"-i"}, {}, input};
    const auto target = run_program::run(kLookanglePath, call);
    const auto native = run_program::run_native(LOOKANGLE_PATH, call);
    EXPECT_EQ(target.out, text(native.out)) << input;
    EXPECT_EQ(target.err, text(native.err)) << input;
    EXPECT_EQ(target.status, native.status) << input;
  }
}

TEST(DishpointGolden, SignalsAFailedWriteOfTheReport) {
  run_program::Invocation call{{"101W", "75W", "40N"}, {}, ""};
  call.output = Output::dev_full;
  const auto result = run_program::run(kDishpointPath, call);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, text(error_line("dishpoint", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);
}

// Whole runs of dishpoint kept as files, one directory a case under
// tests/golden/dishpoint (tests/golden/README.md): `args` (one argument a
// line), `env` (the whole environment, one NAME=value a line) and `stdin` in,
// each optional but `args`; `stdout`, `stderr` and `status` out.
namespace fs = std::filesystem;

const fs::path kGoldenCases = fs::path(GOLDEN_DIR) / "dishpoint";

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string read_if_present(const fs::path& path) {
  return fs::exists(path) ? read_file(path) : std::string();
}

// The lines of `text`, each without its newline; a last line may lack one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::vector<std::string> golden_case_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(kGoldenCases, error)) {
    if (entry.is_directory()) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// JSON Lines and CSV print every number in full, and the last digits of a
// sine or an arctangent may differ between maths libraries (Windows' and
// i686's have been seen 7.3e-12 away, and a track's small offsets 5e-11°):
// another build's numbers there need only agree to the larger of 1e-9
// relative and 1e-10 absolute (near zero, where an angle's noise has no
// relative size), the bound the README states.
constexpr double kRelativeTolerance = 1e-9;
constexpr double kAbsoluteTolerance = 1e-10;

// A line of JSON (an object) or CSV: a CSV row has a dozen fields and more,
// and no line of the text report, the sky chart, help or a message has five
// commas (a satellite's name in a row may hold blanks).
bool machine_line(std::string_view line) {
  return line.starts_with('{') || std::count(line.begin(), line.end(), ',') >= 5 ||
         std::count(line.begin(), line.end(), ';') >= 5;
}

bool number_at(const std::string& line, std::size_t at) {
  const auto digit = [&](std::size_t i) {
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
  };
  return digit(at) || (line[at] == '-' && digit(at + 1));
}

// Whether `got` is `expected` but for numbers (read with points) within the tolerance.
bool close_points(const std::string& got, const std::string& expected) {
  std::size_t g = 0;
  std::size_t e = 0;
  while (g < got.size() && e < expected.size()) {
    if (!number_at(expected, e)) {
      if (got[g++] != expected[e++]) {
        return false;
      }
      continue;
    }
    char* got_end = nullptr;
    char* expected_end = nullptr;
    const double a = std::strtod(got.c_str() + g, &got_end);
    const double b = std::strtod(expected.c_str() + e, &expected_end);
    if (got_end == got.c_str() + g ||
        !(std::fabs(a - b) <=
          std::fmax(kAbsoluteTolerance,
                    kRelativeTolerance * std::fmax(std::fabs(a), std::fabs(b))))) {
      return false;
    }
    g = static_cast<std::size_t>(got_end - got.c_str());
    e = static_cast<std::size_t>(expected_end - expected.c_str());
  }
  return g == got.size() && e == expected.size();
}

// Whether the line `got` is `expected` but for numbers within the tolerance.
// A ";" line is a sheet's, whose commas are decimal commas: its numbers are
// compared as read with points.
bool close_line(const std::string& got, const std::string& expected) {
  if (expected.find(';') == std::string::npos) {
    return close_points(got, expected);
  }
  std::string g = got;
  std::string e = expected;
  std::replace(g.begin(), g.end(), ',', '.');
  std::replace(e.begin(), e.end(), ',', '.');
  return close_points(g, e);
}

// Empty when `got` is `expected`; else the first line that differs. With
// `close_numbers`, the numbers of JSON and CSV lines need only be close.
std::string difference(const std::string& got, const std::string& expected, bool close_numbers) {
  if (got == expected) {
    return {};
  }
  const auto got_lines = lines_of(got);
  const auto expected_lines = lines_of(expected);
  for (std::size_t i = 0; i < std::max(got_lines.size(), expected_lines.size()); ++i) {
    const std::string g = i < got_lines.size() ? got_lines[i] : "(no line)";
    const std::string e = i < expected_lines.size() ? expected_lines[i] : "(no line)";
    if (g != e && !(close_numbers && machine_line(e) && close_line(g, e))) {
      std::string shown = "line " + std::to_string(i + 1);
      shown += ":\n  got      " + g;
      shown += "\n  expected " + e;
      return shown;
    }
  }
  return got.ends_with('\n') == expected.ends_with('\n') ? std::string()
                                                         : "the last newline differs";
}

// Another build than the native one: its maths library may differ in the last digits.
bool other_build() { return kDishpointPath != DISHPOINT_PATH; }

class GoldenCase : public testing::TestWithParam<std::string> {};

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A case names the project's data files (data/: sample elements) as
// @DATA@ in its arguments and environment, and the expected output shows
// them so, wherever the tree lives.
constexpr std::string_view kDataMark = "@DATA@";

std::vector<std::string> with_data(std::vector<std::string> lines) {
  for (auto& line : lines) {
    line = replaced(line, kDataMark, DATA_DIR);
  }
  return lines;
}

TEST_P(GoldenCase, GivesItsExpectedOutput) {
  const fs::path dir = kGoldenCases / GetParam();
  const run_program::Invocation call{with_data(lines_of(read_file(dir / "args"))),
                                     with_data(lines_of(read_if_present(dir / "env"))),
                                     read_if_present(dir / "stdin")};
  auto result = run_program::run(kDishpointPath, call);
  result.out = replaced(result.out, DATA_DIR, kDataMark);
  result.err = replaced(result.err, DATA_DIR, kDataMark);
  const std::string out = text(read_file(dir / "stdout"));
  if (other_build()) {
    EXPECT_EQ(difference(result.out, out, true), "") << "standard output";
  } else {
    EXPECT_EQ(result.out, out);
  }
  EXPECT_EQ(result.err, text(read_file(dir / "stderr")));
  EXPECT_EQ(std::to_string(result.status) + "\n", read_file(dir / "status"));
}

INSTANTIATE_TEST_SUITE_P(Dishpoint, GoldenCase, testing::ValuesIn(golden_case_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Every case directory is complete (regenerate.sh writes the outputs of a new
// one), and its run ends as the kind its name begins with says, so that a
// regeneration cannot quietly turn a look into a usage error: a look, a chart,
// help or version with 0, a batch with 0 or 1 (bad lines), a usage error with 2.
TEST(DishpointGolden, EveryCaseIsCompleteAndEndsAsItsKindSays) {
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"text-", "0"},   {"json-", "0"},   {"csv-", "0"},   {"svg-", "0"},     {"help", "0"},
      {"version", "0"}, {"batch-", "01"}, {"usage-", "2"}, {"refused-", "1"},
  };
  const auto names = golden_case_names();
  EXPECT_GE(names.size(), 30U) << kGoldenCases;
  for (const auto& name : names) {
    EXPECT_TRUE(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") ==
                std::string::npos)
        << name << ": name a case in lower-case letters, digits and hyphens";
    bool complete = true;
    for (const char* file : {"args", "stdout", "stderr", "status"}) {
      const bool present = fs::is_regular_file(kGoldenCases / name / file);
      EXPECT_TRUE(present) << name << "/" << file;
      complete = complete && present;
    }
    const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                    [&](const auto& k) { return name.starts_with(k.first); });
    if (kind == std::end(kinds)) {
      ADD_FAILURE() << name
                    << ": begin the name with its kind (text-, json-, csv-, svg-, help, "
                       "version, batch-, usage-, refused-)";
    } else if (complete) {
      const std::string status = read_file(kGoldenCases / name / "status");
      EXPECT_TRUE(status.size() == 2 && kind->second.find(status[0]) != std::string_view::npos)
          << name << " ends with status " << status;
    }
  }
}

TEST(DishpointGolden, NumbersOfJsonAndCsvLinesMayDifferInTheLastDigits) {
  const std::string csv = "19.2,51.5,-0.12,28.35508468957085,-2e-17,,true,1e+05\n";
  EXPECT_EQ(difference("19.2,51.5,-0.12,28.355084689570853,3e-16,,true,100000\n", csv, true), "");
  EXPECT_NE(difference("19.2,51.5,-0.12,28.355085,-2e-17,,true,1e+05\n", csv, true), "");
  EXPECT_NE(difference("19.2,51.5,-0.12,28.35508468957085,-2e-17,,false,1e+05\n", csv, true), "");
  EXPECT_NE(difference("19.2,51.5,-0.12,28.35508468957085,-2e-17,true,1e+05\n", csv, true), "");
  const std::string json = R"({"elevation":36.55693277688999,"arc":null})";
  EXPECT_EQ(difference(R"({"elevation":36.556932776889996,"arc":null})", json, true), "");
  EXPECT_NE(difference(R"({"elevation":36.556932776889996,"arc":null})", json, false), "");
  // The larger of 1e-9 relative and 1e-10 absolute: near zero the absolute.
  const std::string small = R"({"offset":0.4,"arc_end":0,"range_km":100000})";
  EXPECT_EQ(
      difference(R"({"offset":0.4000000003,"arc_end":5e-11,"range_km":100000.00009})", small, true),
      "");
  EXPECT_NE(difference(R"({"offset":0.4000000005,"arc_end":0,"range_km":100000})", small, true),
            "");
  EXPECT_NE(difference(R"({"offset":0.4,"arc_end":2e-10,"range_km":100000})", small, true), "");
  EXPECT_NE(difference(R"({"offset":0.4,"arc_end":0,"range_km":100000.0002})", small, true), "");
  // Text lines are always exact.
  EXPECT_NE(difference("Range:            38751.9 km\n", "Range:            38751.90 km\n", true),
            "");
  EXPECT_NE(difference("a\nb\n", "a\nb\nc\n", true), "");
}

// `value` with `decimals` decimals.
std::string fixed(double value, int decimals) {
  std::array<char, 48> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, decimals);
  return {buffer.data(), result.ptr};
}

// Random looks of dishpoint, in batches of random options, in each format:
// the other build's text is the native one's, the DOS line ends aside, and
// so is its JSON and CSV but for numbers within the tolerance. Latitudes
// keep clear of the equator, where the skew stands at the ±90° seam and
// its sign is the maths library's.
TEST(CrossBuildDifferential, RandomDishpointLooksMatchTheNativeBuild) {
  if (!other_build()) {
    GTEST_SKIP() << "runs where another build's programs are compared with the native ones";
  }
  std::mt19937 random(20261223);
  const auto uniform = [&](double low, double high) {
    return low + (high - low) * (static_cast<double>(random()) / 4294967296.0);
  };
  // `degrees` in one of the grammar's forms: a letter or, for a latitude, a
  // bare number (north positive), decimal or degrees, minutes and seconds.
  const auto angle = [&](double degrees, char positive, char negative, bool bare_allowed) {
    std::string text;
    const double magnitude = std::fabs(degrees);
    if (random() % 2 == 0) {
      text = fixed(magnitude, 5);
    } else {
      const int whole = static_cast<int>(magnitude);
      const int minutes = static_cast<int>((magnitude - whole) * 60);
      const double seconds = (magnitude - whole - minutes / 60.0) * 3600;
      text = std::to_string(whole) + ":" + std::to_string(minutes) + ":" +
             fixed(std::fmax(0.0, std::fmin(seconds, 59.99)), 2);
    }
    if (bare_allowed && random() % 4 == 0) {  // bare: north positive
      return (degrees >= 0 ? "" : "-") + text;
    }
    return text + (degrees >= 0 ? positive : negative);
  };
  int inexact = 0;  // outputs that matched only within the tolerance
  for (int group = 0; group < 25; ++group) {
    const double height = random() % 3 == 0 ? uniform(-500, 3000) : uniform(-500, 100000);
    std::vector<std::string> options{
        "--time=2026-12-24T12:00Z", "--batch", "-H",
        fixed(height, 1),           "-m",      fixed(uniform(-10, 40), 2)};
    if (random() % 2 == 0) {
      options.insert(options.end(), {"-d", angle(uniform(-30, 30), 'E', 'W', false)});
    }
    std::string input;
    for (int look = 0; look < 12; ++look) {
      const double longitude = uniform(-180, 180);
      // Most satellites within sight of the site, some anywhere.
      double satellite = random() % 4 == 0 ? uniform(-180, 180) : longitude + uniform(-80, 80);
      satellite = satellite > 180     ? satellite - 360
                  : satellite <= -180 ? satellite + 360
                                      : satellite;
      if (random() % 8 == 0) {  // the same place the other way round: 340.8W for 19.2E
        satellite += satellite > 0 ? -360 : 360;
      }
      double latitude = uniform(-90, 90);
      if (std::fabs(latitude) < 0.01) {
        latitude = 0.5;
      }
      const char* separator = random() % 2 == 0 ? " " : ",";
      input += angle(satellite, 'E', 'W', false) + separator + angle(longitude, 'E', 'W', false) +
               separator + angle(latitude, 'N', 'S', true) + "\n";
    }
    if (group % 5 == 0) {
      input += "12X 1E 1N\n";
    }
    for (const char* format : {"text", "json", "csv"}) {
      auto args = options;
      args.insert(args.end(), {"-f", format});
      const run_program::Invocation call{args, {}, input};
      const auto target = run_program::run(kDishpointPath, call);
      const auto native = run_program::run_native(DISHPOINT_PATH, call);
      std::string shown;
      for (const auto& arg : args) {
        shown += arg + " ";
      }
      EXPECT_EQ(difference(target.out, text(native.out), true), "") << shown << "\n" << input;
      inexact += target.out != text(native.out) ? 1 : 0;
      EXPECT_EQ(target.err, text(native.err)) << shown << "\n" << input;
      EXPECT_EQ(target.status, native.status) << shown << "\n" << input;
    }
  }
  std::printf("%d of 75 outputs matched the native build's within the tolerance only\n", inexact);
}

// A folder of the test's own under the temporary folder, removed at the end.
struct Scratch {
  Scratch()
      : path(fs::temp_directory_path() /
             ("dishpoint-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Scratch() { fs::remove_all(path); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Scratch(Scratch&&) = delete;
  Scratch& operator=(Scratch&&) = delete;
  fs::path path;
};

// A chart named as one of the run's inputs, by a link or another spelling,
// would replace it: the run is refused and the input is as it was.
TEST(DishpointFiles, AChartOverAnInputIsRefusedWhateverItsName) {
  const Scratch scratch;
  const fs::path& here = scratch.path;
  const std::string elements = read_file(fs::path(DATA_DIR) / "elements" / "geo-sample.tle");
  const std::string horizon = read_file(fs::path(DATA_DIR) / "horizon" / "backyard.txt");
  std::ofstream(here / "geo.tle", std::ios::binary) << elements;
  std::ofstream(here / "h.txt", std::ios::binary) << horizon;
  fs::create_directories(here / "sub");
  fs::create_hard_link(here / "geo.tle", here / "sub" / "hard.tle");
  fs::create_symlink("h.txt", here / "soft.txt");
  const std::string geo = (here / "geo.tle").string();
  const std::string time = "--time=2026-12-24T12:00Z";
  const std::string look[] = {"19.2E", "0:7:12W", "51:30N"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  const Case cases[] = {
      {{"-e", geo, "--svg=" + (here / "sub" / ".." / "geo.tle").string()}, {}},
      {{"-e", geo, "--svg=" + (here / "sub" / "hard.tle").string()}, {}},
      {{"--svg=" + (here / "sub" / "hard.tle").string()}, {"DISHPOINT_ELEMENTS=" + geo}},
      {{"--horizon=" + (here / "h.txt").string(), "-s", (here / "soft.txt").string()}, {}},
      {{"--horizon=" + (here / "soft.txt").string(), "-s", (here / "." / "h.txt").string()}, {}},
  };
  for (const Case& c : cases) {
    run_program::Invocation call{c.args, c.env, ""};
    call.args.insert(call.args.begin(), time);
    call.args.insert(call.args.end(), std::begin(look), std::end(look));
    const auto result = run_program::run(kDishpointPath, call);
    EXPECT_EQ(result.status, 2) << c.args[1];
    EXPECT_TRUE(result.err.starts_with("dishpoint: --svg ")) << result.err;
    EXPECT_NE(result.err.find(": the chart would replace it; give --svg another file"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(read_file(here / "geo.tle"), elements);
    EXPECT_EQ(read_file(here / "h.txt"), horizon);
    EXPECT_TRUE(fs::is_symlink(here / "soft.txt"));
  }
  // Another name in the folder is drawn on.
  const run_program::Invocation good{
      {time, "-e", geo, "--svg=" + (here / "sky.svg").string(), "19.2E", "0:7:12W", "51:30N"},
      {},
      ""};
  EXPECT_EQ(run_program::run(kDishpointPath, good).status, 0);
  EXPECT_TRUE(read_file(here / "sky.svg").starts_with("<?xml"));
}

// Arguments, the environment and file names beyond ASCII, as a user types
// them, on every platform: Windows hands them over in UTF-16, not in its
// ANSI code page. (LC_ALL tells wine how the Unix side writes them.)
TEST(DishpointFiles, NamesAndAnglesBeyondAsciiAreTakenAsTyped) {
  const Scratch scratch;
  const fs::path folder = scratch.path / "Z\u00FCrich";
  fs::create_directories(folder);
  const std::string sample = read_file(fs::path(DATA_DIR) / "elements" / "geo-sample.tle");
  // The stationary sample's two lines under a name of its own.
  std::ofstream(folder / "geo.tle", std::ios::binary)
      << "T\u00DCRKSAT 4A\n"
      << sample.substr(sample.find("\n1 99901") + 1, 140);
  const std::string elements = (folder / "geo.tle").string();
  const std::string chart = (folder / "sky.svg").string();
  const std::string time = "--time=2026-12-24T12:00Z";
  const std::vector<std::string> locale{"LC_ALL=C.UTF-8"};

  const auto by_name = run_program::run(
      kDishpointPath,
      {{time, "-e", elements, "-s", chart, "T\u00DCRKSAT", "0:7:12W", "51:30N"}, locale, ""});
  EXPECT_EQ(by_name.status, 0) << by_name.err;
  EXPECT_EQ(by_name.err, "");
  EXPECT_TRUE(by_name.out.starts_with(
      text("Satellite:        T\u00DCRKSAT 4A (99901, 2026-901A), stationary\n")))
      << by_name.out;
  EXPECT_TRUE(read_file(chart).starts_with("<?xml")) << chart;

  std::vector<std::string> env = locale;
  env.insert(env.end(), {"DISHPOINT_ELEMENTS=" + elements, "ICBM_LONG=0\u00B07'12\"W",
                         "ICBM_LAT=51\u00B030'N"});
  const auto from_environment = run_program::run(kDishpointPath, {{time, "T\u00DCRKSAT"}, env, ""});
  EXPECT_EQ(from_environment.status, 0) << from_environment.err;
  EXPECT_EQ(from_environment.out, by_name.out);

  // A pasted degree sign is the letter's angle.
  const auto marked = run_program::run(
      kDishpointPath, {{time, "19.2\u00B0E", "0\u00B07'12\"W", "51\u00B030'N"}, locale, ""});
  const auto plain =
      run_program::run(kDishpointPath, {{time, "19.2E", "0:7:12W", "51:30N"}, {}, ""});
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
}

}  // namespace

namespace {

// --local through the system's zone: TZ names a zone of the tz database; the
// expected times are the UTC ones moved by the zones' published offsets
// (Berlin +01:00, +02:00 in summer from 01:00 UTC on 2027-03-28;
// Johannesburg +02:00 all year).
TEST(DishpointLocalTime, TextTimesInTheZoneTzNamesAndJsonKeepsUtc) {
  const std::vector<std::string> look = {"--local", "-t",    "2027-03-01T10:08:13Z",
                                         "19.2E",   "13.4E", "52.5N"};
  if (dos_text()) {
    // Windows takes its zone from its own settings, not from TZ: whichever
    // it is, the time has its offset.
    const auto windows = run_program::run(kDishpointPath, {look, {}, ""});
    EXPECT_EQ(windows.status, 0) << windows.err;
    const auto at = windows.out.find("Time:             2027-03-01 ");
    ASSERT_NE(at, std::string::npos) << windows.out;
    const std::string line = windows.out.substr(at, windows.out.find('\r', at) - at);
    EXPECT_TRUE(line.ends_with(":00)")) << line;
    return;
  }
  // `time` shown in the zone `name` at `offset` on a line of `out`. Under
  // node (LOOKANGLE_ZONE_NAMES=own) the runtime names a zone in words of
  // its own ("Central European Standard Time"): there the time and the
  // offset are held, not the name.
  const bool own_names = std::getenv("LOOKANGLE_ZONE_NAMES") != nullptr;
  const auto shows = [own_names](const std::string& out, const std::string& time,
                                 const std::string& name, const std::string& offset) {
    if (!own_names) {
      return out.find(time + " " + name + " (" + offset + ")") != std::string::npos;
    }
    const auto at = out.find(time + " ");
    return at != std::string::npos && out.find(" (" + offset + ")", at) < out.find('\n', at + 1);
  };
  const auto berlin = run_program::run(kDishpointPath, {look, {"TZ=Europe/Berlin"}, ""});
  EXPECT_EQ(berlin.status, 0) << berlin.err;
  EXPECT_TRUE(shows(berlin.out, "\nTime:             2027-03-01 11:08:13", "CET", "+01:00"))
      << berlin.out;
  const auto cape_town = run_program::run(kDishpointPath, {look, {"TZ=Africa/Johannesburg"}, ""});
  EXPECT_TRUE(shows(cape_town.out, "\nTime:             2027-03-01 12:08:13", "SAST", "+02:00"))
      << cape_town.out;
  std::vector<std::string> json = look;
  json.insert(json.begin(), "--format=json");
  const auto utc = run_program::run(kDishpointPath, {json, {"TZ=Europe/Berlin"}, ""});
  EXPECT_NE(utc.out.find(R"("time":"2027-03-01T10:08:13Z","utc_offset":"+01:00",)"),
            std::string::npos)
      << utc.out;
  const auto track = run_program::run(
      kDishpointPath,
      {{"--local", "-t", "2027-03-28T00:00Z", "--track=2h", "--step=1h", "19.2E", "13.4E", "52.5N"},
       {"TZ=Europe/Berlin"},
       ""});
  const char* const rows[][3] = {{"\n  2027-03-28 01:00:00", "CET", "+01:00"},
                                 {"\n  2027-03-28 03:00:00", "CEST", "+02:00"},
                                 {"\n  2027-03-28 04:00:00", "CEST", "+02:00"}};
  for (const auto& row : rows) {
    EXPECT_TRUE(shows(track.out, row[0], row[1], row[2])) << row[0] << "\n" << track.out;
  }
  if (!own_names) {
    EXPECT_NE(track.out.find("\n  2027-03-28 03:00:00 CEST (+02:00)      29.76"), std::string::npos)
        << track.out;
  }
}

}  // namespace
