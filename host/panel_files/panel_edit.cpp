/*
 * Edits a panel.cfg as lines of text, so that whatever an edit does not touch keeps its bytes.
 * `lines_` holds the text and `config_` what the reader makes of it; the line numbers in `config_`
 * count from 1 into `lines_`, so the two must be kept in step through `reread`. An edit finds its
 * line through `config_`, rewrites pieces of it, and records the change in a Step. `commit` then
 * reads the whole text again and either keeps the step for undo or puts the old lines back. Saving
 * compares the file with the bytes last read or written (`disk_`) before replacing it through a
 * temporary file.
 */
#include "panel_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/core/core.h"
#include "platform/file_replace.h"

namespace fs = std::filesystem;

namespace {

// What the reader takes (panel_config.cpp): gauge numbers within this,
// window_pos and window_size within this many screens.
constexpr int COORDINATE_MOST = 1000000;
constexpr double FRACTION_MOST = 4.0;
// window_pos and window_size are written to this many decimals at least:
// a pixel on any screen up to 8K wide.
constexpr int FRACTION_DECIMALS = 4;
// The sixth field takes the rest of the line, so a parameter with commas in it stays one piece.
constexpr size_t GAUGE_FIELDS = 6;    // MODULE!GAUGE, X, Y, W, H, PARAMETER
// With two fields, "0.5,0.25," would give "0.25," as its second value, and replacing that would
// swallow the comma.
constexpr size_t FRACTION_FIELDS = 3; // X, Y and a trailing comma's empty one

// Returns false so that a caller can refuse in one statement; a null error drops the message.
bool fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Takes off one line end at most: "a\r\n", "a\n" and "a\r" all give "a".
std::string body_of(const std::string& line) {
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') --end;
    if (end > 0 && line[end - 1] == '\r') --end;
    return line.substr(0, end);
}

// Empty for a last line without a line end. body_of and end_of together give back the whole line.
std::string end_of(const std::string& line) { return line.substr(body_of(line).size()); }

// Every line with its own line end: LF, CR LF, or CR alone, as the reader splits them.
std::vector<std::string> split_lines(const std::string& text, size_t from) {
    // The pieces joined again are the text from `from` on, byte for byte, which `bytes` relies on.
    // "a\r\nb" gives "a\r\n" and "b"; a text that ends in a line end gets no empty line after it.
    std::vector<std::string> lines;
    size_t begin = from;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        size_t end = i + 1;
        if (text[i] == '\r' && end < text.size() && text[end] == '\n') ++end;
        lines.push_back(text.substr(begin, end - begin));
        begin = end;
        i = end - 1;
    }
    if (begin < text.size()) lines.push_back(text.substr(begin));
    return lines;
}

// A comma-separated value's piece: [start, end) of the line, its text
// (blanks trimmed) at [token, token_end).
struct Field {
    // In an empty or all-blank field, token and token_end both equal end, so its blanks count as
    // leading ones.
    size_t start = 0, end = 0, token = 0, token_end = 0;
};

// KEY=VALUE as the reader splits it, with where each piece is in the line.
struct KeyLine {
    bool ok = false;
    std::string key;                       // lower case
    size_t key_start = 0, key_end = 0;
    std::vector<Field> fields;             // at most the count asked for, the last taking the rest
};

