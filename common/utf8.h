#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 text in messages: what a user typed, shown so that it reads as typed
// and cannot be mistaken for anything else.
namespace lookangle {

// The length in bytes of the well-formed UTF-8 character at `text[at]`
// (shortest form, no surrogate, at most U+10FFFF), or 0 when the bytes there
// are not one.
std::size_t utf8_length(std::string_view text, std::size_t at);

// The column (from 1, in characters) of the byte at `at`: each well-formed
// character counts one, each byte of an ill-formed sequence one.
std::size_t utf8_column(std::string_view text, std::size_t at);

// `text` in double quotes for a message: well-formed characters as they are;
// control characters (C0, DEL and C1, and the bidirectional marks and
// overrides such as U+202E), bytes that are not UTF-8, the double quote and
// a backslash before an x or X or at the end as \xHH: every \x is an escape,
// and any other backslash (a Windows path's) is itself.
std::string quoted(std::string_view text);

// A field read from a file or a line, quoted for a message as quoted() does,
// but of a long one only the first 80 characters (each byte that is not
// UTF-8 counting as one), then how many bytes were left out:
// "AAAA..."... (9999920 more bytes). A message never grows with its input.
std::string quoted_field(std::string_view text);

// `text` for a terminal: well-formed characters as they are; control
// characters (the bidirectional ones too) and bytes that are not UTF-8 as
// \xHH.
std::string printable(std::string_view text);

// `text` as a JSON string, quotes included: only what JSON requires escaped
// (the quote, the backslash, control characters below U+0020); a byte that
// is not UTF-8 becomes U+FFFD, which JSON text must be.
std::string json_string(std::string_view text);

// A text from outside (a name from an element file, a batch's carried
// value) as a CSV field (RFC 4180): in double quotes, its own doubled, when
// it holds a comma, a quote or a line end; one that starts with =, +, -, @,
// a tab or a CR, which a spreadsheet would run as a formula, after a
// leading ' (OWASP's advice against CSV injection). Numbers the program
// writes itself are not written through it.
std::string csv_field(std::string_view text);

// Whether a cell of `text` would be run as a formula by a spreadsheet: it
// starts with =, +, -, @, a tab or a CR (csv_field puts a ' before it).
bool spreadsheet_formula(std::string_view text);

// `text` without a UTF-8 byte-order mark at its start.
std::string_view without_byte_order_mark(std::string_view text);

}  // namespace lookangle
