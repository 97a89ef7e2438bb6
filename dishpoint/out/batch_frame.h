#pragma once

// The batch's frame around each record: the line's number, the carried
// columns and a bad line's error, in each format (out/fields.h names them).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lookangle::dish {

// How a batch's CSV is written, mirroring its input: the separator, and
// whether the numbers have decimal commas (with ";", as spreadsheets write
// CSV where the comma is the decimal sign).
struct SheetStyle {
  char separator = ',';
  bool decimal_comma = false;
};

// CSV as the program writes it (comma-separated, decimal points, RFC 4180
// quotes), `rows` of whole lines, in `style`: each field parted by its
// separator, quoted where it holds the separator, a quote or a line break,
// and each field that is a number given its decimal comma. The comma style
// gives the rows back as they are.
std::string styled_csv(std::string_view rows, SheetStyle style);

// The records of a batch carry their line number, the carried columns and,
// for a bad line, the error in place of the look.
//
// CSV: the look's header (one line, with its "\n") then line, error and the
// carried columns' names; each of the look's rows (`rows`, changed in
// place) with the line, an empty error and the carried values after it; a bad line's row empty but
// for those.
// The header and rows given are already in `style`.
std::string batch_csv_header(std::string_view header, const std::vector<std::string>& carried,
                             SheetStyle style = {});
void append_batch_csv(std::string& rows, std::size_t line, const std::vector<std::string>& values,
                      SheetStyle style = {});
std::string batch_csv_error(std::string_view header, std::size_t line, std::string_view error,
                            const std::vector<std::string>& values, SheetStyle style = {});

// JSON: "line" and the carried columns (strings) as the object's first keys;
// a bad line's object has "line", the carried columns and "error". A look's
// object is batch_json_start and then its record past the record's "{".
std::string batch_json_start(std::size_t line, const std::vector<std::string>& carried,
                             const std::vector<std::string>& values);
std::string batch_json_error(std::size_t line, std::string_view error,
                             const std::vector<std::string>& carried,
                             const std::vector<std::string>& values);

// Text: "Line:" and the carried columns' lines before the look's, or before
// "Error:".
std::string batch_text(std::string_view record, std::size_t line,
                       const std::vector<std::string>& carried,
                       const std::vector<std::string>& values);
std::string batch_text_error(std::size_t line, std::string_view error,
                             const std::vector<std::string>& carried,
                             const std::vector<std::string>& values);

}  // namespace lookangle::dish
