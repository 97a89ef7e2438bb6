#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "sky/track.h"

// An antenna rotator driven through the network protocol of Hamlib's
// rotctld: lines of plain text, a command and its answer.
namespace lookangle::dish {

// How long the rotator has to answer a command, or to take it, in ms.
inline constexpr int kRotatorTimeoutMs = 5000;

// Where rotctld listens, as --rotctld takes it: HOST:PORT, the host a name
// or an IPv4 address, or an IPv6 address in brackets ([::1]:4533), the port
// a number of 1 to 65535. `error` is empty on success, else says what is
// wrong ("port 0 is outside 1 to 65535").
struct RotatorAddress {
  std::string given;  // as written, for messages
  std::string host;   // without the brackets
  std::string port;
  std::string error;
};
RotatorAddress parse_rotator_address(std::string_view text);

// The command that turns the rotator to a direction, its line end included:
// "P 123.45 34.56\n", azimuth then elevation in degrees with two decimals
// (the azimuth as given, in [0, 360], but 0.00 for one that rounds to
// 360.00; the elevation as given, never "-0.00").
std::string position_command(double azimuth, double elevation);

// `point` as position_command sends it: its azimuth and elevation the
// values of the command's digits, and an elevation those digits put below
// `mask` (degrees) a hundredth higher, so that the value sent is within it.
sky::TrackPoint sent_position(sky::TrackPoint point, double mask);

// Empty when `reply` is Hamlib's success, "RPRT 0" (a carriage return or
// blanks after it allowed), else the message: the rotator refused `command`
// ("RPRT -1") or answered with something else.
std::string check_reply(std::string_view command, std::string_view reply);

// An errno of a connection in words: "no answer in time", "connection
// refused", ...; the system's text for the others.
std::string link_error_text(int error);

// What the rotator is reached through. Each function returns 0 or an errno,
// EINTR meaning an interrupt (the run ends cleanly, no error).
struct RotatorIo {
  std::function<int(std::string_view text, int timeout_ms)> send;
  std::function<int(std::string& line, int timeout_ms)> receive_line;
  std::function<int(double unix_seconds)> wait_until;  // sleeps until the system clock reads this
  std::function<void(const sky::TrackPoint&)> acknowledged;  // optional: a point the rotator took
};

// The link and the console's clock and interrupts, as a RotatorIo (with no
// `acknowledged`). Both must outlive it.
RotatorIo rotator_io(Console& console, Link& link);

// How a run ended: every point taken, interrupted, or an error (its message).
struct RotatorRun {
  std::size_t acknowledged = 0;  // points the rotator answered RPRT 0
  std::size_t held = 0;          // points out of reach, not sent
  bool interrupted = false;
  std::string error;
};

// Turns the rotator along `track`: at each point's instant (at once for an
// instant already past) sends position_command and requires RPRT 0 within
// kRotatorTimeoutMs. A point straight up or down keeps the azimuth of the
// one before (0 at the start), so that the rotator does not swing round for
// an azimuth that means nothing. A point that `below` (sky::below_of of the
// same track, or empty) has below the mask or the horizon profile is not
// sent: the rotator holds the last position it reached. What is sent is
// sent_position's, held to `mask` after its rounding, and is what
// `acknowledged` is given. The first failure ends the run.
RotatorRun drive_rotator(const std::vector<sky::TrackPoint>& track, const RotatorIo& io,
                         const std::vector<sky::Below>& below = {}, double mask = -90);

}  // namespace lookangle::dish
