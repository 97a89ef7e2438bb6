/*
 * Turns a track of timed directions into rotctld text commands and requires a success line after
 * each one sent. drive_rotator takes the points in order: it waits for the point's instant, has
 * sent_position fix the exact digits, then sends the command and reads one answer line before
 * going on. An interrupt and an error travel separately from the link calls up to RotatorRun, and
 * either ends the run. The link and the clock are reached only through RotatorIo's functions,
 * which rotator_io binds to a console and a link. Address parsing stands apart and opens no
 * connection.
 */
#include "dishpoint/model/rotator.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "common/decimal.h"
#include "common/fixed.h"
#include "common/text.h"
#include "common/utf8.h"
#include "sky/time.h"

namespace lookangle::dish {

namespace {

constexpr std::string_view kSuccess = "RPRT 0";
constexpr std::string_view kReportPrefix = "RPRT ";

// Degrees with two decimals; a negative value that rounds to zero is zero.
std::string degrees(double value) {
  std::string text = format_fixed(value, 0, 2);
  // For example -0.004 formats as "-0.00" and is sent as "0.00".
  return text == "-0.00" ? "0.00" : text;
}

// A line of an answer without its blanks and line end.
std::string_view trimmed(std::string_view text) { return trim(text, " \t\r"); }

// A command as a message shows it: quoted, without its line end.
std::string shown(std::string_view command) {
  if (!command.empty() && command.back() == '\n') {
    command.remove_suffix(1);
  }
  return quoted(command);
}

// How one command and one line of its answer went.
struct Exchange {
  // Both members at their defaults mean success; an interrupt carries no error text, so callers
  // test the two separately.
  bool interrupted = false;
  std::string error;
};

Exchange send_command(const RotatorIo& io, std::string_view command) {
  const int error = io.send(command, kRotatorTimeoutMs);
  if (error == EINTR) {
    return {true, {}};
  }
  if (error != 0) {
    return {false, "cannot send " + shown(command) + " to the rotator: " + link_error_text(error)};
  }
  return {};
}

Exchange receive_answer(const RotatorIo& io, std::string_view command, std::string& line) {
  const int error = io.receive_line(line, kRotatorTimeoutMs);
  // The errnos that need the command's name in the message are worded here; the default case
  // leaves the rest to link_error_text.
  switch (error) {
    case 0:
      return {};
    case EINTR:
      return {true, {}};
    case ETIMEDOUT:
      return {false, "the rotator did not answer " + shown(command) + " within " +
                         std::to_string(kRotatorTimeoutMs / 1000) + " s"};
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
      return {false, "the rotator closed the connection before answering " + shown(command)};
    default:
      return {false,
              "no answer from the rotator to " + shown(command) + ": " + link_error_text(error)};
  }
}

}  // namespace

std::string position_command(double azimuth, double elevation) {
  std::string turn = degrees(azimuth);
  // The comparison is on the rounded text, so 359.996 is caught as well as 360 itself.
  if (turn == "360.00") {
    turn = "0.00";  // the same direction, and the one the text shows
  }
  return "P " + turn + " " + degrees(elevation) + "\n";
}

// Formats the point as a command and reads the digits back, so that what is later compared with
// the mask and reported is what goes on the wire. An azimuth of 359.996 comes back as 0. If a
// field cannot be read, the point's own value stays.
sky::TrackPoint sent_position(sky::TrackPoint point, double mask) {
  // The values of the command's own digits.
  const std::string command = position_command(point.azimuth, point.elevation);
  // Skips the "P " in front; the azimuth then runs to the next blank and the elevation to the line
  // end.
  const std::string_view fields = std::string_view(command).substr(2);
  const auto blank = fields.find(' ');
  point.azimuth = read_decimal(fields.substr(0, blank)).value_or(point.azimuth);
  point.elevation = read_decimal(trim(fields.substr(blank + 1), "\n")).value_or(point.elevation);
  // With a mask of 10.004, an elevation of 10.004 is read back as 10.00, below the mask, and
  // becomes 10.01. Formatting the sum again keeps the value one of two decimals, so
  // position_command writes the same digits later.
  if (point.elevation < mask) {
    // Rounded below the mask: the hundredth above it, which is within it.
    point.elevation = read_decimal(degrees(point.elevation + 0.01)).value_or(point.elevation);
  }
  return point;
}

std::string check_reply(std::string_view command, std::string_view reply) {
  const std::string_view answer = trimmed(reply);
  // This must come before the prefix test, because the success line starts with the same prefix as
  // a refusal.
  if (answer == kSuccess) {
    return {};
  }
  if (answer.starts_with(kReportPrefix)) {
    return "the rotator refused " + shown(command) + ": " + std::string(answer);
  }
  return "the rotator answered " + quoted(reply) + " to " + shown(command) + ", not " +
         std::string(kSuccess);
}

std::string link_error_text(int error) {
  switch (error) {
    case ETIMEDOUT:
      return "no answer in time";
    case ECONNREFUSED:
      return "connection refused";
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
      return "the connection was closed";
    case EHOSTUNREACH:
      return "no such host, or no route to it";
    case ENETUNREACH:
      return "the network is unreachable";
    case EMSGSIZE:
      return "a line of more than 64 KiB";
    case EINTR:
      return "interrupted";
    default:
      return error_text(error);
  }
}

RotatorIo rotator_io(Console& console, Link& link) {
  RotatorIo io;
  // The lambdas hold references to the link and the console, not copies.
  io.send = [&link](std::string_view text, int timeout_ms) { return link.send(text, timeout_ms); };
  io.receive_line = [&link](std::string& line, int timeout_ms) {
    return link.receive_line(line, timeout_ms);
  };
  io.wait_until = [&console](double unix_seconds) { return console.wait_until(unix_seconds); };
  return io;
}

RotatorAddress parse_rotator_address(std::string_view text) {
  RotatorAddress address;
  address.given = std::string(text);
  // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:4533"
  // gives "[::1]" and "4533".
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size() ||
      text.substr(colon + 1).find_first_not_of("0123456789") != std::string_view::npos) {
    address.error = "not HOST:PORT";
    return address;
  }
  std::string_view host = text.substr(0, colon);
  if (host.starts_with('[')) {
    // The length test turns down "[]", which has no address inside.
    if (!host.ends_with(']') || host.size() < 3) {
      address.error = "an IPv6 address in brackets needs its closing bracket: [::1]:4533";
      return address;
    }
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    address.error = "an IPv6 address goes in brackets: [::1]:4533";
    return address;
  }
  const std::string_view port = text.substr(colon + 1);
  constexpr std::size_t kMostDigits = 5;  // 65535
  // Leading zeros do not count toward the length: "004533" leaves "4533". A port of zeros alone
  // finds no other digit, so min() gives an empty view and the number stays 0, which the range
  // test refuses.
  const std::string_view digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
  unsigned number = 0;
  // At most six digits are read, enough to show that a port is too long while the number stays
  // within 999999 and cannot overflow.
  for (const char c : digits.substr(0, kMostDigits + 1)) {
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (digits.size() > kMostDigits || number < 1 || number > 65535) {
    address.error = "port " + std::string(port) + " is outside 1 to 65535";
    return address;
  }
  address.host = std::string(host);
  // Written from the number, so the port loses any leading zeros; the text as typed stays in
  // `given`.
  address.port = std::to_string(number);
  return address;
}

namespace {

// A position command sent, and its answer received and checked.
Exchange send_position(const RotatorIo& io, std::string_view command, std::string& reply) {
  // The answer is read only after a complete send, and checked only if a line arrived.
  Exchange exchange = send_command(io, command);
  if (exchange.interrupted || !exchange.error.empty()) {
    return exchange;
  }
  exchange = receive_answer(io, command, reply);
  if (exchange.interrupted || !exchange.error.empty()) {
    return exchange;
  }
  exchange.error = check_reply(command, reply);
  return exchange;
}

}  // namespace

RotatorRun drive_rotator(const std::vector<sky::TrackPoint>& track, const RotatorIo& io,
                         const std::vector<sky::Below>& below, double mask) {
  RotatorRun run;
  // The last azimuth taken from a point that was not vertical; held points do not change it.
  double azimuth = 0;
  std::string reply;
  for (std::size_t i = 0; i < track.size(); ++i) {
    const sky::TrackPoint& point = track[i];
    // The size test lets an empty `below` mean that no point is held. A held point is skipped
    // before the wait, so it costs no time.
    if (i < below.size() && below[i] != sky::Below::no) {
      ++run.held;  // out of reach: the rotator stays where it is
      continue;
    }
    if (io.wait_until(point.time.unix_seconds) != 0) {
      run.interrupted = true;
      return run;
    }
    if (point.vertical == sky::Vertical::no) {
      azimuth = point.azimuth;
    }
    // Tests the azimuth to be sent, not the point's own, which is not used when the point is
    // vertical.
    if (!std::isfinite(azimuth) || !std::isfinite(point.elevation)) {
      // "P nan nan" would turn a rotator who knows where.
      run.error = "the look at " + sky::format_time(point.time) +
                  " is no finite direction: nothing more is sent to the rotator";
      return run;
    }
    sky::TrackPoint aimed = point;
    aimed.azimuth = azimuth;
    const sky::TrackPoint sent = sent_position(aimed, mask);
    // `sent` already has two-decimal values, so formatting it again gives the digits it was read
    // from.
    Exchange exchange = send_position(io, position_command(sent.azimuth, sent.elevation), reply);
    if (exchange.interrupted || !exchange.error.empty()) {
      run.interrupted = exchange.interrupted;
      run.error = std::move(exchange.error);
      return run;
    }
    ++run.acknowledged;
    if (io.acknowledged) {
      io.acknowledged(sent);
    }
  }
  return run;
}

}  // namespace lookangle::dish
