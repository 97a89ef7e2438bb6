#include "dishpoint/out/batch_frame.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "common/utf8.h"
#include "dishpoint/out/fields.h"

namespace lookangle::dish {

namespace {

std::string csv_values(std::size_t line, std::string_view error,
                       const std::vector<std::string>& values) {
  std::string out(1, ',');
  out += std::to_string(line);
  out += ',';
  out += csv_field(error);
  for (const std::string& value : values) {
    out += ',';
    out += csv_field(value);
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

std::string batch_csv_header(std::string_view header, const std::vector<std::string>& carried) {
  std::string out(header.substr(0, header.find('\n')));
  for (const FrameField& field : kBatchFrame) {
    out += ',';
    out += field.csv;
  }
  for (const std::string& name : carried) {
    out += ',';
    out += csv_field(name);
  }
  out += '\n';
  return out;
}

void append_batch_csv(std::string& rows, std::size_t line, const std::vector<std::string>& values) {
  const std::string after = csv_values(line, {}, values);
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
                            const std::vector<std::string>& values) {
  // The look's columns empty: one comma fewer than it has columns.
  const std::string_view names = header.substr(0, header.find('\n'));
  return std::string(static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')), ',') +
         csv_values(line, error, values) + "\n";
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
