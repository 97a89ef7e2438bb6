#include "dishpoint/out/batch_frame.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"

namespace lookangle::dish {

namespace {

// A field in `style`: quoted where it holds the separator, a quote or a line break.
std::string sheet_field(std::string_view text, SheetStyle style) {
  if (style.separator == ',') {
    return csv_field(text);
  }
  if (text.find_first_of(std::string{style.separator, '"', '\n', '\r'}) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out = "\"";
  for (const char c : text) {
    out += c == '"' ? "\"\"" : std::string(1, c);
  }
  return out + "\"";
}

// Past the decimal digits at `at`: whether there was one at least.
bool read_digits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    ++at;
  }
  return at > start;
}

// Past the character at `at` if it is one of `chars`: whether it was.
bool read_one_of(std::string_view text, std::size_t& at, std::string_view chars) {
  if (at < text.size() && chars.find(text[at]) != std::string_view::npos) {
    ++at;
    return true;
  }
  return false;
}

// A number as the program writes it: "-12.5", "1e-07", "38751.92".
bool is_number(std::string_view text) {
  std::size_t at = 0;
  read_one_of(text, at, "-");
  if (!read_digits(text, at)) {
    return false;
  }
  if (read_one_of(text, at, ".") && !read_digits(text, at)) {
    return false;
  }
  if (read_one_of(text, at, "eE")) {
    read_one_of(text, at, "-+");
    if (!read_digits(text, at)) {
      return false;
    }
  }
  return at == text.size();
}

// A text from outside (an error quoting a line, a carried value) as a field
// in `style`: after a ' where a spreadsheet would run it as a formula, as
// csv_field does for the comma.
std::string outside_field(std::string_view text, SheetStyle style) {
  if (style.separator != ',' && spreadsheet_formula(text)) {
    std::string safe(1, '\'');
    safe += text;
    return sheet_field(safe, style);
  }
  return sheet_field(text, style);
}

// A field of the program's CSV in `style`; with decimal commas, a number's
// point a comma (a quoted field is text, never a number).
std::string styled_field(std::string field, bool quoted, SheetStyle style) {
  if (style.decimal_comma && !quoted && is_number(field)) {
    std::replace(field.begin(), field.end(), '.', ',');
  }
  return sheet_field(field, style);
}

// The quoted field whose opening quote is at `at`, appended to `field` ("" a
// quote within it); `at` ends on its closing quote, or at the end of `rows`.
void read_quoted_csv(std::string_view rows, std::size_t& at, std::string& field) {
  for (++at; at < rows.size(); ++at) {
    if (rows[at] == '"' && at + 1 < rows.size() && rows[at + 1] == '"') {
      field += '"';
      ++at;
    } else if (rows[at] == '"') {
      return;
    } else {
      field += rows[at];
    }
  }
}

std::string csv_values(std::size_t line, std::string_view error,
                       const std::vector<std::string>& values, SheetStyle style) {
  const char separator = style.separator;
  std::string out(1, separator);
  out += std::to_string(line);
  out += separator;
  out += outside_field(error, style);
  for (const std::string& value : values) {
    out += separator;
    out += outside_field(value, style);
  }
  return out;
}

// `{"line":N` and the carried columns' keys.
std::string json_values(std::size_t line, const std::vector<std::string>& carried,
                        const std::vector<std::string>& values) {
  std::string out = "{\"" + std::string(kBatchLine.json) + "\":";
  std::array<char, 24> digits{};  // a size_t's digits
  out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), line).ptr);
  for (std::size_t i = 0; i < carried.size() && i < values.size(); ++i) {
    out += ',';
    out += json_string(carried[i]);
    out += ':';
    out += json_string(values[i]);
  }
  return out;
}

// "Name:" padded to the text form's column of values.
std::string text_label(std::string_view name) {
  std::string label = printable(name) + ":";
  const std::size_t width = utf8_column(label, label.size()) - 1;
  return label + std::string(width < 18 ? 18 - width : 1, ' ');
}

std::string text_values(std::size_t line, const std::vector<std::string>& carried,
                        const std::vector<std::string>& values) {
  std::string out = text_label(kBatchLine.label) + std::to_string(line) + "\n";
  for (std::size_t i = 0; i < carried.size() && i < values.size(); ++i) {
    out += text_label(carried[i]) + printable(values[i]) + "\n";
  }
  return out;
}

}  // namespace

std::string styled_csv(std::string_view rows, SheetStyle style) {
  if (style.separator == ',' && !style.decimal_comma) {
    return std::string(rows);
  }
  std::string out;
  out.reserve(rows.size());
  std::string field;
  bool quoted_field = false;
  const auto end_field = [&](char after) {
    out += styled_field(std::move(field), quoted_field, style);
    out += after;
    field.clear();
    quoted_field = false;
  };
  for (std::size_t at = 0; at < rows.size(); ++at) {
    const char c = rows[at];
    if (c == '"' && field.empty() && !quoted_field) {
      quoted_field = true;
      read_quoted_csv(rows, at, field);
    } else if (c == ',') {
      end_field(style.separator);
    } else if (c == '\n') {
      end_field('\n');
    } else {
      field += c;
    }
  }
  if (!field.empty() || quoted_field) {
    end_field('\n');
    out.pop_back();
  }
  return out;
}

std::string batch_csv_header(std::string_view header, const std::vector<std::string>& carried,
                             SheetStyle style) {
  std::string out(header.substr(0, header.find('\n')));
  for (const FrameField& field : kBatchFrame) {
    out += style.separator;
    out += field.csv;
  }
  for (const std::string& name : carried) {
    out += style.separator;
    out += sheet_field(name, style);
  }
  out += '\n';
  return out;
}

void append_batch_csv(std::string& rows, std::size_t line, const std::vector<std::string>& values,
                      SheetStyle style) {
  const std::string after = csv_values(line, {}, values, style);
  if (!rows.empty() && rows.find('\n') + 1 == rows.size()) {
    rows.insert(rows.size() - 1, after);  // one row, as most looks have
    return;
  }
  std::string out;
  for (std::string_view rest = rows; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    out += rest.substr(0, end);
    out += after + "\n";
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  rows = std::move(out);
}

std::string batch_csv_error(std::string_view header, std::size_t line, std::string_view error,
                            const std::vector<std::string>& values, SheetStyle style) {
  // The look's columns empty: one separator fewer than it has columns.
  const std::string_view names = header.substr(0, header.find('\n'));
  return std::string(
             static_cast<std::size_t>(std::count(names.begin(), names.end(), style.separator)),
             style.separator) +
         csv_values(line, error, values, style) + "\n";
}

std::string batch_json_start(std::size_t line, const std::vector<std::string>& carried,
                             const std::vector<std::string>& values) {
  std::string out = json_values(line, carried, values);
  out += ',';
  return out;
}

std::string batch_json_error(std::size_t line, std::string_view error,
                             const std::vector<std::string>& carried,
                             const std::vector<std::string>& values) {
  std::string out = json_values(line, carried, values);
  out += ",\"" + std::string(kBatchError.json) + "\":";
  out += json_string(error);
  out += "}\n";
  return out;
}

std::string batch_text(std::string_view record, std::size_t line,
                       const std::vector<std::string>& carried,
                       const std::vector<std::string>& values) {
  return text_values(line, carried, values) + std::string(record);
}

std::string batch_text_error(std::size_t line, std::string_view error,
                             const std::vector<std::string>& carried,
                             const std::vector<std::string>& values) {
  return text_values(line, carried, values) + text_label(kBatchError.label) + printable(error) +
         "\n";
}

}  // namespace lookangle::dish
