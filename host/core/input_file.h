// The files a user hands the host to read as text (scenario scripts, panel
// configurations). They may be anything: only a regular file is read, at
// most INPUT_FILE_MAX_BYTES of it, and a NUL byte marks it as no text. A
// UTF-8 byte-order mark at the start is left out, and every line end
// (LF, CR LF, or CR alone) comes back as one line feed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a kind of file may hold, and how a message names that kind.
struct ReadBound {
    std::uint64_t most_bytes;
    const char* holder;   // "the most HOLDER may hold"
};

constexpr std::size_t INPUT_FILE_MAX_BYTES = 16u << 20;   // 16 MiB
constexpr ReadBound INPUT_FILE_BOUND = {INPUT_FILE_MAX_BYTES, "an input file"};

// The host's one checked read of a file (platform/checked_read.h): the
// whole of the regular file at path, at most bound.most_bytes, as it is
// (no text rules). Never waits on a FIFO or a device, and a file larger
// than the bound (by its size on disk, before any of it is read, or as it
// grows while read) is refused unread. False with "NAME: why" in *error,
// NAME as given: "cannot read WHAT", "not a regular file (a FIFO)" (a
// folder, a socket, a device), "larger than 16 MiB, the most HOLDER may
// hold".
bool read_checked_file(const std::string& name, const std::string& path, const char* what, const ReadBound& bound,
                       std::string& bytes, std::string* error);

// A size as the messages give it: "16 MiB", "64 KiB", "100 bytes".
std::string size_text(std::uint64_t bytes);

// Reads the whole file into text; a relative path is taken from the folder
// the host was started from (user_path), and messages name it as given.
// False with the reason in *error: those of read_checked_file, or
// "FILE:LINE: ..." for the line of the first NUL byte.
bool read_input_file(const std::string& path, const char* what, std::string& text, std::string* error);

// "NAME:LINE: ..." for the first NUL byte of text; true when there is none.
bool check_input_text(const std::string& name, const std::string& text, std::string* error);

// The text of a file as the host reads it: without a leading byte-order
// mark, every CR LF and lone CR a line feed.
std::string normalized_input_text(const std::string& text);
