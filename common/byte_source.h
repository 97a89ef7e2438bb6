#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

// A file's bytes as they are read, a piece at a time, so that what reads
// them holds what it keeps and never the whole file.
namespace lookangle {

// Stores up to `capacity` bytes at `buffer`. Returns their count, 0 at the
// end of the data, or minus the errno of a failure.
using ByteSource = std::function<std::ptrdiff_t(char* buffer, std::size_t capacity)>;

// A source that hands out `text` (which must outlive it), at most `piece`
// bytes a call.
ByteSource text_source(std::string_view text, std::size_t piece = SIZE_MAX);

// The bytes of a source, taken as lines or byte by byte, through one buffer
// of a fixed size (about 128 KiB, left uninitialised).
class SourceReader {
 public:
  // The longest line (its line end not counted) that next_line() hands out.
  static constexpr std::size_t kLongestLine = std::size_t{64} * 1024;

  explicit SourceReader(ByteSource source);

  enum class Result {
    line,      // a line is handed out
    end,       // the data ended (or failed: see error()) before another line
    too_long,  // the line is longer than kLongestLine; nothing more is read
  };

  // The next line without its line end (LF, or CR LF), valid until the next
  // call. The last line needs no LF.
  Result next_line(std::string_view& line);

  // The next byte (0 to 255), or -1 at the end (or after a failure); get()
  // takes it, peek() leaves it.
  int peek() {
    return next_ < filled_ || refill() ? static_cast<unsigned char>(buffer_[next_]) : -1;
  }
  int get() {
    const int c = peek();
    if (c >= 0) {
      ++next_;
      line_ += c == '\n' ? 1 : 0;
    }
    return c;
  }

  // Up to `count` bytes ahead, fewer only where the data ends; at most
  // kLongestLine. Nothing is taken.
  std::string_view ahead(std::size_t count);

  // Skips `count` bytes of ahead(count), which must not hold a line end.
  void skip(std::size_t count) { next_ += count; }

  // The line (from 1) that the next byte is on.
  [[nodiscard]] std::size_t line() const { return line_; }

  // How many bytes have been taken.
  [[nodiscard]] std::uint64_t offset() const { return taken_before_ + next_; }

  // The errno of the read that failed, or 0 when the data simply ended.
  [[nodiscard]] int error() const { return error_; }

 private:
  // Reads more after what is left unread; false when nothing more came.
  bool refill();

  static constexpr std::size_t kCapacity = 2 * kLongestLine + 16;

  ByteSource source_;
  std::unique_ptr<char[]> buffer_;  // NOLINT(modernize-avoid-c-arrays): left uninitialised
  std::size_t next_ = 0;            // the first byte not taken
  std::size_t filled_ = 0;          // the end of the bytes read
  std::uint64_t taken_before_ = 0;  // bytes taken before buffer_[0]
  std::size_t line_ = 1;
  bool ended_ = false;
  int error_ = 0;
};

}  // namespace lookangle
