// The files a user hands the host to read as text (scenario scripts, panel
// configurations). They may be anything: only a regular file is read, at
// most INPUT_FILE_MAX_BYTES of it, and a NUL byte marks it as no text. A
// UTF-8 byte-order mark at the start is left out, and every line end
// (LF, CR LF, or CR alone) comes back as one line feed.
#pragma once

#include <cstddef>
#include <string>

constexpr std::size_t INPUT_FILE_MAX_BYTES = 16u << 20;   // 16 MiB

// Reads the whole file into text; a relative path is taken from the folder
// the host was started from (user_path), and messages name it as given.
// False with the reason in *error: "FILE: not a regular file", "FILE: cannot read <what>", "FILE: larger
// than ...", or "FILE:LINE: ..." for the line of the first NUL byte.
bool read_input_file(const std::string& path, const char* what, std::string& text, std::string* error);

// "NAME:LINE: ..." for the first NUL byte of text; true when there is none.
bool check_input_text(const std::string& name, const std::string& text, std::string* error);

// The text of a file as the host reads it: without a leading byte-order
// mark, every CR LF and lone CR a line feed.
std::string normalized_input_text(const std::string& text);

// The most of an input line a message quotes.
constexpr std::size_t QUOTED_TEXT_MAX_BYTES = 120;

// Text from outside (a file, a module) as a message quotes it: every
// control byte as \xNN, so that no quote moves the terminal's cursor,
// retitles its window or splits the message into lines.
std::string printable(const std::string& text);

// A piece of an input line as a message quotes it: printable, and longer
// than QUOTED_TEXT_MAX_BYTES, cut (never inside a UTF-8 character) to end
// in "...".
std::string excerpt(const std::string& text);
