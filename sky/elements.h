#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sky/time.h"

namespace lookangle::sky {

// One set of mean orbital elements as an element service publishes it (a
// TLE, or an OMM in CSV or JSON), in the units of the TLE: SGP4/SDP4's input.
struct ElementSet {
  std::string name;         // OBJECT_NAME or the TLE's name line; may be empty
  std::uint32_t norad = 0;  // catalogue number; Alpha-5 "A0000" is 100000
  std::string cospar;       // international designator, "2005-044A"; may be empty
  char classification = 'U';
  Instant epoch{0};
  double mean_motion = 0;  // revolutions a day (Kozai, as published)
  double eccentricity = 0;
  double inclination = 0;          // degrees
  double raan = 0;                 // right ascension of the ascending node, degrees
  double argument_of_perigee = 0;  // degrees
  double mean_anomaly = 0;         // degrees
  double bstar = 0;                // drag term, 1/Earth radii
  double mean_motion_dot = 0;      // first derivative / 2, revolutions a day²
  double mean_motion_ddot = 0;     // second derivative / 6, revolutions a day³
  std::uint32_t element_set_number = 0;
  std::uint32_t revolution_number = 0;
  // Where the set was read, for messages: the file as named (one string for
  // all the sets of a file, which a catalogue of a million sets would
  // otherwise hold a million times) and its first line (from 1).
  std::shared_ptr<const std::string> source;
  std::size_t line = 0;
};

}  // namespace lookangle::sky
