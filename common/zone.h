#pragma once

#include <string>

namespace lookangle {

// A time zone at an instant, as the system's local time has it there.
struct ZoneOffset {
  int seconds = 0;  // local time less UTC: east of Greenwich positive, summer time included
  std::string abbreviation;  // "CET", "SAST"; the zone's name where the system has no abbreviations
};

}  // namespace lookangle
