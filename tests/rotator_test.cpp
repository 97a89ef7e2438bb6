// The rotctld protocol: the commands, the answers, and a rotator driven
// along a track, against a scripted rotator.
#include "dishpoint/model/rotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

using lookangle::sky::TrackPoint;
using lookangle::sky::Vertical;

TEST(RotatorProtocol, ThePositionCommand) {
  struct Case {
    double azimuth;
    double elevation;
    const char* command;
  };
  // Two decimals, halves away from zero as written in decimal: 2.675, whose double lies just
  // below, still gives 2.68. The wrap comes after the rounding, so 359.996 becomes 360.00 and then
  // 0.00, and −0.001 loses its minus.
  for (const Case& c : {Case{123.456, 34.5649, "P 123.46 34.56\n"},
                        Case{0, -0.001, "P 0.00 0.00\n"}, Case{359.996, 5, "P 0.00 5.00\n"},
                        Case{10, -5.5, "P 10.00 -5.50\n"}, Case{2.675, 0.125, "P 2.68 0.13\n"}}) {
    EXPECT_EQ(lookangle::dish::position_command(c.azimuth, c.elevation), c.command);
  }
}

TEST(RotatorProtocol, OnlyRprtZeroIsSuccess) {
  struct Case {
    const char* reply;
    const char* error;
  };
  // The reply is trimmed and compared as text, not as a number: RPRT 00 counts as a refusal. A
  // reply that does not start with RPRT gets the other wording, which quotes it. The command is
  // passed with its newline and quoted without it.
  for (const Case& c :
       {Case{"RPRT 0", ""}, Case{"RPRT 0\r", ""}, Case{" RPRT 0 ", ""},
        Case{"RPRT -1", R"(the rotator refused "P 1.00 2.00": RPRT -1)"},
        Case{"RPRT -11\r", R"(the rotator refused "P 1.00 2.00": RPRT -11)"},
        Case{"", R"(the rotator answered "" to "P 1.00 2.00", not RPRT 0)"},
        Case{"RPRT 00", R"(the rotator refused "P 1.00 2.00": RPRT 00)"},
        Case{"12.00", R"(the rotator answered "12.00" to "P 1.00 2.00", not RPRT 0)"}}) {
    EXPECT_EQ(lookangle::dish::check_reply("P 1.00 2.00\n", c.reply), c.error) << c.reply;
  }
}

// Three looks a minute apart, the second straight up.
std::vector<TrackPoint> three_points(double start) {
  // After the time come elevation, then azimuth, the reverse of the command's order: the first
  // look is sent as P 170.50 30.25. The 0 azimuth of the second look means nothing straight up and
  // must not reach the rotator.
  return {TrackPoint{{start}, 30.25, 170.5, 10, 38000, Vertical::no},
          TrackPoint{{start + 60}, 90, 0, 0, 35786, Vertical::up},
          TrackPoint{{start + 120}, 31.5, 171.75, 11, 37900, Vertical::no}};
}

// A console whose rotator answers from `replies`, and its link.
struct Rig {
  // Connects at once, so a test starts with an open link. ASSERT_EQ cannot stand in a constructor;
  // a failed connection is therefore reported without ending the test here.
  explicit Rig(std::deque<FakeRotator::Reply> replies) {
    console.rotator.replies = std::move(replies);
    EXPECT_EQ(console.connect_tcp("127.0.0.1", "4533", 1000, link), 0);
  }
  FakeConsole console;
  // Declared after the console that made it, so it is destroyed first.
  std::unique_ptr<lookangle::Link> link;
};