// The positions are into the body given and go stale once it is edited.
// "gauge01=marvik!ToggleYoke, 440, 130" has its first field at [8, 25) and its second at [26, 30),
// with the token "440" at [27, 30).
KeyLine key_line(const std::string& body, size_t most_fields) {
    KeyLine line;
    // The value stops where a comment starts, and an "=" that stands first inside a comment makes
    // no key line.
    size_t end = std::min({body.find("//"), body.find(';'), body.size()});
    size_t equals = body.find('=');
    if (equals == std::string::npos || equals >= end) return line;
    size_t key_start = 0, key_end = equals;
    while (key_start < equals && blank(body[key_start])) ++key_start;
    while (key_end > key_start && blank(body[key_end - 1])) --key_end;
    if (key_start < body.size() && (body[key_start] == '[' || body[key_start] == '#')) return line;
    line.key = lower_case(body.substr(key_start, key_end - key_start));
    line.key_start = key_start;
    line.key_end = key_end;
    for (size_t start = equals + 1;;) {
        // Once one field short of the most asked for, no further comma is looked for, and the last
        // field runs to the end.
        size_t comma = line.fields.size() + 1 < most_fields ? body.find(',', start) : std::string::npos;
        // A comma inside the comment separates nothing.
        if (comma >= end) comma = std::string::npos;
        Field field;
        field.start = start;
        field.end = comma == std::string::npos ? end : comma;
        field.token = field.start;
        while (field.token < field.end && blank(body[field.token])) ++field.token;
        field.token_end = field.end;
        while (field.token_end > field.token && blank(body[field.token_end - 1])) --field.token_end;
        line.fields.push_back(field);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // An ok line has one field at least, empty for "key=", so callers may use fields[0] and
    // fields.back().
    line.ok = true;
    return line;
}

std::string token_of(const std::string& body, const Field& field) {
    return body.substr(field.token, field.token_end - field.token);
}

// gaugeNN, the reader's gauge keys; the digits in *digits.
bool gauge_key(const std::string& key, std::string* digits = nullptr) {
    // One to six digits, with the key already in lower case: "gauge3" and "gauge003" pass, "gauge"
    // and "gauge1234567" do not.
    if (key.size() <= 5 || key.size() > 11 || key.compare(0, 5, "gauge") != 0) return false;
    if (!std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
    if (digits != nullptr) *digits = key.substr(5);
    return true;
}

// Asks the reader's own trimming, so a header after blanks counts and one inside a comment does
// not.
bool section_line(const std::string& body) {
    std::string content = panel_line_content(body);
    return !content.empty() && content[0] == '[';
}

// A line's commas with the blanks around them, as its second value has
// them: nothing, one blank, or its tabs (blanks that pad a column count as
// one). A line of one value says nothing: the kind's own way (gauge lines
// ", ", window_pos and window_size ",").
std::string comma_blanks(const std::string& body, const KeyLine& line, size_t most_fields) {
    if (line.fields.size() < 2) return most_fields == GAUGE_FIELDS ? ", " : ",";
    const Field& field = line.fields[1];
    // "A!B,   20, 300" gives ", ": the three blanks pad a column and should not be repeated in
    // front of an added value.
    auto one = [](const std::string& blanks) {
        return blanks.empty() ? blanks : blanks.find('\t') != std::string::npos ? blanks : std::string(" ");
    };
    bool last = line.fields.size() == 2;   // its trailing blanks come before a comment, not a comma
    return (last ? std::string() : one(body.substr(field.token_end, field.end - field.token_end))) + "," +
           one(body.substr(field.start, field.token - field.start));
}

// Puts text in field `index` of a key line, keeping the blanks around the
// number it replaces; padding before a number (two blanks or more) keeps
// the column's width where it can. A field the line lacks is added after
// its last one, as the line separates its others.
void put_field(std::string& body, size_t most_fields, size_t index, const std::string& text) {
    // Parsed afresh on each call, since an earlier put_field on the same body may have moved the
    // later fields. The body must be a key line, because the code below needs a last field to add
    // after.
    KeyLine line = key_line(body, most_fields);
    if (line.fields.size() <= index) {
        // Right after the last value: blanks before a comment stay before it.
        std::string comma = comma_blanks(body, line, most_fields), added;
        // Fields skipped on the way are left empty: index 4 on "A!B, 20, 300" adds ", , 60".
        for (size_t missing = index - line.fields.size(); missing > 0; --missing) added += comma;
        body.insert(line.fields.back().token_end, added + comma + text);
        return;
    }
    const Field& field = line.fields[index];
    std::string lead = body.substr(field.start, field.token - field.start);
    size_t old_length = field.token_end - field.token;
    if (old_length == 0) {
        // An empty field (a trailing comma, ", ,") takes the number after its blanks.
        std::string blanks = comma_blanks(body, line, most_fields);
        // The comma's usual blanks are added only where the field has none of its own, so ",,"
        // filled in a ", " line becomes ", 50,".
        body.insert(field.token, (lead.empty() ? blanks.substr(blanks.find(',') + 1) : std::string()) + text);
    } else if (lead.size() >= 2 && lead.find_first_not_of(' ') == std::string::npos) {
        // Number and padding share one width: three blanks and "20" take five places, so "5" gets
        // four blanks and "1200" one. A longer number widens the column but keeps one blank.
        long long width = static_cast<long long>(lead.size() + old_length) - static_cast<long long>(text.size());
        body.replace(field.start, field.token_end - field.start, std::string(static_cast<size_t>(std::max(1ll, width)), ' ') + text);
    } else {
        body.replace(field.token, old_length, text);
    }
}

// How a file writes fractions: a fixed number of decimals when every one
// given has the same (0.500, 0.000), else as few as the value needs.
struct FractionStyle {
    // -1 means no common count. 0 is never stored, because a whole number among the values means
    // the file does not pad its decimals.
    int fixed = -1;
};

int decimals_of(const std::string& token) {
    size_t point = token.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(token.size() - point - 1);
}

FractionStyle fraction_style(const std::vector<std::string>& tokens) {
    FractionStyle style;
    for (const std::string& token : tokens) {
        int decimals = decimals_of(token);
        // "0.500" and "0.000" give 3; "0.5" and "0.25", or "1" and "0.5", give no fixed count.
        if (decimals == 0 || (style.fixed >= 0 && style.fixed != decimals)) return {};
        style.fixed = decimals;
    }
    return style;
}

double rounded_fraction(double value, int decimals) {
    double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string fraction_text(double value, const FractionStyle& style) {
    // The style sets the fewest decimals, not the most: 0.5 in a three-decimal style is written
    // "0.500", while 0.1234 in a two-decimal style stays "0.1234". Without a style 0.25 is "0.25"
    // and 0.123456 is "0.1235".
    int most = std::max(FRACTION_DECIMALS, style.fixed);
    double kept = rounded_fraction(value, most);
    int needed = 0;
    while (needed < most && std::fabs(rounded_fraction(kept, needed) - kept) > 1e-12) ++needed;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(needed, style.fixed), kept);
    std::string written = text;
    std::replace(written.begin(), written.end(), ',', '.');   // whatever the locale says
    // A tiny negative value rounds to "-0" or "-0.000"; the sign is dropped when no other digit
    // than 0 is left.
    if (written[0] == '-' && written.find_first_not_of("-0.") == std::string::npos) written.erase(0, 1);
    return written;
}

// The tokens of a key line's values, those given.
std::vector<std::string> tokens_of(const std::string& body, const KeyLine& line) {
    std::vector<std::string> tokens;
    for (const Field& field : line.fields)
        if (field.token_end > field.token) tokens.push_back(token_of(body, field));
    return tokens;
}

// A name the reader would take back as written in MODULE!GAUGE: no field
// separator, comment or control byte in it, no blank at its ends.
std::string unwritable_name(const std::string& name, const char* what, bool module) {
    // Gives the reason the name is refused, or an empty string when it can be written. A "!" is
    // refused in the module alone, where it would end the name early.
    if (name.empty()) return std::string(what) + " is empty";
    if (blank(name.front()) || blank(name.back())) return std::string(what) + " starts or ends in a blank";
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == ',' || c == ';' || (module && c == '!'))
            return std::string(what) + " " + excerpt(name) + " holds a byte a gauge line cannot (" +
                   (module ? "',', ';', '!'" : "',', ';'") + " or a control byte)";
    if (name.find("//") != std::string::npos) return std::string(what) + " " + excerpt(name) + " holds \"//\", a comment";
    return "";
}

// Empty when the link cannot be followed or its path does not fit; callers must test for that
// before using the result.
std::string real_file(const std::string& path) {
    char followed[4096];
    if (platform_follow_link(path.c_str(), followed, sizeof followed) == 0) return "";
    return followed;
}

// The bytes in a temporary file beside path, then renamed over it: path
// holds its old bytes or these, never part of either. The file keeps the
// permissions `like` has.
bool write_replacing(const std::string& path, const std::string& bytes, const std::string& like) {
    // The process id keeps two running programs from choosing the same temporary name, and the
    // counter keeps two saves or tries of one program apart: "panel.cfg.4242.1.tmp", then
    // "panel.cfg.4242.2.tmp".
    static unsigned saves = 0;
    std::string temp;
    for (int tries = 0; tries < 100 && temp.empty(); ++tries) {
        temp = path + "." + std::to_string(platform_process_id()) + "." + std::to_string(++saves) + ".tmp";
        // A name already in use is passed over, so another file is not overwritten; after 100
        // tries the write fails with nothing touched.
        if (platform_path_kind(temp.c_str()) != PLATFORM_PATH_NOTHING) temp.clear();
    }
    if (temp.empty()) return false;
    // It removes a file it could not fill.
    if (platform_create_file(temp.c_str(), reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size())) == 0)
        return false;
    std::error_code code;
    // Set before the rename, so that path does not appear under its name with the temporary file's
    // permissions first. Failing to copy them does not stop the save.
    fs::perms permissions = fs::status(like, code).permissions();
    if (!code) fs::permissions(temp, permissions, fs::perm_options::replace, code);
    if (platform_replace_file(temp.c_str(), path.c_str()) != 0) return true;
    platform_remove_file(temp.c_str());
    return false;
}

}  // namespace

