#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/byte_source.h"
#include "common/decimal.h"
#include "common/number_text.h"
#include "common/text.h"
#include "common/utf8.h"
#include "readers/element_reading.h"
#include "readers/omm.h"

namespace lookangle::sky::reader {

namespace {

// nlohmann-json's message without its prefix: "at line 1, column 2: syntax error ...".
std::string json_error_text(std::string_view what) {
  constexpr std::string_view kParseError = "parse error ";
  const std::size_t at = what.find(kParseError);
  if (at != std::string_view::npos) {
    what.remove_prefix(at + kParseError.size());
  }
  constexpr std::size_t kLongest = 200;
  std::string text = clean_text(what.substr(0, std::min(what.size(), kLongest)));
  if (what.size() > kLongest) {
    text += "...";
  }
  return text;
}

// The bytes of a JSON text for nlohmann-json's lexer, from the reader, and
// cut short (the lexer then sees the end) where the handler says so.
class JsonInput {
 public:
  explicit JsonInput(SourceReader& in) : in_(in) {}

  int peek() { return cut_ ? -1 : in_.peek(); }
  void advance() {
    const int c = in_.get();
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      token_line_ = in_.line();
    }
    if (++since_event_ > kLongestLine) {
      cut_ = true;
    }
  }

  // The line of the last byte taken that is not white space: where the
  // value just handed to the handler ends, or the "{" or "[" that starts one.
  [[nodiscard]] std::size_t token_line() const { return token_line_; }

  // An event of the parser: bytes since the last one are counted from here.
  void event() { since_event_ = 0; }
  // Whether more than kLongestLine bytes went by without an event.
  [[nodiscard]] bool cut() const { return cut_; }

 private:
  SourceReader& in_;
  std::size_t token_line_ = 1;
  std::size_t since_event_ = 0;
  bool cut_ = false;
};

// An input iterator over a JsonInput, as nlohmann-json's iterator input takes one.
class JsonIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  JsonIterator() = default;
  explicit JsonIterator(JsonInput& input) : input_(&input) {}

  char operator*() const { return static_cast<char>(input_->peek()); }
  JsonIterator& operator++() {
    input_->advance();
    return *this;
  }
  bool operator==(const JsonIterator& other) const { return ended() == other.ended(); }
  bool operator!=(const JsonIterator& other) const { return !(*this == other); }

 private:
  [[nodiscard]] bool ended() const { return input_ == nullptr || input_->peek() < 0; }

  JsonInput* input_ = nullptr;
};

// The entries of an OMM JSON text as nlohmann-json's SAX interface hands
// them over, each read when it ends: numbers keep their text, to be read as
// every other number is.
class OmmJsonHandler {
 public:
  using json = nlohmann::json;

  // Deeper than this, a text is no OMM JSON (which has two levels) and its
  // parse would keep a growing stack.
  static constexpr std::size_t kDeepest = 64;

  OmmJsonHandler(Reading& reading, JsonInput& input) : reading_(reading), input_(input) {}

  bool null() { return scalar(OmmValue{}); }
  bool boolean(bool value) {
    return scalar({OmmValue::State::not_scalar, value ? "true" : "false"});
  }
  bool number_integer(json::number_integer_t value) {
    return scalar({OmmValue::State::text, std::to_string(value)});
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar({OmmValue::State::text, std::to_string(value)});
  }
  bool number_float(json::number_float_t /*value*/, const json::string_t& text) {
    return scalar({OmmValue::State::text, text});
  }
  bool string(json::string_t& text) { return scalar({OmmValue::State::text, text}); }
  bool binary(json::binary_t& /*value*/) { return scalar({OmmValue::State::not_scalar, {}}); }

  bool start_object(std::size_t /*size*/) {
    input_.event();
    if (depth_ == 0 || (depth_ == 1 && !single_)) {
      single_ = depth_ == 0;
      values_ = OmmValues{};
      entry_line_ = input_.token_line();
      in_entry_ = true;
      key_.reset();
      reading_.confirm();
    } else {
      nested_value();
    }
    return deeper();
  }
  bool end_object() {
    input_.event();
    --depth_;
    if (in_entry_ && depth_ == entry_depth()) {
      in_entry_ = false;
      entry();
    }
    return true;
  }
  bool start_array(std::size_t /*size*/) {
    input_.event();
    if (depth_ == 1 && !single_) {
      not_an_object();
    } else if (depth_ > 0) {
      nested_value();
    }
    return deeper() && !gave_up();
  }
  bool end_array() {
    input_.event();
    --depth_;
    return true;
  }
  bool key(json::string_t& name) {
    input_.event();
    if (in_entry_ && depth_ == entry_depth() + 1) {
      key_ = key_of(name);
    }
    return true;
  }
  bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                   const nlohmann::detail::exception& error) {
    if (error_.empty()) {
      error_ = input_.cut() ? "a JSON string, number or run of white space longer than " +
                                  std::to_string(kLongestLine) + " bytes, at line " +
                                  std::to_string(input_.token_line())
                            : "not valid JSON " + json_error_text(error.what());
    }
    return false;
  }

  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  [[nodiscard]] std::size_t entry_depth() const { return single_ ? 0 : 1; }

  bool deeper() {
    if (++depth_ > kDeepest) {
      error_ = "JSON nested more than " + std::to_string(kDeepest) + " deep at line " +
               std::to_string(input_.token_line()) + ", which an OMM's is not";
      return false;
    }
    return true;
  }

  bool scalar(OmmValue value) {
    input_.event();
    if (in_entry_ && depth_ == entry_depth() + 1) {
      if (key_) {
        values_.at(*key_) = std::move(value);
      }
    } else if (depth_ == 1 && !single_) {
      not_an_object();
      return !gave_up();
    }
    return true;
  }

  void not_an_object() {
    reading_.problem(input_.token_line(), "an element of the array that is not an object");
  }

  bool gave_up() {
    if (reading_.give_up("JSON object")) {
      error_ = reading_.summary().refused;
      return true;
    }
    return false;
  }

  // An object or array where an entry wants a scalar.
  void nested_value() {
    if (in_entry_ && depth_ == entry_depth() + 1 && key_) {
      values_.at(*key_) = {OmmValue::State::not_scalar, {}};
    }
  }

  void entry() {
    ElementSet set;
    std::string error = read_omm(values_, set);
    if (error.empty()) {
      set.line = entry_line_;
      reading_.set(std::move(set));
    } else {
      reading_.problem(entry_line_, std::move(error));
    }
  }

  Reading& reading_;
  JsonInput& input_;
  OmmValues values_;
  std::size_t entry_line_ = 0;
  std::optional<Key> key_;
  std::size_t depth_ = 0;
  bool single_ = false;  // the text is one object, not an array
  bool in_entry_ = false;
  std::string error_;
};

}  // namespace

void read_json_file(Reading& reading) {
  reading.summary().format = ElementFormat::omm_json;
  JsonInput input(reading.in());
  OmmJsonHandler handler(reading, input);
  try {
    nlohmann::json::sax_parse(JsonIterator(input), JsonIterator(), &handler);
  } catch (const nlohmann::json::exception& error) {
    reading.refuse("not valid JSON " + json_error_text(error.what()));
    return;
  }
  if (!handler.error().empty()) {
    reading.refuse(handler.error());
  }
}

}  // namespace lookangle::sky::reader