// What goes on the wire is held to the mask after its rounding, is the
// direction the text shows (no 360.00 for 0.00), and is what is printed,
// as commanded.
TEST(DriveRotator, TheValueSentIsWithinTheMaskAndIsWhatIsPrinted) {
  struct Case {
    double elevation;
    double azimuth;
    double mask;
    const char* sent;
  };
  // To the nearest hundredth 46.1321 would be 46.13, below a mask of 46.1321, so it goes up to
  // 46.14; 46.1349 likewise. With the mask at 46.13 exactly, 46.13 passes unchanged, and 46.1351
  // reaches 46.14 by ordinary rounding.
  for (const Case& c :
       {Case{46.1321, 100, 46.1321, "P 100.00 46.14\n"},
        Case{46.1349, 100, 46.1321, "P 100.00 46.14\n"},
        Case{46.13, 100, 46.13, "P 100.00 46.13\n"},
        Case{46.1351, 100, 46.1321, "P 100.00 46.14\n"}, Case{5, 359.996, 0, "P 0.00 5.00\n"},
        Case{0.001, 12, 0, "P 12.00 0.00\n"}}) {
    Rig rig({{"RPRT 0"}});
    auto io = lookangle::dish::rotator_io(rig.console, *rig.link);
    std::string printed;
    // The hook runs once the rotator has accepted a point. It must be handed the rounded figures,
    // not the look's own, or the printed line would differ from the command.
    io.acknowledged = [&printed](const TrackPoint& point) {
      printed = lookangle::dish::format_rotator_position(point);
    };
    const std::vector<TrackPoint> track{
        TrackPoint{{rig.console.clock}, c.elevation, c.azimuth, 0, 38000, Vertical::no}};
    const auto run = lookangle::dish::drive_rotator(track, io, {}, c.mask);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(rig.console.rotator.sent, c.sent) << c.elevation;
    // The line printed holds the command's own figures.
    const std::string sent(c.sent);
    // In P 100.00 46.14 the azimuth starts at 2 and the next space is at 8, so 6 characters are
    // taken. The elevation runs from 9 up to the newline: 15 − 1 − 8 − 1 = 5 characters.
    const std::string azimuth = sent.substr(2, sent.find(' ', 2) - 2);
    const std::string elevation =
        sent.substr(sent.find(' ', 2) + 1, sent.size() - 1 - sent.find(' ', 2) - 1);
    std::string line = "  commanded azimuth ";
    line += azimuth;
    line += "\u00B0  elevation ";
    line += elevation;
    line += "\u00B0\n";
    EXPECT_NE(printed.find(line), std::string::npos) << printed;
  }
}

TEST(DriveRotator, SendsEachPointAtItsInstant) {
  Rig rig({{"RPRT 0"}, {"RPRT 0"}, {"RPRT 0"}});
  // Starting 5 s ahead makes the driver wait for the first point too.
  const auto track = three_points(rig.console.clock + 5);
  auto io = lookangle::dish::rotator_io(rig.console, *rig.link);
  std::vector<double> taken;
  io.acknowledged = [&](const TrackPoint& point) {
    taken.push_back(point.time.unix_seconds);
    EXPECT_EQ(rig.console.clock, point.time.unix_seconds);
  };
  const auto run = lookangle::dish::drive_rotator(track, io);
  EXPECT_EQ(run.error, "");
  EXPECT_FALSE(run.interrupted);
  EXPECT_EQ(run.acknowledged, 3U);
  // Straight up keeps the azimuth before.
  EXPECT_EQ(rig.console.rotator.sent, "P 170.50 30.25\nP 170.50 90.00\nP 171.75 31.50\n");
  const std::vector<double> instants{track[0].time.unix_seconds, track[1].time.unix_seconds,
                                     track[2].time.unix_seconds};
  // One wait for each point, given as an absolute instant rather than a length, so delays in
  // answering do not add up along the track.
  EXPECT_EQ(rig.console.waits, instants);
  EXPECT_EQ(taken, instants);
  EXPECT_EQ(rig.console.rotator.receive_timeouts, std::vector<int>(3, 5000));
  EXPECT_EQ(rig.console.rotator.send_timeouts, std::vector<int>(3, 5000));
}