bool PanelEdit::open(const std::string& path, std::string* error) {
    std::string named, found, bytes;
    if (!find_panel_file(path, named, found, error)) return false;
    if (!read_checked_file(named, found, "the panel configuration", INPUT_FILE_BOUND, bytes, error)) return false;
    return open_bytes(bytes, named, found, error);
}

// The check and the reader see normalized text, but the raw bytes are what is split and kept, so
// line ends survive a save. A text the check refuses leaves the editor as it was.
bool PanelEdit::open_bytes(const std::string& bytes, const std::string& name, const std::string& found, std::string* error) {
    if (!check_input_text(name, normalized_input_text(bytes), error)) return false;
    name_ = name;
    found_ = found;
    static const char byte_order_mark[] = "\xEF\xBB\xBF";
    // Kept apart so that the first line starts with its own text; `bytes` puts it back in front.
    bom_ = bytes.compare(0, 3, byte_order_mark) == 0 ? bytes.substr(0, 3) : std::string();
    lines_ = split_lines(bytes, bom_.size());
    disk_ = bytes;
    // The recorded steps hold line indices into the text before, which mean nothing in the new
    // one.
    steps_.clear();
    done_ = 0;
    backup_kept_ = false;
    config_ = PanelConfig{};
    config_.folder = fs::path(found).parent_path().string();
    return reread(error);
}

