#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/cli/receiver_options.h"
#include "dishpoint/model/angles.h"
#include "dishpoint/model/mount.h"
#include "dishpoint/model/rotator.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/run/batch_reader.h"
#include "sky/obstacle.h"
#include "sky/time.h"

namespace lookangle::dish {

enum class OptionName;

// The command line, its values checked. A single-valued option given twice
// takes the last value, as with GNU tools.
struct Options {
  double height_m = 0;
  double mask = 0;                               // degrees
  std::optional<double> declination;             // degrees, east positive
  BareSign positive = BareSign::refused;         // how longitudes without E or W count (--positive)
  std::optional<std::string> declination_given;  // --declination as given, read with --positive
  std::optional<sky::Instant> time;    // the instant of the look; none: the system clock's
  std::vector<std::string> elements;   // element files, in order
  std::optional<double> max_age = 30;  // days between TIME and the elements' epoch; none: no limit
  bool list = false;
  bool update = false;                 // download the elements into the cache
  bool force = false;                  // --update even within two hours of the last
  std::optional<std::string> source;   // --update's URL
  std::optional<std::string> ca_file;  // --update's certificate authorities
  std::optional<double> dish_m;
  std::optional<double> frequency_ghz;
  std::optional<double> beamwidth;  // degrees, given
  ReceiverOptions receiver;         // the link budget's, the polarisation and the LNB
  std::optional<double> offset;     // --offset, degrees
  std::optional<double> focal_m;    // --focal
  bool imperial = false;            // --units=imperial: the text form's lengths in feet and inches
  std::optional<Mount> motor;       // --motor
  std::vector<std::string> also;    // --also, as given, in order
  bool sun_outage = false;
  bool sun_bearing = false;
  std::optional<double> track_s;          // --track, seconds
  double step_s = 600;                    // --step, seconds
  std::optional<RotatorAddress> rotctld;  // HOST:PORT, read
  std::vector<sky::Obstacle> obstacles;
  std::optional<std::string> horizon;  // a horizon profile's file
  std::optional<Format> format;        // by default text for one look, csv for a batch
  bool batch = false;
  unsigned jobs = 1;                       // --jobs: a batch's threads, 0 for one a processor
  std::vector<std::string> columns;        // --columns: a batch's columns' names, in order
  std::optional<Separator> separator;      // --separator; none: from the header, else blanks
  bool local = false;                      // --local: text times in the system's local time
  std::optional<std::string> svg;          // a file, or "-" for standard output
  std::optional<std::string> title;        // the sky chart's, on top
  std::optional<std::string> completions;  // the shell whose completion script to print
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;  // SATELLITE [LONGITUDE LATITUDE], as given
  std::vector<OptionName> given;      // each option named on the command line, once, in order
};

enum class OptionName {
  height,
  mask,
  declination,
  time,
  elements,
  max_age,
  list,
  update,
  force,
  source,
  ca_file,
  dish,
  frequency,
  beamwidth,
  eirp,
  efficiency,
  lnb_noise,
  symbol_rate,
  modcod,
  required_cn,
  implementation_margin,
  rain_rate,
  availability,
  polarisation,
  lnb,
  offset,
  focal,
  motor,
  also,
  sun_outage,
  sun_bearing,
  obstacle,
  horizon,
  track,
  step,
  rotctld,
  format,
  units,
  batch,
  jobs,
  columns,
  separator,
  local,
  svg,
  positive,
  title,
  completions,
  help,
  version,
};

// What an option's value is: none (a flag), a decimal number, an angle, a
// duration (90m), an instant, a file's name, one of a few words, a length
// (60cm, 24in; a bare number is metres), or any text.
enum class OptionKind { flag, number, angle, duration, time, file, word, length, text };

// Text of at most `Capacity` characters held in a row of a constant table
// itself, read as a std::string_view. A table of these holds no pointer, so
// a position-independent program's loader has nothing in it to relocate at
// start: the option table's string_views were 180 relocations, about 2,500
// instructions a run.
template <std::size_t Capacity>
class RowText {
 public:
  static_assert(Capacity <= 255, "the size is kept in a byte");

  // From a string literal, as the table's rows are written.
  template <std::size_t N>
  constexpr RowText(const char (&text)[N]) noexcept  // NOLINT(modernize-avoid-c-arrays)
      : size_(static_cast<unsigned char>(N - 1)) {
    static_assert(N - 1 <= Capacity,
                  "a text longer than its column of the table: widen the column");
    std::copy_n(text, N - 1, chars_.begin());
  }

  constexpr operator std::string_view() const noexcept { return {chars_.data(), size_}; }
  [[nodiscard]] constexpr std::string_view view() const noexcept { return *this; }
  [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }

 private:
  std::array<char, Capacity> chars_{};
  unsigned char size_;
};

// One option of the command line. A value in brackets, "[MOUNT]", may be
// left out: it is given only as "--name=value".
struct OptionRule {
  OptionName name;
  RowText<24> long_name;
  char short_name;       // '\0' for none
  RowText<48> value;     // what its value is called in the help, "METRES"; empty for a flag
  RowText<200> help;     // one line
  double low, high;      // the value's range, for numbers and angles; equal when unchecked
  RowText<32> fallback;  // the default, as shown; empty when there is none
  OptionKind kind;
  bool Options::*flag;  // what a flag sets; nullptr for an option with a value
  RowText<56> words;    // the words its value may be, as the completions offer them
  bool repeatable;      // each one given counts, where another option's last counts
};

// Every option, in the order of the help.
std::span<const OptionRule> option_table();

// "-H, --height=METRES", and the help line with its range and default.
std::string option_synopsis(const OptionRule& rule);
std::string option_help(const OptionRule& rule);

// Options GNU style: "--name=value", "--name value", a unique prefix of a
// long name, "-xVALUE", "-x VALUE", flags bundled ("-bh"), "--" ending the
// options. An argument that starts with "-" and then a digit, a point or a
// colon is an operand (an angle such as "-75"), never an option. The first of
// --help and --version ends the parse: it answers the whole command line. `error` is
// empty on success, else the one line that says what is wrong.
struct CommandLine {
  Options options;
  std::string error;
};

CommandLine parse_command_line(std::span<const std::string_view> args);

// Whether the command line named `name`.
bool was_given(const Options& options, OptionName name);

// The text of --help and of --version, each ending in a newline.
std::string help_text();
std::string version_text();

}  // namespace lookangle::dish
