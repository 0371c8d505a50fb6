/*
 * Turns the text of a resource manifest into checked bitmap and wave entries, stopping at the
 * first problem with a ManifestError. read_manifest takes one line at a time, has a LineReader
 * split it into tokens, and hands them to read_bitmap or read_wave according to the first word.
 * Those check the fields and either look up a drawing or resolve a file's path, without opening
 * that file. Back in read_manifest, each entry gets its line number and is tested against the ids
 * and names already listed.
 */
#include "manifest.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace {

constexpr int max_resource_id = 65535;  // Windows resource ids are 16 bits
// read_bitmap_file refuses sides beyond the same 4096, so raising this alone would admit sizes no
// picture file could fill.
constexpr int max_side = 4096;

// The text comes without its quotes, so the flag alone tells an empty label "" or a quoted "file"
// from a bare word.
struct Token {
    std::string text;
    bool quoted = false;
};

// Keeps a reference to the manifest path, so that string must outlive the reader; read_manifest
// makes a new reader for each line.
class LineReader {
public:
    LineReader(const std::string& path, int line) : path_(path), line_(line) {}

    // Never returns, which is why callers go on to use a value straight after a failed check
    // without a return of their own.
    [[noreturn]] void fail(const std::string& problem) const {
        throw ManifestError(path_ + ":" + std::to_string(line_) + ": " + problem);
    }

    // Cuts a line at white space and drops a comment. For example, bitmap 5 90 90 8:16 dial "No
    // #1" # note gives seven tokens, the last being No #1, because a quoted part is taken whole
    // before '#' is looked for.
    std::vector<Token> split(const std::string& text) const {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (std::isspace(c)) {
                ++i;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                std::size_t end = text.find('"', i + 1);
                // The next quote closes the label whatever stands before it, so a label cannot
                // contain a double quote.
                if (end == std::string::npos) fail("unterminated label (missing closing \")");
                tokens.push_back({text.substr(i + 1, end - i - 1), true});
                i = end + 1;
                // Without this check "A"B would silently become two tokens. A comment may follow
                // the closing quote directly.
                if (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '#')
                    fail("a label must be followed by a space or the end of the line");
            } else {
                std::size_t end = i;
                // The first character is already known not to be a space, '#' or quote, so the
                // word has at least one character and the outer loop moves on.
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
                       text[end] != '#' && text[end] != '"')
                    ++end;
                tokens.push_back({text.substr(i, end - i), false});
                i = end;
            }
        }
        return tokens;
    }

    // Takes digits only, so "+5" and "-5" are refused while "007" is 7. The limit of nine
    // characters keeps the value at most 999999999, which fits a 32-bit int, so std::stoi cannot
    // overflow.
    int number(const Token& token, const char* what, int low, int high) const {
        const std::string& s = token.text;
        bool digits = !token.quoted && !s.empty() && s.size() <= 9;
        for (char c : s) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (!digits) fail(std::string(what) + " must be a decimal number, not \"" + s + "\"");
        int value = std::stoi(s);
        if (value < low || value > high)
            fail(std::string(what) + " " + s + " is outside " + std::to_string(low) + ".." + std::to_string(high));
        return value;
    }

    void plain(const Token& token, const char* what) const {
        if (token.quoted) fail(std::string(what) + " must not be quoted");
    }

private:
    const std::string& path_;
    int line_;
};