std::string PanelEdit::bytes() const {
    std::string text = bom_;
    for (const std::string& line : lines_) text += line;
    return text;
}

// Takes a line number from 1, as `config_` gives them; a number outside the file gives an empty
// string.
std::string PanelEdit::line_text(int line) const {
    return line >= 1 && static_cast<size_t>(line) <= lines_.size() ? body_of(lines_[line - 1]) : std::string();
}

// Builds `config_` anew, so each pointer got from `gauge` or `window` before this call is dead
// after it. The folder is carried over because the text does not hold it.
bool PanelEdit::reread(std::string* error) {
    std::string folder = config_.folder;
    config_ = PanelConfig{};
    config_.folder = folder;
    config_.screen_width = config_.screen_height = 0;   // the panel's own screen
    return parse_panel_config(normalized_input_text(bytes()), name_, config_, error);
}

// The pointer is into `config_` and lasts until the next reread. `*window` is set only when the
// gauge is found.
const PanelGaugeLine* PanelEdit::gauge(const std::string& id, const PanelWindowConfig** window) const {
    for (const PanelWindowConfig& listed : config_.windows)
        for (const PanelGaugeLine& line : listed.gauges)
            if (panel_gauge_id(listed, line) == id) {
                if (window != nullptr) *window = &listed;
                return &line;
            }
    return nullptr;
}

const PanelWindowConfig* PanelEdit::window(int number) const {
    for (const PanelWindowConfig& listed : config_.windows)
        if (listed.number == number) return &listed;
    return nullptr;
}

// Swaps one run of lines for the other at change.first. Only the count of lines to take out is
// used, their text is not compared, so changes must be applied and reverted in strict order.
void PanelEdit::apply(const Change& change, bool forward) {
    const std::vector<std::string>& out = forward ? change.removed : change.added;
    const std::vector<std::string>& in = forward ? change.added : change.removed;
    auto at = lines_.begin() + static_cast<std::ptrdiff_t>(change.first);
    at = lines_.erase(at, at + static_cast<std::ptrdiff_t>(out.size()));
    lines_.insert(at, in.begin(), in.end());
}

// Changes `lines_` at once, so the index of a later change in the same step counts the lines as
// this one left them. A count of 0 inserts, and an empty `added` removes.
void PanelEdit::replace(Step& step, size_t first, size_t count, std::vector<std::string> added) {
    Change change;
    change.first = first;
    change.removed.assign(lines_.begin() + static_cast<std::ptrdiff_t>(first),
                          lines_.begin() + static_cast<std::ptrdiff_t>(first + count));
    change.added = std::move(added);
    apply(change, true);
    step.push_back(std::move(change));
}

// Last change first: each index was taken after the changes before it, and is right again only
// once the later ones are undone.
void PanelEdit::revert(const Step& step) {
    for (auto change = step.rbegin(); change != step.rend(); ++change) apply(*change, false);
}

// The step must already be applied to `lines_`. `check` runs after the reread and so must look its
// gauge or window up again, not use a pointer taken before.
template <class Check>
bool PanelEdit::commit(Step step, Check check, const std::string& what, std::string* error) {
    // An edit that changes no text succeeds without adding an undo step.
    if (step.empty()) return true;
    if (!reread(nullptr) || !check()) {
        revert(step);
        reread(nullptr);
        return fail(error, name_ + ": " + what + " would not read back as asked: the file is left as it was");
    }
    // `done_` counts the steps in force; those beyond it were undone, and a new edit drops them,
    // as they no longer fit the lines.
    steps_.resize(done_);
    steps_.push_back(std::move(step));
    ++done_;
    return true;
}

// The line's own end, else the first one found in the file, so that a line added to a CR LF file
// ends in CR LF too.
std::string PanelEdit::line_end_near(size_t index) const {
    if (index < lines_.size()) {
        std::string end = end_of(lines_[index]);
        if (!end.empty()) return end;
    }
    for (const std::string& line : lines_) {
        std::string end = end_of(line);
        if (!end.empty()) return end;
    }
    return "\n";
}

