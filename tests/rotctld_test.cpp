// The rotator driven for real: Hamlib's dummy rotator (rotctld -m 1) on the
// loopback address, reached through the system console's TCP client.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dishpoint/model/rotator.h"
#include "loopback.h"
#include "platform/system_console.h"
#include "run_program.h"

namespace {

using lookangle::sky::TrackPoint;
using lookangle::sky::Vertical;
using std::chrono::milliseconds;

namespace {

struct Pointing {
  double azimuth;    // degrees
  double elevation;  // degrees
};

// Where the rotator points, by Hamlib's "p": two lines, the azimuth and
// then the elevation. nullopt when the exchange fails or the lines are not numbers.
std::optional<Pointing> ask_position(const lookangle::dish::RotatorIo& io) {
  constexpr int kTimeoutMs = 5000;
  std::string azimuth;
  std::string elevation;
  if (io.send("p\n", kTimeoutMs) != 0 || io.receive_line(azimuth, kTimeoutMs) != 0 ||
      io.receive_line(elevation, kTimeoutMs) != 0) {
    return std::nullopt;
  }
  char* azimuth_end = nullptr;
  char* elevation_end = nullptr;
  const double a = std::strtod(azimuth.c_str(), &azimuth_end);
  const double e = std::strtod(elevation.c_str(), &elevation_end);
  if (azimuth_end == azimuth.c_str() || elevation_end == elevation.c_str()) {
    return std::nullopt;
  }
  return Pointing{a, e};
}

}  // namespace

// A port on 127.0.0.1 that nothing listened on a moment ago.
std::string free_port() {
  const int port = loopback::free_port();
  EXPECT_NE(port, 0);
  return std::to_string(port);
}

// rotctld with the dummy rotator at `port`, stopped (and waited for) when
// this goes, however the test ends; on Linux it also dies with the test.
class Rotctld {
 public:
  explicit Rotctld(const std::string& port) {
    std::vector<std::string> words{ROTCTLD_PATH, "-m", "1", "-T", "127.0.0.1", "-t", port};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
#ifdef __linux__
      static_cast<void>(::prctl(PR_SET_PDEATHSIG, SIGKILL));
#endif
      const int null = ::open("/dev/null", O_RDWR);
      static_cast<void>(::dup2(null, STDIN_FILENO));
      static_cast<void>(::dup2(null, STDOUT_FILENO));
      static_cast<void>(::dup2(null, STDERR_FILENO));
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  Rotctld(const Rotctld&) = delete;
  Rotctld& operator=(const Rotctld&) = delete;
  Rotctld(Rotctld&&) = delete;
  Rotctld& operator=(Rotctld&&) = delete;
  ~Rotctld() { stop(); }

  // Ends it, as a rotator that goes away.
  void stop() {
    if (pid_ <= 0 || !running()) {
      return;
    }
    static_cast<void>(::kill(pid_, SIGTERM));
    for (int i = 0; i < 40 && running(); ++i) {
      std::this_thread::sleep_for(milliseconds(50));
    }
    if (running()) {
      static_cast<void>(::kill(pid_, SIGKILL));
      static_cast<void>(::waitpid(pid_, nullptr, 0));
    }
  }

  // Whether it still runs; reaps it once it has ended.
  bool running() {
    if (ended_) {
      return false;
    }
    int status = 0;
    ended_ = ::waitpid(pid_, &status, WNOHANG) != 0;
    return !ended_;
  }

  [[nodiscard]] bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

class DummyRotator : public ::testing::Test {
 protected:
  // Starts rotctld and connects to it, on another port if the first was
  // taken meanwhile.
  void SetUp() override {
    for (int attempt = 0; attempt < 3 && !link_; ++attempt) {
      port_ = free_port();
      rotctld_ = std::make_unique<Rotctld>(port_);
      ASSERT_TRUE(rotctld_->started());
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!link_ && rotctld_->running() && std::chrono::steady_clock::now() < give_up) {
        if (console_.connect_tcp("localhost", port_, 1000, link_) != 0) {
          std::this_thread::sleep_for(milliseconds(50));
        }
      }
    }
    ASSERT_TRUE(link_) << "rotctld did not take a connection";
  }

  void TearDown() override {
    link_.reset();
    rotctld_.reset();
  }

  lookangle::SystemConsole console_;
  std::unique_ptr<Rotctld> rotctld_;
  std::string port_;
  std::unique_ptr<lookangle::Link> link_;
};

TEST_F(DummyRotator, TurnsToEachPointAndSaysWhereItPoints) {
  auto io = lookangle::dish::rotator_io(console_, *link_);
  std::vector<double> taken;
  io.acknowledged = [&](const TrackPoint&) { taken.push_back(console_.now()); };
  const double start = console_.now() + 0.2;
  const std::vector<TrackPoint> track{{{start}, 5, 10, 0, 38000, Vertical::no},
                                      {{start + 1}, 6.78, 12.34, 0, 38000, Vertical::no}};
  const auto run = lookangle::dish::drive_rotator(track, io);
  ASSERT_EQ(run.error, "");
  EXPECT_FALSE(run.interrupted);
  ASSERT_EQ(run.acknowledged, 2U);
  EXPECT_GE(taken[0], start);
  EXPECT_GE(taken[1], start + 1);
  EXPECT_LT(taken[1], start + 2);

  // The dummy turns at a simulated few degrees a second: ask until it is there.
  std::optional<Pointing> reading;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  do {
    reading = ask_position(io);
    ASSERT_TRUE(reading.has_value());
    if (std::fabs(reading->azimuth - 12.34) < 0.005 &&
        std::fabs(reading->elevation - 6.78) < 0.005) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  EXPECT_NEAR(reading->azimuth, 12.34, 0.005);
  EXPECT_NEAR(reading->elevation, 6.78, 0.005);
}

TEST_F(DummyRotator, RefusesAPointBelowTheHorizon) {
  const double now = console_.now();
  const std::vector<TrackPoint> track{{{now}, 5, 10, 0, 38000, Vertical::no},
                                      {{now}, -5, 10, 0, 38000, Vertical::no}};
  const auto run =
      lookangle::dish::drive_rotator(track, lookangle::dish::rotator_io(console_, *link_));
  EXPECT_EQ(run.error, "the rotator refused \"P 10.00 -5.00\": RPRT -1");
  EXPECT_EQ(run.acknowledged, 1U);
}

// The program itself, tracking a satellite for three looks a second apart:
// the rotator ends on the last look's direction, as printed. (A look near
// the rotator's rest at north and the horizon: the dummy turns only some
// degrees a second.)
TEST_F(DummyRotator, DishpointDrivesItAlongATrack) {
  const run_program::Invocation call{
      {"--track=2s", "--step=1s", "--rotctld=127.0.0.1:" + port_, "5E", "0", "70S"}, {}, ""};
  const auto result = run_program::run_native(DISHPOINT_PATH, call);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 3) << result.out;
  // "...Z  azimuth 155.85°  elevation 28.36°", the last line.
  const std::string last = result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1);
  const double azimuth = std::stod(last.substr(last.find("azimuth ") + 8));
  const double elevation = std::stod(last.substr(last.find("elevation ") + 10));
  auto io = lookangle::dish::rotator_io(console_, *link_);
  std::optional<Pointing> reading;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  do {
    reading = ask_position(io);
    ASSERT_TRUE(reading.has_value());
    if (std::fabs(reading->azimuth - azimuth) < 0.006 &&
        std::fabs(reading->elevation - elevation) < 0.006) {
      break;
    }
    std::this_thread::sleep_for(milliseconds(100));
  } while (std::chrono::steady_clock::now() < give_up);
  EXPECT_NEAR(reading->azimuth, azimuth, 0.006);
  EXPECT_NEAR(reading->elevation, elevation, 0.006);
}

// A rotator that goes away in the middle of a track ends the run with
// status 1 and a message: no hang, no death by a signal.
TEST_F(DummyRotator, ARotatorThatGoesAwayEndsTheRun) {
  link_.reset();
  std::thread stopper([this] {
    std::this_thread::sleep_for(milliseconds(1500));
    rotctld_->stop();
  });
  const run_program::Invocation call{
      {"--track=20s", "--step=1s", "--rotctld=127.0.0.1:" + port_, "19.2E", "0:7:12W", "51:30N"},
      {},
      ""};
  const auto result = run_program::run_native(DISHPOINT_PATH, call);
  stopper.join();
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with("dishpoint: ")) << result.err;
  EXPECT_NE(result.err.find("rotator"), std::string::npos) << result.err;
}

}  // namespace
