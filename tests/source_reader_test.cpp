// Reading a file as it comes: lines and bytes through one buffer whatever
// the pieces the source hands out, the longest line, a failed read; and a
// field quoted in a message, short and printable.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_source.h"
#include "common/utf8.h"

namespace {

using lookangle::quoted_field;
using lookangle::SourceReader;
using lookangle::text_source;

struct Lines {
  std::vector<std::string> lines;
  std::vector<std::size_t> numbers;
  SourceReader::Result last = SourceReader::Result::end;
};

Lines lines_of(const lookangle::ByteSource& source) {
  SourceReader reader(source);
  Lines out;
  std::string_view line;
  for (;;) {
    const std::size_t number = reader.line();
    out.last = reader.next_line(line);
    if (out.last != SourceReader::Result::line) {
      return out;
    }
    out.lines.emplace_back(line);
    out.numbers.push_back(number);
  }
}

TEST(SourceReader, TheSameLinesWhateverThePiecesTheSourceHandsOut) {
  // CR LF and LF, a CR alone kept, an empty line, a last line without LF.
  const std::string text = "first\r\nsecond\n\nthird\rstill third\r\n\r\nlast";
  const std::vector<std::string> expected{"first", "second", "", "third\rstill third", "", "last"};
  for (const std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
    const Lines got = lines_of(text_source(text, piece));
    EXPECT_EQ(got.lines, expected) << piece;
    EXPECT_EQ(got.numbers, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6})) << piece;
    EXPECT_EQ(got.last, SourceReader::Result::end);
  }
  EXPECT_TRUE(lines_of(text_source("")).lines.empty());
  EXPECT_EQ(lines_of(text_source("a\n")).lines, std::vector<std::string>{"a"});
}

TEST(SourceReader, ALineOfMoreThan64KiBStopsTheReading) {
  const std::size_t longest = SourceReader::kLongestLine;
  ASSERT_EQ(longest, 65536U);
  // The third size ends the first read on the long line's CR: its LF comes
  // in the next read, and the CR is still the line end's, not the line's.
  for (const std::size_t piece : {std::size_t{4093}, std::size_t{1} << 20, longest + 3}) {
    // 65536 bytes and a CR LF: a line.
    const Lines fits = lines_of(text_source("a\n" + std::string(longest, 'x') + "\r\nb", piece));
    ASSERT_EQ(fits.lines.size(), 3U) << piece;
    EXPECT_EQ(fits.lines[1], std::string(longest, 'x')) << piece;
    EXPECT_EQ(fits.lines[2], "b") << piece;
    // 65537 bytes, with or without a line end after them, and bytes without end.
    for (const std::string& text :
         {"a\n" + std::string(longest + 1, 'x') + "\nb", "a\n" + std::string(longest + 1, 'x'),
          "a\n" + std::string(3 * longest, '\0')}) {
      const Lines got = lines_of(text_source(text, piece));
      EXPECT_EQ(got.lines, std::vector<std::string>{"a"});
      EXPECT_EQ(got.last, SourceReader::Result::too_long);
    }
  }
}

TEST(SourceReader, BytesOneByOneCountLinesAndOffsets) {
  SourceReader reader(text_source("\xEF\xBB\xBF{\n\"a\"\n}", 2));
  EXPECT_EQ(reader.ahead(3), "\xEF\xBB\xBF");
  reader.skip(3);
  EXPECT_EQ(reader.offset(), 3U);
  std::string seen;
  std::vector<std::size_t> lines;
  while (reader.peek() >= 0) {
    lines.push_back(reader.line());
    seen += static_cast<char>(reader.get());
  }
  EXPECT_EQ(seen, "{\n\"a\"\n}");
  EXPECT_EQ(lines, (std::vector<std::size_t>{1, 1, 2, 2, 2, 2, 3}));
  EXPECT_EQ(reader.offset(), 10U);
  EXPECT_EQ(reader.get(), -1);
  EXPECT_EQ(reader.error(), 0);
}

TEST(SourceReader, AFailedReadEndsTheDataAndIsKept) {
  int calls = 0;
  SourceReader reader([&](char* buffer, std::size_t /*capacity*/) -> std::ptrdiff_t {
    if (++calls == 1) {
      buffer[0] = 'a';
      buffer[1] = '\n';
      return 2;
    }
    return -EIO;
  });
  std::string_view line;
  EXPECT_EQ(reader.next_line(line), SourceReader::Result::line);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(reader.next_line(line), SourceReader::Result::end);
  EXPECT_EQ(reader.error(), EIO);
  EXPECT_EQ(reader.next_line(line), SourceReader::Result::end);
  EXPECT_EQ(calls, 2);  // not asked again after the failure
}

TEST(QuotedField, AtMost80CharactersThenHowManyBytesWereLeftOut) {
  const std::string eighty(80, 'A');
  EXPECT_EQ(quoted_field(eighty), "\"" + eighty + "\"");
  EXPECT_EQ(quoted_field(eighty + "B"), "\"" + eighty + "\"... (1 more byte)");
  EXPECT_EQ(quoted_field(std::string(1'000'000, 'A')), "\"" + eighty + "\"... (999920 more bytes)");
  // Characters, not bytes: 80 two-byte letters are shown whole.
  std::string umlauts;
  for (int i = 0; i < 81; ++i) {
    umlauts += "\xC3\xBC";
  }
  EXPECT_EQ(quoted_field(umlauts), "\"" + umlauts.substr(0, 160) + "\"... (2 more bytes)");
  // A NUL, a control byte, a byte that is not UTF-8, the quote: never raw.
  EXPECT_EQ(quoted_field(std::string("a\0b\x1B\xFF\"", 6)), R"("a\x00b\x1B\xFF\x22")");
}

}  // namespace
