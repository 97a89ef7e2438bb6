#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace geosync::dish {

// A line of a batch longer than this is a bad line.
inline constexpr std::size_t kBatchLineMax = 4096;

// Splits a byte stream into lines in constant memory: fed block by block, it
// hands each line (without its newline, nor a CR before it) to the consumer,
// or the fact that the line was too long. The last line needs no newline.
class LineSplitter {
 public:
  // Called with the line's number (from 1), its text, and whether it was
  // longer than kBatchLineMax (the text is then empty).
  using Consumer = std::function<void(std::size_t number, std::string_view line, bool too_long)>;

  explicit LineSplitter(Consumer consumer) : consumer_(std::move(consumer)) {}

  void feed(std::string_view block);
  void finish();

 private:
  void take(std::string_view piece);
  void end_line(std::string_view line);

  Consumer consumer_;
  std::string partial_;  // the start of a line that a block boundary cut
  bool overflowed_ = false;
  std::size_t number_ = 0;
};

// One line of a batch: blank and "#" lines are skipped, others hold three
// fields, SATELLITE LONGITUDE LATITUDE, separated by blanks or by one comma
// (with blanks around it or not).
struct BatchLine {
  bool skip = false;
  std::array<std::string_view, 3> fields{};
  std::string error;  // what is wrong, when not empty
};

BatchLine split_batch_line(std::string_view line);

}  // namespace geosync::dish
