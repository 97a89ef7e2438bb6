// The real programs, run as a user would: arguments, environment and standard
// input in; standard output, standard error and exit status compared exactly.
//
// The programs are the ones this build made, or those named by
// GEOSYNC_LOOKANGLE and GEOSYNC_ORBITRADIUS, started through GEOSYNC_EMULATOR
// when it is set; with GEOSYNC_TEXT=dos they are held to the DOS conventions
// (CR LF line ends, Ctrl-Z as the end of input).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cp437.h"
#include "run_program.h"

namespace {

using run_program::Output;

const std::string kLookanglePath = run_program::program_path("GEOSYNC_LOOKANGLE", LOOKANGLE_PATH);
const std::string kOrbitradiusPath =
    run_program::program_path("GEOSYNC_ORBITRADIUS", ORBITRADIUS_PATH);
const std::string kDishpointPath = run_program::program_path("GEOSYNC_DISHPOINT", DISHPOINT_PATH);

bool dos_text() {
  const char* text = std::getenv("GEOSYNC_TEXT");
  return text != nullptr && std::string_view(text) == "dos";
}

bool emulated() { return !run_program::emulator_words().empty(); }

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

// `lookangle -i` started with standard input and standard error on pipes of
// this test (the input's read end non-blocking when asked), standard output
// to a temporary file.
struct Piped {
  pid_t child;
  int input;   // write end of the program's standard input
  int errors;  // read end of its standard error
  std::FILE* output;
};

Piped start_piped(bool non_blocking_input) {
  int in[2];
  int err[2];
  if (pipe(in) != 0 || pipe(err) != 0) {
    run_program::fail("pipe");
  }
  if (non_blocking_input && fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK) != 0) {
    run_program::fail("fcntl");
  }
  std::FILE* out = run_program::temporary_file();
  const run_program::Invocation call{{"-i"}, {}, ""};
  auto command = run_program::command_for(kLookanglePath, call, emulated());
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
    dup2(fileno(out), 1);
    dup2(err[1], 2);
    close(in[1]);
    close(err[0]);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(err[1]);
  return {child, in[1], err[0], out};
}

// Closes the program's input, waits for it and checks its report and status.
void finish_piped(const Piped& run) {
  close(run.input);
  const int status = run_program::wait_for(run.child);
  close(run.errors);
  EXPECT_EQ(run_program::slurp(run.output), text(cp437(kTypical)));
  EXPECT_EQ(status, 0);
}

// A program driving lookangle through pipes sees each prompt before it answers.
TEST(LookangleInteractive, EachPromptArrivesBeforeTheAnswerIsNeeded) {
  const Piped run = start_piped(false);
  const std::pair<std::string, std::string> exchange[] = {
      {kSat, "12X\n"}, {rejected("12X\n", 2) + kSat, "101W\n"}, {kLon, "75W\n"}, {kLat, "40N\n"}};
  for (const auto& [prompt, answer] : exchange) {
    EXPECT_EQ(await(run.errors, text(prompt)), text(prompt));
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
  EXPECT_EQ(await(run.errors, kSat), kSat);
  const std::string answers = "101W\n75W\n40N\n";
  ASSERT_EQ(write(run.input, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
  finish_piped(run);
}

TEST(LookangleGolden, SignalsAFailedWriteOfTheReport) {
  const run_program::Invocation base{{}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, "101W\n"};
  auto call = base;
  call.output = Output::dev_full;
  auto result = run_program::run(kLookanglePath, call);
  EXPECT_EQ(result.err, text(kSat + "\n" + error_line("lookangle", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);

  call.output = Output::closed;
  result = run_program::run(kLookanglePath, call);
  EXPECT_EQ(result.err, text(kSat + "\n" + error_line("lookangle", "write", EBADF)));
  EXPECT_EQ(result.status, 1);
}

TEST(LookangleGolden, ClosedStandardInputIsAReadError) {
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

}  // namespace

TEST(DishpointGolden, ALookAUsageErrorAndAFailedWrite) {
  const std::string report =
      "Satellite:        101.00\u00B0W\nObserver:         40.0000\u00B0N 75.0000\u00B0W, 0 m\n"
      "Elevation:        36.56\u00B0\nAzimuth:          217.21\u00B0 true\n"
      "LNB skew:         +27.77\u00B0\nRange:            38046.7 km\nDelay:            126.91 ms\n"
      "Visible arc:      153.6\u00B0W to 3.6\u00B0E\n";
  run_program::Invocation call{{"101W"}, {"ICBM_LONG=75W", "ICBM_LAT=40N"}, ""};
  auto result = run_program::run(kDishpointPath, call);
  EXPECT_EQ(result.out, text(report));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  call.args = {"101W", "--mask=91"};
  result = run_program::run(kDishpointPath, call);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, text("dishpoint: --mask \"91\": outside -10\u00B0 to 90\u00B0\n"
                             "Try 'dishpoint --help'.\n"));
  EXPECT_EQ(result.status, 2);

  call.args = {"101W"};
  call.output = Output::dev_full;
  result = run_program::run(kDishpointPath, call);
  EXPECT_EQ(result.err, text(error_line("dishpoint", "write", ENOSPC)));
  EXPECT_EQ(result.status, 1);

  run_program::Invocation batch{{"-b", "-f", "json"}, {}, "101W 75W 40N\n12X 1E 1N\n"};
  result = run_program::run(kDishpointPath, batch);
  EXPECT_TRUE(result.out.starts_with("{\"satellite\":{\"longitude\":-101},")) << result.out;
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  EXPECT_EQ(result.err,
            text("dishpoint: line 2: satellite longitude \"12X\": unexpected \"X\" at column 3\n"));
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