// `after` is an index from 0. After a last line "b" without an end in a CR LF file, adding "c"
// gives "b\r\n" and "c", and the file still has no end on its last line.
void PanelEdit::insert_line(Step& step, size_t after, const std::string& body) {
    std::string end = line_end_near(after);
    if (after < lines_.size() && end_of(lines_[after]).empty()) {
        // After the last line, which has no line end: it gets one, and the new last line none.
        replace(step, after, 1, {lines_[after] + end, body});
        return;
    }
    replace(step, after + 1, 0, {body + end});
}

// The index of the next section header, or the count of lines when the section is the last one.
size_t PanelEdit::section_end(size_t header) const {
    for (size_t i = header + 1; i < lines_.size(); ++i)
        if (section_line(body_of(lines_[i]))) return i;
    return lines_.size();
}

bool PanelEdit::set_gauge(const std::string& id, int x, int y, std::optional<int> width, std::optional<int> height,
                          std::string* error) {
    const PanelGaugeLine* line = gauge(id);
    if (line == nullptr) return fail(error, name_ + ": no gauge " + excerpt(id) + " in the panel");
    if (std::abs(x) > COORDINATE_MOST || std::abs(y) > COORDINATE_MOST)
        return fail(error, name_ + ": " + id + ": a position is -" + std::to_string(COORDINATE_MOST) + " to " +
                               std::to_string(COORDINATE_MOST));
    for (std::optional<int> side : {width, height})
        if (side && (*side < 1 || *side > COORDINATE_MOST))
            return fail(error, name_ + ": " + id + ": a size is 1 to " + std::to_string(COORDINATE_MOST));
    // A copy, because `line` dies in commit's reread. A width or height not given stays as the
    // line has it.
    PanelGaugeLine wanted = *line;
    wanted.x = x;
    wanted.y = y;
    if (width) wanted.width = width;
    if (height) wanted.height = height;
    size_t index = static_cast<size_t>(line->line - 1);
    std::string body = body_of(lines_[index]), edited = body;
    // Only the numbers that change are written.
    if (x != line->x) put_field(edited, GAUGE_FIELDS, 1, std::to_string(x));
    if (y != line->y) put_field(edited, GAUGE_FIELDS, 2, std::to_string(y));
    // Width goes before height: on a line with neither, the width becomes the fourth field and the
    // height then lands in the fifth, with no empty field between.
    if (wanted.width != line->width) put_field(edited, GAUGE_FIELDS, 3, std::to_string(*wanted.width));
    if (wanted.height != line->height) put_field(edited, GAUGE_FIELDS, 4, std::to_string(*wanted.height));
    Step step;
    if (edited != body) replace(step, index, 1, {edited + end_of(lines_[index])});
    return commit(
        std::move(step),
        [&] {
            // Module, gauge and parameter are compared too, so an edit that shifted another field
            // is taken back.
            const PanelGaugeLine* now = gauge(id);
            return now != nullptr && now->x == wanted.x && now->y == wanted.y && now->width == wanted.width &&
                   now->height == wanted.height && now->module == wanted.module && now->gauge == wanted.gauge &&
                   now->parameter == wanted.parameter;
        },
        id + "'s line", error);
}

bool PanelEdit::move_gauge(const std::string& id, int x, int y, std::string* error) {
    return set_gauge(id, x, y, std::nullopt, std::nullopt, error);
}

// Passes the position the line has now, so only the size can change.
bool PanelEdit::size_gauge(const std::string& id, int width, int height, std::string* error) {
    const PanelGaugeLine* line = gauge(id);
    if (line == nullptr) return fail(error, name_ + ": no gauge " + excerpt(id) + " in the panel");
    return set_gauge(id, line->x, line->y, width, height, error);
}