// An empty string gives false, so "8:" ends in the BITS message. Length is not limited here;
// number() does that.
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The name later becomes a file name and is written unescaped into a C++ string by
// native_source(), so widening this character set means adding escaping there.
bool valid_name(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// A file a manifest names, as its folder resolves a relative path.
std::string resolved_file(const LineReader& in, const Token& token, const std::string& manifest_path) {
    if (!token.quoted || token.text.empty()) in.fail("after \"file\" comes the file's path in double quotes");
    std::filesystem::path path(token.text);
    // With the manifest res/a.res, "../pics/x.bmp" becomes pics/x.bmp. The normalising works on
    // the text alone and does not look at the disk.
    if (path.is_relative()) path = std::filesystem::path(manifest_path).parent_path() / path;
    return path.lexically_normal().string();
}

BitmapEntry read_bitmap(const LineReader& in, const std::vector<Token>& t, const std::string& manifest_path) {
    // The count comes first because the checks below index up to t[5] unconditionally.
    if (t.size() < 6 || t.size() > 7)
        in.fail("expected: bitmap ID WIDTH HEIGHT BITS ART [\"LABEL\"] or bitmap ID WIDTH HEIGHT BITS file \"PATH\"");
    for (std::size_t i = 1; i < 6; ++i) in.plain(t[i], "a bitmap field other than the label");
    BitmapEntry e;
    e.id = in.number(t[1], "bitmap id", 1, max_resource_id);
    e.width = in.number(t[2], "width", 1, max_side);
    e.height = in.number(t[3], "height", 1, max_side);

    const std::string& bits = t[4].text;
    if (bits == "24") {
        e.bits = 24;
    } else if (bits == "8") {
        e.bits = 8;
        e.palette_size = 256;
    } else if (bits.rfind("8:", 0) == 0 && all_digits(bits.substr(2))) {
        // For "8:16" the text after the colon is 16, which becomes the palette size; "8:1" passes
        // the digit test but is refused by the range 2..256.
        e.bits = 8;
        e.palette_size = in.number({bits.substr(2)}, "palette size", 2, 256);
    } else {
        in.fail("BITS must be 24, 8 or 8:COLOURS, not \"" + bits + "\"");
    }

    e.art_name = t[5].text;
    // Returning here leaves art null, which is how build() and depfile_rule() recognise a picture
    // that comes from a file. The seventh token is the path, so such a bitmap has no label.
    if (e.art_name == "file") {
        if (t.size() != 7) in.fail("expected: bitmap ID WIDTH HEIGHT BITS file \"PATH\"");
        e.file = resolved_file(in, t[6], manifest_path);
        return e;
    }
    e.art = find_bitmap_art(e.art_name);
    // An unknown name must stop here: a null art let through would be taken for a file entry with
    // no path.
    if (e.art == nullptr) in.fail("unknown bitmap art \"" + e.art_name + "\"");

    if (t.size() == 7) {
        if (!t[6].quoted) in.fail("the label must be in double quotes");
        e.label = t[6].text;
        // Checking the label now lets the message carry the manifest line. An ArtError from the
        // font is turned into a ManifestError for the same reason, and an empty label passes.
        for (char c : e.label) {
            bool drawable = false;
            try {
                drawable = font_has_glyph(c);
            } catch (const ArtError& error) {
                in.fail(error.what());
            }
            if (!drawable) in.fail(std::string("the label has a character the font lacks: '") + c + "'");
        }
    }
    return e;
}

WaveEntry read_wave(const LineReader& in, const std::vector<Token>& t, const std::string& manifest_path) {
    if (t.size() < 3 || t.size() > 4) in.fail("expected: wave NAME_OR_ID ART [fact] or wave NAME_OR_ID file \"PATH\"");
    // Only the bare word selects a file. A quoted "file" leaves this false and is then refused by
    // the loop below, which lets nothing but the path be quoted.
    bool from_file = t[2].text == "file" && !t[2].quoted;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!(from_file && i == 3)) in.plain(t[i], "a wave field");
    WaveEntry e;
    // Exactly one of id and name gets set, and later code tells them apart by whether the name is
    // empty. "12" is an id, "click_1" becomes the name CLICK_1, and "1click" is neither.
    if (all_digits(t[1].text)) {
        e.id = in.number(t[1], "wave id", 1, max_resource_id);
    } else if (valid_name(t[1].text)) {
        for (char c : t[1].text) e.name += char(std::toupper(static_cast<unsigned char>(c)));
    } else {
        in.fail("a wave name is letters, digits and '_' starting with a letter, or a decimal id: \"" +
                t[1].text + "\"");
    }
    e.art_name = t[2].text;
    if (from_file) {
        // Must come before t[3] is used, since three tokens are enough to get this far.
        if (t.size() != 4) in.fail("expected: wave NAME_OR_ID file \"PATH\"");
        e.file = resolved_file(in, t[3], manifest_path);
        return e;
    }
    e.art = find_wave_art(e.art_name);
    if (e.art == nullptr) in.fail("unknown wave art \"" + e.art_name + "\"");
    if (t.size() == 4) {
        if (t[3].text != "fact") in.fail("unknown wave option \"" + t[3].text + "\" (only \"fact\")");
        e.fact_chunk = true;
    }
    return e;
}

}  // namespace

Manifest read_manifest(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw ManifestError(path + ": cannot be read");
    Manifest manifest;
    manifest.path = path;
    // Bitmaps and waves are counted apart, so bitmap 5 and wave 5 may both be listed; they are
    // written as 5.bmp and 5.wav.
    std::set<int> bitmap_ids, wave_ids;
    std::set<std::string> wave_names;

    std::string text;
    for (int number = 1; std::getline(file, text); ++number) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        LineReader in(path, number);
        std::vector<Token> tokens = in.split(text);
        // Blank and comment lines yield no tokens but still advance the line number, so messages
        // match what an editor shows.
        if (tokens.empty()) continue;
        in.plain(tokens[0], "the keyword");
        if (tokens[0].text == "bitmap") {
            BitmapEntry e = read_bitmap(in, tokens, path);
            e.line = number;
            if (!bitmap_ids.insert(e.id).second) in.fail("bitmap " + std::to_string(e.id) + " is listed twice");
            manifest.bitmaps.push_back(std::move(e));
        } else if (tokens[0].text == "wave") {
            WaveEntry e = read_wave(in, tokens, path);
            e.line = number;
            // Names were put in upper case by read_wave, so "click" and "Click" count as the same
            // wave here.
            bool fresh = e.name.empty() ? wave_ids.insert(e.id).second : wave_names.insert(e.name).second;
            if (!fresh) in.fail("wave " + (e.name.empty() ? std::to_string(e.id) : e.name) + " is listed twice");
            manifest.waves.push_back(std::move(e));
        } else {
            in.fail("unknown keyword \"" + tokens[0].text + "\" (expected bitmap or wave)");
        }
    }
    // std::getline stops the same way at the end of the file and on a failed read; bad() tells the
    // two apart, so a partly read manifest is not accepted.
    if (file.bad()) throw ManifestError(path + ": read error");
    // With no resources native_source() would write an array with no elements, which standard C++
    // does not allow.
    if (manifest.bitmaps.empty() && manifest.waves.empty()) throw ManifestError(path + ": lists no resources");
    return manifest;
}
