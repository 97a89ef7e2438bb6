#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/out/batch_frame.h"

namespace lookangle::dish {

// A line of a batch longer than this is a bad line.
inline constexpr std::size_t kBatchLineMax = 4096;

// How the fields of a batch's line are separated. `blanks`: by blanks or by
// one comma (with blanks around it or not), as a hand-written file has them;
// the others by that one character, as spreadsheets write CSV (RFC 4180).
enum class Separator { blanks, comma, semicolon, tab };

// --separator's value: ",", ";" or "tab".
std::optional<Separator> separator_named(std::string_view text);

// The fields of one line. Blank and "#" lines are skipped. A field may stand
// in double quotes, as a name with blanks does ("ASTRA 2E" 0:7:12W 51:30N,
// or in CSV "ASTRA 2E",0:7:12W,51:30N); the quotes are not part of it, and
// two double quotes within them stand for one. With a separator, blanks
// around a field are not part of it and a field may be empty; with blanks,
// it may not.
struct BatchFields {
  bool skip = false;
  std::vector<std::string> fields;
  std::string error;  // what is wrong, when not empty
};

BatchFields split_batch_fields(std::string_view line, Separator separator);

// As split_batch_fields, into `into`, whose room for fields is used again.
void split_batch_fields(std::string_view line, Separator separator, BatchFields& into);

// What one line of a batch asks, by the columns' names.
struct BatchEntry {
  bool skip = false;  // blank, a comment or the header
  std::string satellite;
  std::string longitude;
  std::string latitude;
  std::string height;  // metres; empty for the default
  std::string place;   // a place's name, for a line without coordinates; else empty
  // The longitude's column is named as maps and GPS name it (lon, lng,
  // long): signed decimals, east positive, as LAT,LON is.
  bool east_positive = false;
  std::vector<std::string>
      carried;        // the other columns' values, as BatchReader::carried() names them
  std::string error;  // what is wrong, when not empty
};

// Reads a batch's lines in turn. Its columns are named by --columns, or by a
// header: a first line (not blank or a comment) one of whose fields is,
// case and blanks aside, a column's name as sheets write it: `satellite` or
// `sat`; `longitude`, `lon`, `lng` or `long`; `latitude` or `lat`; `height`,
// `alt` or `altitude`; `place`, `city` or `town`; else they are SATELLITE
// LONGITUDE LATITUDE. The satellite must be named (but for a SATELLITE
// operand), and the longitude and the latitude, or a place; the height may
// be; the other columns are carried through. The
// separator is the one given, else the header's (a ";" outside quotes, else a
// tab, else a comma, else blanks), else blanks. In a ";"-separated file the
// numbers' decimal commas are read as points, as spreadsheets write them
// there.
class BatchReader {
 public:
  // `columns`: --columns's names, or empty for none; `reserved`: names of the
  // output's own fields, which a carried column may not have.
  // `satellite_given`: a SATELLITE operand stands for every line's
  // satellite, so that the columns need not name one.
  BatchReader(std::optional<Separator> separator, const std::vector<std::string>& columns,
              std::vector<std::string> reserved, bool satellite_given = false);

  // Whether a record read so far ends within a quoted field, as a
  // spreadsheet writes a cell with a line break (RFC 4180): it goes on on
  // the next line. Never for a file separated by blanks.
  [[nodiscard]] bool continues(std::string_view record) const;

  // How the output's CSV mirrors the input's: its separator, and with ";"
  // decimal commas, as spreadsheets write them where the comma is the decimal sign.
  [[nodiscard]] SheetStyle style() const;

  // Whether the columns are named, by --columns or a header.
  [[nodiscard]] bool named() const { return named_; }

  // Whether the columns include a place's name.
  [[nodiscard]] bool has_place() const { return place_.has_value(); }

  // What is wrong with --columns, when not empty.
  [[nodiscard]] const std::string& columns_error() const { return columns_error_; }

  // The next line, without its line end (and the first without a byte-order
  // mark).
  BatchEntry read(std::string_view line);

  // Whether the columns are known: after --columns, a header or the first
  // line of data.
  [[nodiscard]] bool columns_known() const { return known_; }

  // A header that cannot be used, when not empty: the batch cannot be read.
  [[nodiscard]] const std::string& header_error() const { return header_error_; }

  // The names of the carried columns, in order.
  [[nodiscard]] const std::vector<std::string>& carried() const { return carried_names_; }

 private:
  std::string use_names(const std::vector<std::string>& names, std::string_view what);
  BatchEntry entry(std::string_view line);
  // The message for a line of `found` fields where the columns are not as many.
  [[nodiscard]] std::string count_error(std::string_view line, std::size_t found) const;

  std::optional<Separator> given_;
  Separator separator_ = Separator::blanks;
  std::vector<std::string> reserved_;
  bool known_ = false;
  bool named_ = false;  // by --columns or a header
  std::string source_;  // "the header" or "--columns"
  std::size_t count_ = 3;
  bool satellite_given_ = false;
  std::optional<std::size_t> satellite_ = 0;
  std::optional<std::size_t> longitude_ = 1;
  std::optional<std::size_t> latitude_ = 2;
  std::optional<std::size_t> height_;
  std::optional<std::size_t> place_;
  bool east_positive_ = false;
  std::vector<std::size_t> carried_;
  std::vector<std::string> carried_names_;
  std::string columns_error_;
  std::string header_error_;
  BatchFields split_;  // a line's fields, kept for the room they take
};

}  // namespace lookangle::dish
