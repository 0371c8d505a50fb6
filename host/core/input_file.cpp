#include "input_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host_paths.h"

bool check_input_text(const std::string& name, const std::string& text, std::string* error) {
    size_t nul = text.find('\0');
    if (nul == std::string::npos) return true;
    auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
    if (error != nullptr) *error = name + ":" + std::to_string(line) + ": a NUL byte: this is not a text file";
    return false;
}

std::string normalized_input_text(const std::string& text) {
    static const char byte_order_mark[] = "\xEF\xBB\xBF";
    size_t start = text.compare(0, 3, byte_order_mark) == 0 ? 3 : 0;
    std::string out;
    out.reserve(text.size() - start);
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        }
    }
    return out;
}

std::string excerpt(const std::string& text) {
    if (text.size() <= QUOTED_TEXT_MAX_BYTES) return text;
    size_t cut = QUOTED_TEXT_MAX_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

bool read_input_file(const std::string& name, const char* what, std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = name + ": " + why;
        return false;
    };
    // Named as the user gave it, found relative to where the host started.
    const std::string path = user_path(name);
    text.clear();
    // Looked at before opening: opening a FIFO would wait for a writer, and
    // a directory or a device reads as nothing or without end.
    std::error_code failed;
    std::filesystem::file_status status = std::filesystem::status(path, failed);
    if (failed || !std::filesystem::exists(status)) return fail(std::string("cannot read ") + what);
    if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + what);
    // Read in pieces up to one byte past the limit, whatever size the file
    // claims: it may grow while it is read.
    char piece[65536];
    while (in) {
        in.read(piece, sizeof piece);
        text.append(piece, static_cast<size_t>(in.gcount()));
        if (text.size() > INPUT_FILE_MAX_BYTES) {
            text.clear();
            return fail(std::string("larger than ").append(std::to_string(INPUT_FILE_MAX_BYTES >> 20)) +
                        " MiB, the most an input file may hold");
        }
    }
    if (in.bad()) return fail(std::string("cannot read ") + what);
    text = normalized_input_text(text);
    return check_input_text(name, text, error);
}