TEST(DriveRotator, TheFirstFailureEndsTheRun) {
  struct Case {
    std::deque<FakeRotator::Reply> replies;
    // An errno for the sending side, 0 for none; failures while waiting for the answer are
    // scripted in the replies.
    int send_failure;
    std::size_t acknowledged;
    const char* error;
  };
  // The row with a single RPRT 0 runs out of replies at the second point, which counts as silence
  // and not as a closed connection. EPIPE comes from the send, ECONNRESET and EMSGSIZE from the
  // wait for the answer, and the wording tells them apart.
  const std::vector<Case> cases{
      {{{"RPRT 0"}, {"RPRT -1"}}, 0, 1, R"(the rotator refused "P 170.50 90.00": RPRT -1)"},
      {{{"RPRT 0"}}, 0, 1, R"(the rotator did not answer "P 170.50 90.00" within 5 s)"},
      {{{"", ECONNRESET}},
       0,
       0,
       R"(the rotator closed the connection before answering "P 170.50 30.25")"},
      {{{"RPRT 0"}, {"RPRT 0"}, {"?"}},
       0,
       2,
       R"(the rotator answered "?" to "P 171.75 31.50", not RPRT 0)"},
      {{}, EPIPE, 0, R"(cannot send "P 170.50 30.25" to the rotator: the connection was closed)"},
      {{{"", EMSGSIZE}},
       0,
       0,
       R"(no answer from the rotator to "P 170.50 30.25": a line of more than 64 KiB)"}};
  for (const Case& c : cases) {
    Rig rig(c.replies);
    rig.console.rotator.send_failure = c.send_failure;
    const auto run = lookangle::dish::drive_rotator(
        three_points(rig.console.clock), lookangle::dish::rotator_io(rig.console, *rig.link));
    EXPECT_EQ(run.error, c.error);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(run.acknowledged, c.acknowledged) << c.error;
  }
}

TEST(DriveRotator, AnInterruptEndsTheRunCleanly) {
  // During the wait for the second point, and while waiting for an answer.
  Rig waiting({{"RPRT 0"}, {"RPRT 0"}, {"RPRT 0"}});
  const auto track = three_points(waiting.console.clock);
  // Ten seconds before the second point: the first was due at once and is already answered, so the
  // interrupt falls in the wait.
  waiting.console.interrupt_at = track[1].time.unix_seconds - 10;
  auto run = lookangle::dish::drive_rotator(
      track, lookangle::dish::rotator_io(waiting.console, *waiting.link));
  EXPECT_TRUE(run.interrupted);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.acknowledged, 1U);
  EXPECT_EQ(waiting.console.rotator.sent, "P 170.50 30.25\n");

  // Here the second command has gone out and the wait for its answer gives EINTR. That is an
  // interrupt and not an error, and the unanswered point stays uncounted.
  Rig answering({{"RPRT 0"}, {"", EINTR}});
  run = lookangle::dish::drive_rotator(
      track, lookangle::dish::rotator_io(answering.console, *answering.link));
  EXPECT_TRUE(run.interrupted);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.acknowledged, 1U);
}

TEST(DriveRotator, NeverBelowTheMaskOrTheHorizon) {
  // The middle look out of reach: not sent, the rotator holds the first.
  Rig rig({{"RPRT 0"}, {"RPRT 0"}});
  const auto track = three_points(rig.console.clock + 5);
  using lookangle::sky::Below;
  // The list runs parallel to the track, one entry for each look. A look out of reach counts in
  // held, not in acknowledged, and uses up no reply, which is why two replies serve three looks.
  const auto run =
      lookangle::dish::drive_rotator(track, lookangle::dish::rotator_io(rig.console, *rig.link),
                                     {Below::no, Below::horizon, Below::no});
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.acknowledged, 2U);
  EXPECT_EQ(run.held, 1U);
  EXPECT_EQ(rig.console.rotator.sent, "P 170.50 30.25\nP 171.75 31.50\n");
}