// Adds a line after the window's last gauge line, numbered one above its highest key and spaced
// like the lines already there. `*id` is set only when the line reads back as asked.
bool PanelEdit::add_gauge(int number, const std::string& module, const std::string& title, int x, int y,
                          std::optional<int> width, std::optional<int> height, std::string* id, std::string* error) {
    const PanelWindowConfig* listed = window(number);
    if (listed == nullptr) return fail(error, name_ + ": no window " + std::to_string(number) + " in the panel");
    for (std::string why : {unwritable_name(module, "the module", true), unwritable_name(title, "the gauge title", false)})
        if (!why.empty()) return fail(error, name_ + ": " + why);
    if (std::abs(x) > COORDINATE_MOST || std::abs(y) > COORDINATE_MOST)
        return fail(error, name_ + ": a position is -" + std::to_string(COORDINATE_MOST) + " to " + std::to_string(COORDINATE_MOST));
    for (std::optional<int> side : {width, height})
        if (side && (*side < 1 || *side > COORDINATE_MOST))
            return fail(error, name_ + ": a size is 1 to " + std::to_string(COORDINATE_MOST));
    // Fields are read by position, so a height alone would stand where the width belongs.
    if (height && !width) return fail(error, name_ + ": a height needs a width before it");

    // The window's gauge keys, readable or not: the new one comes after them all.
    size_t header = static_cast<size_t>(listed->line - 1), end = section_end(header);
    // In a window without gauges the line goes after the last line with something on it, which
    // leaves the blank and comment lines before the next section below it.
    size_t after = header, last_gauge = std::string::npos;
    long long highest = -1;
    for (size_t i = header + 1; i < end; ++i) {
        std::string body = body_of(lines_[i]);
        if (panel_line_content(body).empty()) continue;
        KeyLine line = key_line(body, GAUGE_FIELDS);
        std::string digits;
        if (line.ok && gauge_key(line.key, &digits)) {
            // Gaps are not filled: gauge00 and gauge05 lead to gauge06. Keys on lines the reader
            // passed over count too, so a number is not used twice.
            highest = std::max(highest, std::atoll(digits.c_str()));
            last_gauge = i;
        }
        if (last_gauge == std::string::npos) after = i;   // the last line with something on it
    }
    if (last_gauge != std::string::npos) after = last_gauge;

    // Written as the window's last gauge line is, else the file's last one.
    std::string sample;
    if (last_gauge != std::string::npos) {
        sample = body_of(lines_[last_gauge]);
    } else {
        int latest = 0;
        for (const PanelWindowConfig& other : config_.windows)
            for (const PanelGaugeLine& line : other.gauges) latest = std::max(latest, line.line);
        if (latest > 0) sample = body_of(lines_[static_cast<size_t>(latest - 1)]);
    }
    std::string indent, word = "gauge", equals = "=", comma = ", ";
    size_t digit_count = 2;
    // Without a sample this is not ok and the defaults stand, giving "gauge00=MODULE!GAUGE, 20,
    // 300".
    KeyLine shape = key_line(sample, GAUGE_FIELDS);
    if (shape.ok && gauge_key(shape.key)) {
        indent = sample.substr(0, shape.key_start);
        word = sample.substr(shape.key_start, 5);
        // The digits are padded as the sample's are: after "gauge003" comes "gauge004", after
        // "gauge3" comes "gauge4", and 100 after "gauge99" simply grows.
        digit_count = shape.key_end - shape.key_start - 5;
        equals = sample.substr(shape.key_end, shape.fields[0].token - shape.key_end);
        comma = comma_blanks(sample, shape, GAUGE_FIELDS);
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*lld", static_cast<int>(digit_count), highest + 1);
    // gauge_key takes six digits at most, so a window that already has gauge999999 is refused.
    if (std::string(digits).size() > 6) return fail(error, name_ + ": [" + listed->section + "] has no gauge key left");
    std::string text = indent + word + digits + equals + module + "!" + title + comma + std::to_string(x) + comma +
                       std::to_string(y);
    if (width) text += comma + std::to_string(*width);
    if (height) text += comma + std::to_string(*height);

    PanelGaugeLine wanted;
    wanted.key = std::string("gauge") + digits;
    // Worked out before the commit, whose reread ends the life of `listed`.
    std::string new_id = panel_gauge_id(*listed, wanted);
    Step step;
    insert_line(step, after, text);
    bool added = commit(
        std::move(step),
        [&] {
            const PanelGaugeLine* now = gauge(new_id);
            return now != nullptr && now->module == module && now->gauge == title && now->x == x && now->y == y &&
                   now->width == width && now->height == height && !now->parameter;
        },
        "the new gauge line", error);
    if (added && id != nullptr) *id = new_id;
    return added;
}

// The other gauges keep their keys, and with them their ids; the gap in the numbers stays.
bool PanelEdit::remove_gauge(const std::string& id, std::string* error) {
    const PanelGaugeLine* line = gauge(id);
    if (line == nullptr) return fail(error, name_ + ": no gauge " + excerpt(id) + " in the panel");
    Step step;
    replace(step, static_cast<size_t>(line->line - 1), 1, {});
    // A later line of the same key, passed over until now, may be read in its place.
    return commit(std::move(step), [] { return true; }, "removing " + id, error);
}

// The window must exist and `config_` must match `lines_`, since the line to edit comes from its
// line numbers. An existing line is edited in place; otherwise a new one is made.
void PanelEdit::set_fraction_line(Step& step, int number, bool size, std::pair<double, double> values) {
    const PanelWindowConfig* listed = window(number);
    const char* key = size ? "window_size" : "window_pos";
    int given = size ? listed->size_line : listed->pos_line;
    if (given > 0) {
        size_t index = static_cast<size_t>(given - 1);
        std::string body = body_of(lines_[index]), edited = body;
        KeyLine line = key_line(body, FRACTION_FIELDS);
        FractionStyle style = fraction_style(tokens_of(body, line));
        double old_values[2] = {size ? listed->size_x.value_or(0) : listed->pos_x.value_or(0),
                                size ? listed->size_y.value_or(-1) : listed->pos_y.value_or(0)};
        bool has_second = size ? listed->size_y.has_value() : true;
        double wanted[2] = {values.first, values.second};
        for (size_t i = 0; i < 2; ++i) {
            // The new text is parsed back and compared with the old value, so a value that comes
            // out the same keeps its spelling: "0.50" is not rewritten as "0.5". A window_size
            // with its width alone gets the second value added.
            std::string text = fraction_text(wanted[i], style);
            double written = 0;
            parse_decimal(text, written);   // as the reader will read it
            if (i == 1 && !has_second) {
                put_field(edited, FRACTION_FIELDS, 1, text);
            } else if (std::fabs(written - old_values[i]) > 1e-12) {
                put_field(edited, FRACTION_FIELDS, i, text);
            }
        }
        if (edited != body) replace(step, index, 1, {edited + end_of(lines_[index])});
        return;
    }
    // A new line, written as the file's own lines of the kind are (else of the other kind).
    std::string sample;
    // The first line of the same key with both values, from whichever window, serves as the model;
    // a line of the other key is taken only when there is none.
    for (const char* kind : {key, size ? "window_pos" : "window_size"}) {
        for (const std::string& raw : lines_) {
            std::string body = body_of(raw);
            KeyLine line = key_line(body, FRACTION_FIELDS);
            if (line.ok && line.key == kind && tokens_of(body, line).size() == 2) {
                sample = body;
                break;
            }
        }
        if (!sample.empty()) break;
    }
    std::string indent, written_key = key, equals = "=", comma = ",";
    FractionStyle style;
    KeyLine shape = key_line(sample, FRACTION_FIELDS);
    if (shape.ok) {
        indent = sample.substr(0, shape.key_start);
        // The key's own spelling, such as "Window_Pos", is copied only from a line of the same
        // key; the other key lends just its spacing and decimals.
        if (shape.key == key) written_key = sample.substr(shape.key_start, shape.key_end - shape.key_start);
        equals = sample.substr(shape.key_end, shape.fields[0].token - shape.key_end);
        comma = comma_blanks(sample, shape, FRACTION_FIELDS);
        style = fraction_style(tokens_of(sample, shape));
    }
    std::string text = indent + written_key + equals + fraction_text(values.first, style) + comma +
                       fraction_text(values.second, style);
    // Beside the window's other one of the two, else after its keys before its gauges.
    int other = size ? listed->pos_line : listed->size_line;
    size_t after = static_cast<size_t>(listed->line - 1);
    if (other > 0) {
        after = static_cast<size_t>(other - 1);
    } else {
        size_t end = section_end(after);
        // Stops at the first gauge key and remembers the last line with something on it, so blank
        // and comment lines before the gauges stay below the new line.
        for (size_t i = after + 1; i < end; ++i) {
            std::string body = body_of(lines_[i]);
            KeyLine line = key_line(body, GAUGE_FIELDS);
            if (line.ok && gauge_key(line.key)) break;
            if (!panel_line_content(body).empty()) after = i;
        }
    }
    insert_line(step, after, text);
}

// Position and size go into one step, so one undo takes both back.
bool PanelEdit::set_window(int number, std::optional<std::pair<double, double>> position,
                           std::optional<std::pair<double, double>> size, std::string* error) {
    const PanelWindowConfig* listed = window(number);
    if (listed == nullptr) return fail(error, name_ + ": no window " + std::to_string(number) + " in the panel");
    // Copied because the reread between the two edits ends the life of `listed`, and the messages
    // still need it.
    std::string section = listed->section;
    auto kept = [](double value) { return rounded_fraction(value, FRACTION_DECIMALS); };
    if (position && !(std::fabs(position->first) <= FRACTION_MOST && std::fabs(position->second) <= FRACTION_MOST))
        return fail(error, name_ + ": [" + section + "] window_pos is X,Y from -4 to 4 (fractions of the screen)");
    // Sizes are tested as rounded to four decimals: 0.00004 would be written as 0 and is refused.
    // The conditions are phrased so that a NaN fails them.
    if (size && !(kept(size->first) > 0 && kept(size->second) > 0 && size->first <= FRACTION_MOST &&
                  size->second <= FRACTION_MOST))
        return fail(error, name_ + ": [" + section + "] window_size is W,H above 0, at most 4 (fractions of the screen)");
    Step step;
    bool read = true;
    if (position) {
        set_fraction_line(step, number, false, *position);
        // A new window_pos line moves the lines below it, so the line numbers must be read again
        // before the size is placed. If that fails, the size is skipped and commit's check takes
        // the position back.
        read = reread(nullptr) && window(number) != nullptr;
    }
    if (size && read) set_fraction_line(step, number, true, *size);
    // As written: to FRACTION_DECIMALS decimals at least.
    auto near = [](std::optional<double> now, double wanted) { return now && std::fabs(*now - wanted) <= 0.5e-4 + 1e-12; };
    // A value may differ from the one asked for by half of the fourth decimal: 0.33333 is written
    // as 0.3333 and passes.
    return commit(
        std::move(step),
        [&] {
            const PanelWindowConfig* now = read ? window(number) : nullptr;
            return now != nullptr && (!position || (near(now->pos_x, position->first) && near(now->pos_y, position->second))) &&
                   (!size || (near(now->size_x, size->first) && near(now->size_y, size->second)));
        },
        "[" + section + "]'s " + (position && size ? "window_pos and window_size" : position ? "window_pos" : "window_size"),
        error);
}

bool PanelEdit::move_window(int number, double x, double y, std::string* error) {
    return set_window(number, std::make_pair(x, y), std::nullopt, error);
}

bool PanelEdit::size_window(int number, double width, double height, std::string* error) {
    return set_window(number, std::nullopt, std::make_pair(width, height), error);
}

bool PanelEdit::undo() {
    if (!can_undo()) return false;
    // The step stays in `steps_` past `done_`, where redo finds it.
    revert(steps_[--done_]);
    reread(nullptr);
    return true;
}

bool PanelEdit::redo() {
    if (!can_redo()) return false;
    // Forward order, the opposite of revert, as the indices were recorded that way.
    for (const Change& change : steps_[done_++]) apply(change, true);
    reread(nullptr);
    return true;
}

std::string PanelEdit::target_file() const { return real_file(found_); }

// Beside the file a link leads to, not beside the link, unless the link cannot be followed.
std::string PanelEdit::backup_file() const {
    std::string target = target_file();
    return (target.empty() ? found_ : target) + ".bak";
}

bool PanelEdit::changed_on_disk() const {
    std::string now, target = target_file();
    if (target.empty()) return true;
    // A file that is gone or cannot be read counts as changed.
    return !read_checked_file(name_, target, "the panel configuration", INPUT_FILE_BOUND, now, nullptr) || now != disk_;
}

// Checks come first, then the backup, then the file itself, so a failure at an early stage leaves
// the panel as it was.
PanelSaveResult PanelEdit::save(std::string* error, bool overwrite_changes) {
    auto failed = [&](const std::string& why) {
        fail(error, name_ + ": " + why);
        return PanelSaveResult::failed;
    };
    // A link is followed: the file it names is written, the link kept.
    std::string target = target_file();
    if (target.empty()) return failed("its links cannot be followed (a loop, or too long a path): not written");
    std::string now;
    bool there = read_checked_file(name_, target, "the panel configuration", INPUT_FILE_BOUND, now, nullptr);
    bool theirs = !there || now != disk_;
    if (theirs && !overwrite_changes) {
        fail(error, name_ + ": " + (there ? "changed" : "removed") + " on disk since it was read: not overwritten");
        // Nothing has been written yet; the caller can call again with overwrite_changes to go
        // ahead.
        return PanelSaveResult::changed_on_disk;
    }
    std::string content = bytes();
    if (there && now == content) {
        // Reached with other bytes in `disk_` when the file was changed elsewhere to just this
        // text; recording it ends the mismatch without a write or a backup.
        disk_ = content;
        return PanelSaveResult::unchanged;
    }
    s32 kind = platform_path_kind(target.c_str());
    // Tested here because a rename can replace a read-only file on some systems.
    if (kind == PLATFORM_PATH_READ_ONLY) return failed("the file is read-only: not written");
    if (kind == PLATFORM_PATH_OTHER) return failed("not a regular file: not written");
    // What the save replaces is kept, once a session and whenever it is someone else's.
    if (there && (!backup_kept_ || theirs)) {
        // Must succeed before the target is touched. Later saves leave the .bak alone, so it keeps
        // the bytes from before the session's first one, until a change made elsewhere is
        // overwritten and kept in its place.
        if (!write_replacing(target + ".bak", now, target))
            return failed("cannot write " + fs::path(target).filename().string() +
                          ".bak (is the disk full?): nothing written, the file is as it was");
        backup_kept_ = true;
    }
    if (!write_replacing(target, content, target))
        return failed("cannot write it (is the disk full?): the file is as it was");
    // Set only after the write succeeded, so that after a failed save the next one still compares
    // with what is on disk.
    disk_ = content;
    return PanelSaveResult::saved;
}
