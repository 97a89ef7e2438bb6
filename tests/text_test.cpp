/*
 * Checks that each newline becomes CR LF in DOS text and stays alone in Unix text, and that a
 * failed call's message joins program, call and strerror's text.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(PlatformLineEnds, EveryNewlineAndNothingElse) {
  const struct {
    const char* text;
    const char* dos;
  } cases[] = {
      {"", ""},           {"a", "a"}, {"\n", "\r\n"}, {"a\nb\n\n", "a\r\nb\r\n\r\n"},
      {"\r\n", "\r\r\n"},  // a CR already there stays: only newlines are written anew
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lookangle::to_platform_text(c.text, lookangle::kDosText), c.dos) << c.text;
    EXPECT_EQ(lookangle::to_platform_text(c.text, lookangle::kUnixText), c.text) << c.text;
  }
  // The newline already in out must stay bare: append_text converts the added piece, not what was
  // there before.
  std::string out = "x\n";
  lookangle::append_text(out, "y\nz", lookangle::kDosText);
  EXPECT_EQ(out, "x\ny\r\nz");
}

TEST(SystemErrorMessage, NamesTheProgramTheCallAndTheSystemsText) {
  EXPECT_EQ(lookangle::system_error_message("lookangle", "read", EIO),
            std::string("lookangle: read error: ") + std::strerror(EIO) + "\n");
}

}  // namespace