// A look that is no finite direction (elements no orbit has) ends the run
// before it is sent: "P nan nan" would turn the rotator who knows where.
TEST(DriveRotator, NeverSendsADirectionThatIsNotANumber) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    double azimuth;
    double elevation;
  };
  for (const Case& c : {Case{kNaN, 30}, Case{170, kNaN}, Case{kNaN, kNaN}, Case{kInfinity, 30},
                        Case{170, -kInfinity}}) {
    Rig rig({{"RPRT 0"}, {"RPRT 0"}, {"RPRT 0"}});
    auto track = three_points(rig.console.clock + 5);
    // Spoiling the last look alone shows that the check is made as each look comes up: the two
    // before it are still sent. With three replies scripted, a third command would have been
    // accepted.
    track[2].azimuth = c.azimuth;
    track[2].elevation = c.elevation;
    const auto run =
        lookangle::dish::drive_rotator(track, lookangle::dish::rotator_io(rig.console, *rig.link));
    EXPECT_EQ(run.error,
              "the look at 2026-12-24T12:02:05Z is no finite direction: nothing more "
              "is sent to the rotator");
    EXPECT_EQ(run.acknowledged, 2U);
    EXPECT_EQ(rig.console.rotator.sent, "P 170.50 30.25\nP 170.50 90.00\n");
  }
}

TEST(RotatorAddress, HostAndPortOrWhatIsWrong) {
  struct Case {
    const char* text;
    const char* host;
    const char* port;
    const char* error;
  };
  // Brackets are taken off the host and leading zeros off the port, so 04533 becomes 4533. A port
  // too long for a 64-bit integer still gets the range message with its digits intact. Bare
  // ::1:4533 is refused because its last colon could belong to the address. On an error host and
  // port stay empty.
  for (const Case& c : {
           Case{"127.0.0.1:4533", "127.0.0.1", "4533", ""},
           Case{"localhost:1", "localhost", "1", ""},
           Case{"[::1]:4533", "::1", "4533", ""},
           Case{"rotor.example:65535", "rotor.example", "65535", ""},
           Case{"rotor:04533", "rotor", "4533", ""},
           Case{"127.0.0.1:0", "", "", "port 0 is outside 1 to 65535"},
           Case{"127.0.0.1:65536", "", "", "port 65536 is outside 1 to 65535"},
           Case{"127.0.0.1:99999999999999999999", "", "",
                "port 99999999999999999999 is outside 1 to 65535"},
           Case{"::1:4533", "", "", "an IPv6 address goes in brackets: [::1]:4533"},
           Case{"[::1:4533", "", "",
                "an IPv6 address in brackets needs its closing bracket: [::1]:4533"},
           Case{"127.0.0.1", "", "", "not HOST:PORT"},
           Case{"127.0.0.1:45x3", "", "", "not HOST:PORT"},
       }) {
    const auto address = lookangle::dish::parse_rotator_address(c.text);
    EXPECT_EQ(address.error, c.error) << c.text;
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
  }
}

struct RotatorOutcome {
  int status;
  std::string out;
  std::string err;
  FakeRotator rotator;
};

// Runs the whole program as from the command line, with a fixed clock, a file geo.tle holding the
// given elements and a rotator that accepts what it gets. The console ends with this call, so what
// the tests inspect is copied out of it.
RotatorOutcome run_rotator(const std::vector<std::string_view>& args,
                           const std::string& elements = "") {
  FakeConsole console;
  console.files["geo.tle"] = elements;
  console.clock = 1798113600;  // 2026-12-24T12:00:00Z
  console.rotator.when_empty = 0;
  // Ten answers cover the longest run here, which sends 8 commands.
  for (int i = 0; i < 10; ++i) {
    console.rotator.replies.push_back({"RPRT 0"});
  }
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors, console.rotator};
}

