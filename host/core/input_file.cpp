/*
 * Reads a user's file in two layers: read_checked_file collects raw bytes under a size bound, and
 * read_input_file turns them into text. Line ends are normalized before the search for a NUL,
 * because the line number in that message counts line feeds only. Failures come back as false,
 * with the reason written only when error is not null.
 */
#include "input_file.h"

#include <algorithm>

#include "host_paths.h"
#include "platform/checked_read.h"

bool check_input_text(const std::string& name, const std::string& text, std::string* error) {
    size_t nul = text.find('\0');
    if (nul == std::string::npos) return true;
    auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    if (error != nullptr) *error = name + ":" + std::to_string(line) + ": a NUL byte: this is not a text file";
    return false;
}

std::string normalized_input_text(const std::string& text) {
    static const char byte_order_mark[] = "\xEF\xBB\xBF";
    // A text shorter than three bytes compares unequal, so start never passes the end and the
    // subtraction below cannot wrap.
    size_t start = text.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
    std::string out;
    out.reserve(text.size() - start);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            // Skips the LF of a CR LF pair: "a\r\r\nb" becomes "a\n\nb".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

std::string size_text(std::uint64_t bytes) {
    // Only whole multiples get a larger unit: 2048 gives "2 KiB", 1536 stays "1536 bytes". Zero
    // would divide evenly too, hence its own test.
    if (bytes != 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes != 0 && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

bool read_checked_file(const std::string& name, const std::string& path, const char* what, const ReadBound& bound,
                       std::string& bytes, std::string* error) {
    bytes.clear();
    auto refuse = [&](checked_read::Refusal refusal) {
        std::string why;
        if (const char* kind = checked_read::kind_refused(refusal))
            why = kind;
        else if (refusal == checked_read::Refusal::too_large)
            why = "larger than " + size_text(bound.most_bytes) + ", the most " + bound.holder + " may hold";
        else
            why = std::string("cannot read ") + what;
        if (error != nullptr) *error = name + ": " + why;
        bytes.clear();
        return false;
    };
    checked_read::File file = checked_read::open(path.c_str(), bound.most_bytes);
    if (!file.is_open()) return refuse(file.refusal);
    // Read in pieces up to one byte past the bound, whatever size the file
    // claimed: it may grow while it is read.
    bytes.reserve(static_cast<size_t>(file.size));
    char piece[65536];
    long got;
    while ((got = checked_read::read_some(file, piece, sizeof piece)) > 0) {
        bytes.append(piece, static_cast<size_t>(got));
        if (bytes.size() > bound.most_bytes) {
            checked_read::close(file);
            return refuse(checked_read::Refusal::too_large);
        }
    }
    checked_read::close(file);
    // The loop ends on 0 or a negative count; on the latter, refuse drops the pieces already
    // gathered.
    if (got < 0) return refuse(checked_read::Refusal::unreadable);
    return true;
}

bool read_input_file(const std::string& name, const char* what, std::string& text, std::string* error) {
    // Named as the user gave it, found relative to where the host started.
    if (!read_checked_file(name, user_path(name), what, INPUT_FILE_BOUND, text, error)) return false;
    text = normalized_input_text(text);
    // When a NUL is found, text still holds the normalized content.
    return check_input_text(name, text, error);
}
