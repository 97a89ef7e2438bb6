/*
 * Feeds data of any length through one fixed buffer, as lines or as a look ahead. The bytes from
 * next_ to filled_ are read but not taken; refill() moves them to the front and asks the source
 * for more behind them, so views handed out earlier no longer hold their text. The end of the
 * data, a failed read and an overlong line all set ended_, after which the source is not called
 * again.
 */
#include "common/byte_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace lookangle {

ByteSource text_source(std::string_view text, std::size_t piece) {
  return [text, piece](char* buffer, std::size_t capacity) mutable -> std::ptrdiff_t {
    const std::size_t count = std::min({text.size(), capacity, piece});
    std::memcpy(buffer, text.data(), count);
    text.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
  };
}

SourceReader::SourceReader(ByteSource source)
    : source_(std::move(source)), buffer_(new char[kCapacity]) {}

bool SourceReader::refill() {
  if (ended_ || (next_ == 0 && filled_ == kCapacity)) {
    return false;
  }
  if (next_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + next_, filled_ - next_);
    taken_before_ += next_;
    filled_ -= next_;
    next_ = 0;
  }
  const std::ptrdiff_t got = source_(buffer_.get() + filled_, kCapacity - filled_);
  if (got <= 0) {
    error_ = got < 0 ? static_cast<int>(-got) : 0;
    ended_ = true;
    return false;
  }
  filled_ += static_cast<std::size_t>(got);
  return true;
}

std::string_view SourceReader::ahead(std::size_t count) {
  count = std::min(count, kLongestLine);
  // The cap on count keeps this loop finite: a full buffer, where refill() reads nothing, already
  // holds more than kLongestLine bytes.
  while (filled_ - next_ < count && !ended_) {
    refill();
  }
  return {buffer_.get() + next_, std::min(count, filled_ - next_)};
}

SourceReader::Result SourceReader::next_line(std::string_view& line) {
  std::size_t searched = next_;  // no LF before this
  for (;;) {
    const void* found = std::memchr(buffer_.get() + searched, '\n', filled_ - searched);
    if (found != nullptr) {
      const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.get());
      line = {buffer_.get() + next_, end - next_};
      next_ = end + 1;
      ++line_;
      break;
    }
    // A CR may yet stand before the LF, so one byte more is allowed.
    if (filled_ - next_ > kLongestLine + 1) {
      ended_ = true;
      next_ = filled_;
      return Result::too_long;
    }
    // Kept relative to next_ because refill() may move the bytes: with next_ 100 and filled_ 300
    // it is 200, and next_ is then 0.
    searched = filled_ - next_;
    if (!refill()) {
      if (next_ == filled_) {
        return Result::end;
      }
      line = {buffer_.get() + next_, filled_ - next_};
      next_ = filled_;
      break;
    }
    searched += next_;
  }
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  // A line of 65537 bytes without a CR passes the check in the loop and is refused here.
  if (line.size() > kLongestLine) {
    ended_ = true;
    next_ = filled_;
    return Result::too_long;
  }
  return Result::line;
}

}  // namespace lookangle