TEST(DishpointRotator, APortOutsideItsRangeIsAUsageError) {
  for (const std::string_view port : {"--rotctld=127.0.0.1:0", "--rotctld=127.0.0.1:65536"}) {
    const auto outcome =
        run_rotator({"--track=2m", "--step=1m", port, "19.2E", "0:7:12W", "51:30N"});
    EXPECT_EQ(outcome.status, 2) << port;
    EXPECT_EQ(outcome.rotator.connections, 0) << port;
    EXPECT_NE(outcome.err.find("is outside 1 to 65535"), std::string::npos) << outcome.err;
  }
  const auto outcome = run_rotator(
      {"--track=2m", "--step=1m", "--rotctld=[::1]:4533", "19.2E", "0:7:12W", "51:30N"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.rotator.host, "::1");
  EXPECT_EQ(outcome.rotator.port, "4533");
}

TEST(DishpointRotator, NoPositionBelowTheMaskIsSent) {
  // 19.2°E from London stands at 28.36°: under a mask of 30° every look is
  // out of reach, and nothing is sent; under 20° all are sent.
  const auto masked = run_rotator({"--track=2m", "--step=1m", "--mask=30",
                                   "--rotctld=127.0.0.1:4533", "19.2E", "0:7:12W", "51:30N"});
  // Status 1, as opposed to 2 for a usage error: the arguments were sound, but there was nothing
  // to send.
  EXPECT_EQ(masked.status, 1);
  EXPECT_EQ(masked.rotator.sent, "");
  EXPECT_EQ(masked.out, "");
  EXPECT_EQ(masked.err,
            "dishpoint: the satellite is below the mask from 2026-12-24T12:00:00Z to "
            "2026-12-24T12:02:00Z, all along the track: no position for the rotator\n");
  const auto clear = run_rotator({"--track=2m", "--step=1m", "--mask=20",
                                  "--rotctld=127.0.0.1:4533", "19.2E", "0:7:12W", "51:30N"});
  EXPECT_EQ(clear.status, 0) << clear.err;
  // Two minutes in steps of one give three looks, both ends included. A satellite given by its
  // longitude stands still, so the commands are alike.
  EXPECT_EQ(clear.rotator.sent, "P 155.85 28.36\nP 155.85 28.36\nP 155.85 28.36\n");
}

// The inclined sample from London dips under a mask of 5° twice in a day:
// there the rotator holds, and the run says so once.
TEST(DishpointRotator, HoldsWhileTheSatelliteIsOutOfReach) {
  const std::string inclined =
      "SAMPLE INCLINED 64.5E\n"
      "1 99902U 26902A   26354.25000000 -.00000043  00000+0  00000+0 0  9991\n"
      "2 99902   5.1873  61.3380 0003127 204.9126 337.0902  1.00269833 65718\n";
  // The argument inclined finds the element set by a part of its name, in lower case.
  const auto outcome = run_rotator({"-e", "geo.tle", "--track=24h", "--step=2h", "--mask=5",
                                    "--rotctld=127.0.0.1:4533", "inclined", "0:7:12W", "51:30N"},
                                   inclined);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "dishpoint: the satellite is below the mask from 2026-12-24T12:00:00Z to "
            "2026-12-24T15:54:45Z, below the mask from 2026-12-25T07:17:07Z to "
            "2026-12-25T12:00:00Z: the rotator holds its last position there\n");
  // 13 looks, 5 of them out of reach; every elevation sent clears the mask.
  std::size_t sent = 0;
  // Walks the commands line by line and relies on a newline after each: without one, npos + 1
  // would wrap to 0 and start over.
  for (std::size_t at = 0; at < outcome.rotator.sent.size();
       at = outcome.rotator.sent.find('\n', at) + 1) {
    const std::string line =
        outcome.rotator.sent.substr(at, outcome.rotator.sent.find('\n', at) - at);
    EXPECT_GE(std::stod(line.substr(line.rfind(' ') + 1)), 5) << line;
    ++sent;
  }
  // At 12:00 and 14:00 the looks fall in the first stretch out of reach, at 08:00, 10:00 and 12:00
  // the next day in the second: 13 − 5 = 8.
  EXPECT_EQ(sent, 8U);
  // An accepted command prints one line; a held look prints none.
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 8);
}

TEST(RotatorLink, ErrorsInWords) {
  EXPECT_EQ(lookangle::dish::link_error_text(ECONNREFUSED), "connection refused");
  EXPECT_EQ(lookangle::dish::link_error_text(ETIMEDOUT), "no answer in time");
  EXPECT_EQ(lookangle::dish::link_error_text(EHOSTUNREACH), "no such host, or no route to it");
  // A code without words of its own here falls back on the general error text.
  EXPECT_EQ(lookangle::dish::link_error_text(EACCES), lookangle::error_text(EACCES));
}

}  // namespace
