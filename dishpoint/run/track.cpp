// A track run on a rotator: the rotator driven along the track in real time.
#include <algorithm>
#include <memory>
#include <string>

#include "common/io.h"
#include "common/utf8.h"
#include "dishpoint/model/rotator.h"
#include "dishpoint/out/formats.h"
#include "dishpoint/run/run.h"

namespace lookangle::dish {

// Drives the rotator along the record's track, in real time: each position
// as the rotator takes it, on standard output.
int run_rotator(Console& console, Output& output, const RotatorAddress& where,
                const Record& record) {
  const TrackLooks& track = *record.track;
  // Never below the mask or the horizon profile: said once, before the run.
  if (std::all_of(track.below.begin(), track.below.end(),
                  [](sky::Below below) { return below != sky::Below::no; })) {
    output.message("the satellite is " + below_text(record) +
                   ", all along the track: no position for the rotator");
    return output.finish(1);
  }
  std::unique_ptr<Link> link;
  if (const int error = console.connect_tcp(where.host, where.port, kRotatorTimeoutMs, link)) {
    output.message("cannot reach the rotator at " + quoted(where.given) + ": " +
                   link_error_text(error));
    return output.finish(1);
  }
  if (!track.below_stretches.empty()) {
    output.message("the satellite is " + below_text(record) +
                   ": the rotator holds its last position there");
  }
  console.watch_interrupts();
  RotatorIo io = rotator_io(console, *link);
  io.acknowledged = [&output](const sky::TrackPoint& point) {
    output.out(format_rotator_position(point));
    output.flush();
  };
  const RotatorRun run = drive_rotator(track.points, io, track.below, record.mask);
  if (!run.error.empty()) {
    output.message(run.error);
    return output.finish(1);
  }
  if (run.interrupted) {
    output.message("stopped by a signal after " + std::to_string(run.acknowledged) + " of " +
                   std::to_string(record.track->points.size()) + " positions");
    return output.finish(1);
  }
  return output.finish(0);
}

}  // namespace lookangle::dish
