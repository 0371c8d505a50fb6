#include "panel_config.h"
#include "screen_shape.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "host/core/core.h"

namespace fs = std::filesystem;

namespace {

constexpr long long COORDINATE_LIMIT = 1000000;
constexpr int MAX_WINDOW_NUMBER = 999999;
// A placeholder's size when its line gives none (window units).
constexpr int PLACEHOLDER_SIDE = 64;

bool parse_coordinate(const std::string& text, int& value) {
    long long parsed;
    if (!parse_whole(text, parsed) || parsed < -COORDINATE_LIMIT || parsed > COORDINATE_LIMIT) return false;
    value = static_cast<int>(parsed);
    return true;
}

// text[from, to) without the blanks trim takes off, copied once.
std::string trimmed(const std::string& text, size_t from, size_t to) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (from < to && blank(text[from])) ++from;
    while (to > from && blank(text[to - 1])) --to;
    return text.substr(from, to - from);
}

// prefix and number, at least two digits ("Window03", "w03g"), made
// without a formatted print: one for every window and gauge.
std::string numbered(const char* prefix, int number) {
    std::string digits = std::to_string(number);
    return prefix + (number >= 0 && number < 10 ? "0" + digits : digits);
}

std::vector<std::string> split_commas(const std::string& text, size_t at_most) {
    std::vector<std::string> fields;
    fields.reserve(std::min<size_t>(at_most, 8));
    size_t start = 0;
    while (fields.size() + 1 < at_most) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) break;
        fields.push_back(trimmed(text, start, comma));
        start = comma + 1;
    }
    fields.push_back(trimmed(text, start, text.size()));
    return fields;
}

// Window numbers (0 to MAX_WINDOW_NUMBER) to an index, in a table as long
// as the highest number given: a file of many windows finds them without
// hashing and keeps no node for each.
class NumberIndex {
public:
    // The index kept for number, else -1.
    int find(int number) const { return static_cast<size_t>(number) < index_.size() ? index_[number] : -1; }
    // False, keeping the first, when number has one.
    bool add(int number, int index) {
        if (static_cast<size_t>(number) >= index_.size()) index_.resize(static_cast<size_t>(number) + 1, -1);
        if (index_[number] >= 0) return false;
        index_[number] = index;
        return true;
    }

private:
    std::vector<int> index_;
};

// Comma-separated values, a trailing empty one ("0,0,", as real files
// carry) left out; more than at_most is an error the caller sees as a count.
std::vector<std::string> values_of(const std::string& text, size_t at_most) {
    // One field more than allowed is asked for so that a surplus shows: with at_most 2, "1,2,3"
    // gives three values, while "0,0," splits into "0", "0" and "" and shrinks to two. Empty text
    // keeps its single empty value, so values[0] exists.
    std::vector<std::string> values = split_commas(text, at_most + 1);
    if (values.size() > 1 && values.back().empty()) values.pop_back();
    return values;
}

// "X[,Y]" as numbers within -limit .. limit.
bool parse_fractions(const std::string& text, double& first, std::optional<double>& second, double limit) {
    std::vector<std::string> values = values_of(text, 2);
    double y = 0.0;
    bool good = values.size() <= 2 && parse_decimal(values[0], first) && std::fabs(first) <= limit;
    if (good && values.size() == 2) good = parse_decimal(values[1], y) && std::fabs(y) <= limit;
    second = values.size() == 2 ? std::optional<double>(y) : std::nullopt;
    return good;
}

// The window ids the simulator gives its ident names.
std::optional<s32> ident_number(const std::string& name) {
    static const std::unordered_map<std::string, s32> names = [] {
        std::unordered_map<std::string, s32> table = {
            {"main_panel", 0},          {"throttle_panel", 10},      {"radio_stack_panel", 50},
            {"compass_panel", 75},      {"mini_controls_panel", 100}, {"annunciator_panel", 125},
            {"annunciator2_panel", 150}, {"ifr_main_panel", 175},    {"collective_panel", 200},
            {"gps_panel", 225},         {"overhead_panel", 250},     {"parking_brake_panel", 251},
            {"flaps_trim_panel", 252},  {"fuel_panel", 253},         {"electrical_panel", 254},
            {"trim_panel", 255},        {"landing_gear_panel", 256}};
        for (int n = 1; n <= 9; ++n) table.emplace("main_panel_alt" + std::to_string(n), n);
        for (int n = 1; n <= 10; ++n) table.emplace("misc_popup_" + std::to_string(n), 259 + n);
        return table;
    }();
    std::string key = lower_case(name);
    if (key.rfind("ident_", 0) == 0) key.erase(0, 6);
    auto found = names.find(key);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

// The number after a word ("window03" after "window"); -1 when the rest is
// not all digits. digits receives them as written.
int number_after(const std::string& text, size_t word_length, std::string* digits = nullptr) {
    // At least one digit and at most six, leading zeros included, so the atoi below cannot
    // overflow.
    if (text.size() <= word_length || text.size() > word_length + 6) return -1;
    std::string rest = text.substr(word_length);
    if (!std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); })) return -1;
    if (digits != nullptr) *digits = rest;
    return std::atoi(rest.c_str());
}

bool parse_gauge_line(const std::string& value, PanelGaugeLine& gauge, std::string& why) {
    std::vector<std::string> fields = split_commas(value, 6);
    size_t bang = fields[0].find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == fields[0].size())
        return why = "expected MODULE!GAUGE, X, Y[, W[, H]][, PARAMETER], got " + excerpt(value), false;
    gauge.module = trimmed(fields[0], 0, bang);
    gauge.gauge = trimmed(fields[0], bang + 1, fields[0].size());
    if (fields.size() < 3) return why = "a gauge needs X and Y: " + excerpt(value), false;
    if (!parse_coordinate(fields[1], gauge.x) || !parse_coordinate(fields[2], gauge.y))
        return why = "bad gauge position in " + excerpt(value), false;
    for (size_t i = 3; i < 5 && i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        int size;
        if (!parse_coordinate(fields[i], size) || size <= 0) return why = "bad gauge size " + excerpt(fields[i]), false;
        (i == 3 ? gauge.width : gauge.height) = size;
    }
    if (fields.size() == 6) gauge.parameter = fields[5];
    gauge.outside = escaping_name_problem(gauge.module);
    return true;
}

// The keys of a window this host reads; each may be given once.
enum WindowKey { KEY_FILE, KEY_SIZE_MM, KEY_RATIO, KEY_POSITION, KEY_POS, KEY_SIZE, KEY_VISIBLE, KEY_IDENT,
                 KEY_COLOUR, KEY_NO_LUMINOUS, KEY_SIZEABLE, KEY_NOMENU, KEY_ZORDER, KEY_COUNT };

// Maps a lowered key to its slot in ParsedWindow::seen. The numbered gaugeNN and file_WIDTH keys
// are not in the table; window_key() recognises them by prefix first. A new key needs an entry
// here, an enum value before KEY_COUNT and a case in window_key().
const std::unordered_map<std::string, WindowKey>& window_keys() {
    static const std::unordered_map<std::string, WindowKey> keys = {
        {"file", KEY_FILE},           {"size_mm", KEY_SIZE_MM},   {"window_size_ratio", KEY_RATIO},
        {"position", KEY_POSITION},   {"window_pos", KEY_POS},    {"window_size", KEY_SIZE},
        {"visible", KEY_VISIBLE},     {"ident", KEY_IDENT},       {"background_color", KEY_COLOUR},
        {"no_luminous", KEY_NO_LUMINOUS}, {"sizeable", KEY_SIZEABLE}, {"nomenu", KEY_NOMENU},
        {"zorder", KEY_ZORDER}};
    return keys;
}

// What the reader keeps of a window beside the window itself.
struct ParsedWindow {
    int seen[KEY_COUNT] = {};               // the line each key was given on
    int ident_line = 0;
    std::string unknown_ident;              // an ident name the simulator lacks, warned of once listed
};

// Given something to take its size from (a bitmap, size_mm or window_size).
bool sized(const PanelWindowConfig& window) {
    return !window.file.empty() || window.size_mm_width || window.size_x || !window.screen_files.empty();
}

class Parser {
public:
    Parser(const std::string& name, PanelConfig& config) : name_(name), config_(config) {}

    bool run(const std::string& text) {
        // Room for a window in every section, and in each for its gauge
        // lines, counted ahead: the windows are read where the panel keeps
        // them (a panel whose sections come in the order listed takes them
        // without a copy), and a window's gauges are not moved as they come.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            size_t at = start;
            while (at < end && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r')) ++at;
            if (at < end && text[at] == '[')
                gauge_lines_.push_back(0);
            else if (!gauge_lines_.empty() && end - at > 5 && (text[at] | 0x20) == 'g' && (text[at + 1] | 0x20) == 'a' &&
                     (text[at + 2] | 0x20) == 'u' && (text[at + 3] | 0x20) == 'g' && (text[at + 4] | 0x20) == 'e')
                ++gauge_lines_.back();
            start = end + 1;
        }
        windows_.reserve(gauge_lines_.size());
        parsed_.reserve(gauge_lines_.size());
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++number_;
            raw_.assign(text, start, end - start);
            line(raw_);
            start = end + 1;
        }
        return finish();
    }

    std::string error;

private:
    void note(int at, const std::string& what) { config_.notes.push_back(name_ + ":" + std::to_string(at) + ": " + what); }
    void warn(int at, const std::string& what) {
        config_.warnings.push_back(name_ + ":" + std::to_string(at) + ": warning: " + what);
    }
    // A line the reader cannot take: the simulator's reader passes over it,
    // and so does this one. False: nothing taken from it.
    bool skip(const std::string& why) {
        warn(number_, why);
        return false;
    }
    // A key whose value cannot be read: the window opens without it.
    bool ignore(const std::string& why) { return skip(why + ": the key is ignored"); }
    // The keys of a section that cannot be read go nowhere until the next one.
    bool skip_section(const std::string& why) {
        window_ = nullptr;
        kind_ = Section::other;
        return skip(why + ": its keys up to the next section are ignored");
    }

    // The line's content, key and value go to buffers kept from line to
    // line: most lines then allocate nothing.
    bool line(const std::string& raw) {
        // A comment runs from "//" or ";" to the end of the line (panel_line_content).
        size_t end = std::min(raw.find("//"), raw.find(';'));
        std::string& text = text_;
        text = trimmed(raw, 0, end == std::string::npos ? raw.size() : end);
        if (text.empty()) return true;
        if (text[0] == '[') return section(text);
        if (text[0] == '#') return skip("a line starting with # is no comment here, skipped: " + excerpt(text));
        size_t equals = text.find('=');
        if (equals == std::string::npos) return skip("a line that is not KEY=VALUE, skipped: " + excerpt(text));
        std::string &key = key_, &value = value_;
        key = trimmed(text, 0, equals);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        value = trimmed(text, equals + 1, text.size());
        switch (kind_) {
            case Section::titles: return title(key, value);
            case Section::lighting: return lighting(key, value);
            case Section::window: return window_ != nullptr ? window_key(key, value) : true;
            case Section::other: return true;
        }
        return true;
    }

    bool section(const std::string& text) {
        ++sections_read_;
        if (text.back() != ']') return skip_section("a section name without its closing ], skipped: " + excerpt(text));
        std::string written = trim(text.substr(1, text.size() - 2)), name = lower_case(written);
        note_section(written, name);
        window_ = nullptr;
        if (name == "window titles") {
            kind_ = Section::titles;
        } else if (name == "lighting") {
            kind_ = Section::lighting;
        } else if (name.rfind("window", 0) == 0) {
            int number = number_after(name, 6);
            if (number < 0 || number > MAX_WINDOW_NUMBER) return skip_section("a window section is [WindowNN], got " + excerpt(text));
            if (!section_index_.add(number, static_cast<int>(windows_.size())))
                return skip_section(excerpt(text) + " appears twice (first at line " +
                                    std::to_string(windows_[section_index_.find(number)].line) + ")");
            windows_.emplace_back();
            parsed_.emplace_back();
            window_ = &windows_.back();
            extra_ = &parsed_.back();
            // A set grown by a window of many gauges is not swept for every small one after it.
            if (gauge_keys_.bucket_count() > 64) gauge_keys_ = {};
            else gauge_keys_.clear();
            gauge_keys_hashed_ = false;
            highest_gauge_ = -1;
            if (sections_read_ <= gauge_lines_.size()) window_->gauges.reserve(gauge_lines_[sections_read_ - 1]);
            window_->number = number;
            window_->line = number_;
            window_->section = numbered("Window", number);
            kind_ = Section::window;
        } else {
            kind_ = Section::other;
            if (other_sections_.insert(name).second) note(number_, excerpt(text) + " is not used by this host");
        }
        return true;
    }

    // Each section's name as first written. A window section of a number
    // not seen yet is a name not seen yet: its name is hashed only once
    // some other section's is looked up, so a file of many windows keeps
    // no set of their names.
    void note_section(const std::string& written, const std::string& name) {
        if (name.rfind("window", 0) == 0 && name != "window titles") {
            int number = number_after(name, 6);
            if (number >= 0 && number <= MAX_WINDOW_NUMBER && section_index_.find(number) < 0) {
                unhashed_sections_.push_back(sections_.size());
                sections_.push_back(written);
                return;
            }
        }
        for (size_t index : unhashed_sections_) sections_seen_.insert(lower_case(sections_[index]));
        unhashed_sections_.clear();
        if (sections_seen_.insert(name).second) sections_.push_back(written);
    }

    bool title(const std::string& key, const std::string& value) {
        int number = key.rfind("window", 0) == 0 ? number_after(key, 6) : -1;
        if (number < 0 || number > MAX_WINDOW_NUMBER) {
            note(number_, "[Window Titles] key " + excerpt(key) + " is not WindowNN: ignored");
            return true;
        }
        if (!title_index_.add(number, static_cast<int>(titles_.size())))
            return ignore(key + " appears twice in [Window Titles] (first at line " +
                          std::to_string(titles_[title_index_.find(number)].line) + ")");
        titles_.push_back({number, value, number_});
        return true;
    }

    bool lighting(const std::string& key, const std::string& value) {
        if (key != "darkness") return true;
        double darkness;
        if (!parse_decimal(value, darkness) || !(darkness >= 0.0 && darkness <= 1.0))
            return ignore("darkness is a number from 0 to 1, got " + excerpt(value));
        config_.darkness = darkness;
        return true;
    }

    bool flag(const std::string& key, const std::string& value, bool& target) {
        if (value != "0" && value != "1") return ignore(key + " is 0 or 1, got " + excerpt(value));
        target = value == "1";
        return true;
    }

    // False when the window has a gauge of this key. Keys that come in
    // rising order of their numbers are new without a look-up (equal keys
    // have equal numbers); the set of the window's keys is made only once
    // one comes out of order.
    bool new_gauge_key(const PanelWindowConfig& window, const std::string& key, int number) {
        if (!gauge_keys_hashed_ && number > highest_gauge_) {
            highest_gauge_ = number;
            return true;
        }
        if (!gauge_keys_hashed_) {
            for (const PanelGaugeLine& gauge : window.gauges) gauge_keys_.insert(gauge.key);
            gauge_keys_hashed_ = true;
        }
        return gauge_keys_.insert(key).second;
    }

    bool window_key(const std::string& key, const std::string& value) {
        PanelWindowConfig& window = *window_;
        if (key.rfind("gauge", 0) == 0) {
            std::string digits;
            if (int number = number_after(key, 5, &digits); number >= 0) {
                PanelGaugeLine gauge;
                gauge.key = "gauge" + digits;
                gauge.line = number_;
                std::string why;
                if (!parse_gauge_line(value, gauge, why)) return skip(gauge.key + ": " + why + ": the gauge is left out");
                if (!new_gauge_key(window, gauge.key, number))
                    return skip(gauge.key + " appears twice in [" + window.section + "]: this one is left out");
                if (!gauge.outside.empty())
                    warn(number_, gauge.key + ": module " + excerpt(gauge.module) + " is " + gauge.outside +
                                      ", outside the modules folder: nothing is loaded from there, a placeholder stands in its place");
                window.gauges.push_back(std::move(gauge));
                return true;
            }
        }
        if (key.rfind("file_", 0) == 0) {
            std::string digits;
            int width = number_after(key, 5, &digits);
            if (width > 0) {
                if (value.empty()) return ignore(key + " names a background bitmap, got nothing");
                for (const PanelScreenFile& given : window.screen_files)
                    if (given.min_width == width)
                        return ignore(key + " is given twice in [" + window.section + "] (first at line " + std::to_string(given.line) + ")");
                window.screen_files.push_back({width, value, number_});
                return true;
            }
        }
        auto known = window_keys().find(key);
        if (known == window_keys().end()) {
            window.ignored.emplace_back(key, number_);
            auto [at, added] = ignored_keys_.emplace(key, std::make_pair(number_, 1));
            if (added)
                ignored_order_.push_back(key);
            else
                ++at->second.second;
            return true;
        }
        int& seen = extra_->seen[known->second];
        if (seen != 0) return ignore(key + " is given twice in [" + window.section + "] (first at line " + std::to_string(seen) + ")");
        // A value that cannot be read counts as not given: a later line may give it.
        if (window_value(known->second, key, value)) seen = number_;
        return true;
    }

    // True when the value is taken.
    bool window_value(WindowKey kind, const std::string& key, const std::string& value) {
        PanelWindowConfig& window = *window_;
        switch (kind) {
            case KEY_FILE:
                if (value.empty()) return ignore("file names the window's background bitmap, got nothing");
                window.file = value;
                window.file_line = number_;
                return true;
            case KEY_SIZE_MM: {
                std::vector<std::string> values = values_of(value, 2);
                int w = 0, h = 0;
                if (values.size() > 2 || !parse_coordinate(values[0], w) || w <= 0 ||
                    (values.size() == 2 && (!parse_coordinate(values[1], h) || h <= 0)))
                    return ignore("size_mm is W[,H], whole numbers from 1 to " + std::to_string(COORDINATE_LIMIT) + ", got " + excerpt(value));
                window.size_mm_width = w;
                if (values.size() == 2) window.size_mm_height = h;
                return true;
            }
            case KEY_RATIO: {
                double ratio;
                if (!parse_decimal(value, ratio) || !(ratio > 0.0 && ratio <= 16.0))
                    return ignore("window_size_ratio is a number above 0, at most 16, got " + excerpt(value));
                window.size_ratio = ratio;
                return true;
            }
            case KEY_POSITION: {
                long long position;
                if (!parse_whole(value, position) || position < 0 || position > 8)
                    return ignore("position is 0 to 8 (0 top left .. 8 bottom right), got " + excerpt(value));
                window.position = static_cast<int>(position);
                return true;
            }
            case KEY_POS: {
                double x;
                std::optional<double> y;
                if (!parse_fractions(value, x, y, 4.0) || !y)
                    return ignore("window_pos is X,Y as fractions of the screen, got " + excerpt(value));
                window.pos_x = x;
                window.pos_y = y;
                return true;
            }
            case KEY_SIZE: {
                // One value is the width; the height keeps the window's shape.
                double w;
                std::optional<double> h;
                if (!parse_fractions(value, w, h, 4.0) || !(w > 0.0 && h.value_or(1.0) > 0.0))
                    return ignore("window_size is W[,H] as fractions of the screen, above 0, got " + excerpt(value));
                window.size_x = w;
                window.size_y = h;
                return true;
            }
            case KEY_VISIBLE: return flag(key, value, window.visible);
            case KEY_IDENT: {
                long long ident;
                extra_->ident_line = number_;
                if (std::optional<s32> named = ident_number(value)) {
                    window.ident = *named;
                    window.has_ident = true;
                } else if (parse_whole(value, ident) && ident >= -0x7FFFFFFFll - 1 && ident <= 0x7FFFFFFFll) {
                    window.ident = static_cast<s32>(ident);
                    window.has_ident = true;
                } else if (!value.empty() && std::all_of(value.begin(), value.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '_';
                           })) {
                    // Warned of only when the panel lists the window.
                    extra_->ident_line = 0;
                    extra_->unknown_ident = value;
                } else {
                    extra_->ident_line = 0;
                    return ignore("ident is a window id or an ident name (MAIN_PANEL, GPS_PANEL, ...), got " + excerpt(value));
                }
                return true;
            }
            case KEY_COLOUR: {
                std::vector<std::string> values = values_of(value, 3);
                long long channel[3];
                bool good = values.size() == 3;
                for (size_t i = 0; good && i < 3; ++i)
                    good = parse_whole(values[i], channel[i]) && channel[i] >= 0 && channel[i] <= 255;
                if (!good) return ignore("background_color is R,G,B, each 0 to 255, got " + excerpt(value));
                window.background_color = static_cast<std::uint32_t>(channel[0] << 16 | channel[1] << 8 | channel[2]);
                return true;
            }
            case KEY_NO_LUMINOUS: return flag(key, value, window.no_luminous);
            case KEY_SIZEABLE: return flag(key, value, window.sizeable);
            case KEY_NOMENU: return flag(key, value, window.nomenu);
            case KEY_ZORDER: {
                long long zorder;
                if (!parse_whole(value, zorder) || zorder < -1000000 || zorder > 1000000)
                    return ignore("zorder is a whole number, got " + excerpt(value));
                window.zorder = static_cast<int>(zorder);
                return true;
            }
            case KEY_COUNT: break;
        }
        return true;
    }

    // The windows [Window Titles] lists, Window00 on until the first gap.
    bool finish() {
        std::vector<bool> taken(windows_.size(), false);
        std::vector<size_t> listed;   // into windows_
        int count = 0;
        for (; title_index_.find(count) >= 0; ++count) {
            Title& title = titles_[title_index_.find(count)];
            int found = section_index_.find(count);
            if (found < 0) {
                char section[24];
                std::snprintf(section, sizeof section, "Window%02d", count);
                warn(title.line, std::string(section) + " is listed but has no [" + section + "]: not loaded");
                continue;
            }
            taken[found] = true;
            PanelWindowConfig& window = windows_[found];
            window.title = std::move(title.title);
            if (!sized(window)) {
                warn(window.line, "[" + window.section + "] has no size (no file=, size_mm= or window_size=): not shown");
                continue;
            }
            listed.push_back(static_cast<size_t>(found));
        }
        for (const Title& title : titles_)
            if (title.number >= count)
                warn(title.line, "Window" + std::to_string(title.number) + " comes after a gap in [Window Titles]: not loaded");
        for (size_t i = 0; i < windows_.size(); ++i)
            if (!taken[i]) note(windows_[i].line, "[" + windows_[i].section + "] is not listed in [Window Titles]: not loaded");

        for (size_t i : listed)
            if (!parsed_[i].unknown_ident.empty())
                warn(parsed_[i].seen[KEY_IDENT], "ident " + excerpt(parsed_[i].unknown_ident) +
                                                     " is no ident name the simulator knows: the window answers to no toggle gauge");

        // The main panel is the window whose ident is 0 (MAIN_PANEL), else
        // Window00 when it has no ident; there is one: a second one keeps no ident.
        size_t main = SIZE_MAX;
        for (size_t i : listed) {
            if (!windows_[i].has_ident || windows_[i].ident != 0) continue;
            if (main != SIZE_MAX) {
                warn(parsed_[i].ident_line, "[" + windows_[i].section + "] is a second main panel (ident 0, as [" +
                                                windows_[main].section + "] at line " + std::to_string(parsed_[main].ident_line) +
                                                "): a panel has one, so this window answers to no toggle gauge");
                windows_[i].has_ident = false;
                parsed_[i].ident_line = 0;
                continue;
            }
            main = i;
        }
        std::unordered_map<s32, size_t> first_with;   // ident -> index into listed
        bool in_order = listed.size() == windows_.size();
        for (size_t k = 0; k < listed.size(); ++k) {
            size_t i = listed[k];
            in_order = in_order && i == k;
            PanelWindowConfig& window = windows_[i];
            if (!window.has_ident && window.number == 0 && main == SIZE_MAX) window.ident = 0;
            else if (!window.has_ident) window.ident = INT32_MIN + 1 + window.number;   // no id a toggle gauge names
            else if (auto [at, added] = first_with.emplace(window.ident, k); !added)
                note(parsed_[i].ident_line, "[" + window.section + "] has the ident of [" + windows_[listed[at->second]].section +
                                                "] (line " + std::to_string(windows_[listed[at->second]].ident_line) +
                                                "): a toggle of " + std::to_string(window.ident) + " shows and hides both");
            window.ident_line = parsed_[i].ident_line;
            window.pos_line = parsed_[i].seen[KEY_POS];
            window.size_line = parsed_[i].seen[KEY_SIZE];
            config_.window_index.emplace(window.ident, k);
        }
        if (in_order) {
            config_.windows = std::move(windows_);
        } else {
            config_.windows.reserve(listed.size());
            for (size_t i : listed) config_.windows.push_back(std::move(windows_[i]));
        }
        if (config_.windows.empty()) {
            error = name_ + ": " + (sections_.empty() ? std::string("no sections") : "only " + sections_found()) +
                    ": no 2D panel windows";
            return false;
        }
        for (const std::string& key : ignored_order_) {
            auto [line, times] = ignored_keys_.at(key);
            note(line, "key " + excerpt(key) + (times > 1 ? " (" + std::to_string(times) + " times)" : std::string()) +
                           " is not used by this host");
        }
        for (std::vector<std::string>* lines : {&config_.notes, &config_.warnings})
            std::stable_sort(lines->begin(), lines->end(),
                             [&](const std::string& a, const std::string& b) { return line_of(a) < line_of(b); });
        return true;
    }

    // Skips the name and its colon, and atoi stops at the next colon: "a.cfg:12: x" gives 12.
    int line_of(const std::string& note) const { return std::atoi(note.c_str() + name_.size() + 1); }

    // The sections as written, numbered runs shortened: "[VCockpit01]..[VCockpit09], [Views]".
    std::string sections_found() const {
        auto split = [](const std::string& name, std::string& stem, long& number) {
            size_t digits = name.find_last_not_of("0123456789") + 1;
            stem = name.substr(0, digits);
            number = digits < name.size() && name.size() - digits < 9 ? std::atol(name.c_str() + digits) : -1;
        };
        std::string text;
        size_t shown = 0;
        for (size_t i = 0; i < sections_.size() && shown < 8; ++shown) {
            std::string stem, next_stem;
            long number, next;
            split(sections_[i], stem, number);
            size_t j = i;
            while (number >= 0 && j + 1 < sections_.size()) {
                split(sections_[j + 1], next_stem, next);
                if (lower_case(next_stem) != lower_case(stem) || next != number + long(j + 1 - i)) break;
                ++j;
            }
            text += (text.empty() ? "" : ", ") + ("[" + sections_[i] + "]") + (j > i ? "..[" + sections_[j] + "]" : "");
            i = j + 1;
            if (shown + 1 == 8 && i < sections_.size()) text += ", ...";
        }
        return text;
    }

    enum class Section { other, titles, lighting, window };

    const std::string& name_;
    PanelConfig& config_;
    int number_ = 0;
    Section kind_ = Section::other;
    std::vector<PanelWindowConfig> windows_;   // in the order of their sections
    std::vector<ParsedWindow> parsed_;         // beside each
    PanelWindowConfig* window_ = nullptr;      // the section being read, if a window's
    ParsedWindow* extra_ = nullptr;
    std::string raw_, text_, key_, value_;   // the line being read
    std::vector<unsigned> gauge_lines_;      // lines that may be gauges, a section each, in order
    size_t sections_read_ = 0;
    NumberIndex section_index_;              // window number -> index into windows_
    struct Title {
        int number;
        std::string title;
        int line;
    };
    std::vector<Title> titles_;              // as given
    NumberIndex title_index_;                // window number -> index into titles_
    std::unordered_set<std::string> other_sections_;
    std::vector<std::string> sections_;                 // each section's name as first written
    std::unordered_set<std::string> sections_seen_;
    std::vector<size_t> unhashed_sections_;             // in sections_, not yet in sections_seen_
    // The gauge keys of the window being read: its lines come in its one
    // section (a second [WindowNN] is skipped), so one set serves each
    // window in turn.
    std::unordered_set<std::string> gauge_keys_;
    bool gauge_keys_hashed_ = false;   // else the keys are those of the window's gauges, in rising order
    int highest_gauge_ = -1;
    std::unordered_map<std::string, std::pair<int, int>> ignored_keys_;   // first line, times
    std::vector<std::string> ignored_order_;
};

// The windows' backgrounds: each file found through the panel folder's
// listing without regard to case, decoded once however many windows name
// it, and all of them, with the sizes they are drawn at, within one bound.
class Backgrounds {
public:
    // The config is held by reference, and its folder and screen width are used by read(), so both
    // must be final before that.
    explicit Backgrounds(const PanelConfig& config) : config_(config) {}

    // The file the window shows on this screen: the widest file_WIDTH= the
    // screen is wide enough for, else file=.
    static const PanelScreenFile* chosen(const PanelWindowConfig& window, int screen_width, PanelScreenFile& plain) {
        // Given file_1024 and file_1600, a screen 1280 wide takes the first, one of 1920 the
        // second, and one of 800 falls back to file=.
        const PanelScreenFile* best = nullptr;
        for (const PanelScreenFile& given : window.screen_files)
            if (given.min_width <= screen_width && (best == nullptr || given.min_width > best->min_width)) best = &given;
        if (best != nullptr) return best;
        if (window.file.empty()) return nullptr;
        // The result may point at plain, so the caller's object must live as long as the pointer
        // is used.
        plain = {0, window.file, window.file_line};
        return &plain;
    }

    // False past the bound, with *error. A background that cannot be had
    // leaves the window without one and sets unusable to why, with its line.
    bool read(PanelWindowConfig& window, std::string* error, std::string& unusable, int& unusable_line) {
        PanelScreenFile plain;
        const PanelScreenFile* file = chosen(window, config_.screen_width, plain);
        window.background.reset();
        window.background_file.clear();
        unusable.clear();
        current_ = nullptr;
        if (file == nullptr) return true;
        unusable_line = file->line;
        auto fail = [&](const std::string& why) {
            if (error != nullptr) *error = config_.path + ":" + std::to_string(file->line) + ": " + why;
            return false;
        };
        std::string problem = escaping_name_problem(file->file);
        if (!problem.empty()) {
            unusable = "the background " + excerpt(file->file) + " is " + problem + ": it lies in the panel folder";
            return true;
        }
        std::string path, why;
        const void* entry = nullptr;
        if (!folders_.find(config_.folder, file->file, path, &why, &entry)) {
            unusable = "the background " + why;
            return true;
        }
        if (auto failed = failed_.find(entry); failed != failed_.end()) {
            unusable = failed->second;
            return true;
        }
        auto [kept, added] = decoded_.try_emplace(entry);
        if (added) {
            std::string bytes;
            std::optional<Picture> picture;
            if (!read_checked_file(path, path, "it", BACKGROUND_BOUND, bytes, &why))
                unusable = "the background " + why;
            else if (picture = decode_bmp_file(bytes.data(), bytes.size(), &why); !picture)
                unusable = "the background " + path + ": " + why;
            if (!unusable.empty()) {
                decoded_.erase(kept);
                failed_.emplace(entry, unusable);
                return true;
            }
            if (!count(static_cast<long long>(picture->width) * picture->height, [&] { return path; }, fail)) return false;
            kept->second.picture = std::make_shared<const Picture>(std::move(*picture));
        }
        current_ = &kept->second;
        window.background = kept->second.picture;
        window.background_file = path;
        return true;
    }

    // The background of the window read last at its size on the screen,
    // once per file and size.
    bool count_drawn(const PanelWindowConfig& window, std::string* error) {
        if (!window.background || current_ == nullptr) return true;
        Decoded& file = *current_;
        std::pair<int, int> size{window.screen.width, window.screen.height};
        if (file.first_drawn == size || std::find(file.drawn.begin(), file.drawn.end(), size) != file.drawn.end())
            return true;
        if (file.first_drawn.first == 0)
            file.first_drawn = size;
        else
            file.drawn.push_back(size);
        return count(
            static_cast<long long>(window.screen.width) * window.screen.height,
            [&] {
                return window.background_file + " drawn at " + std::to_string(window.screen.width) + "x" +
                       std::to_string(window.screen.height);
            },
            [&](const std::string& why) {
                if (error != nullptr) *error = config_.path + ":" + std::to_string(window.line) + ": [" + window.section + "] " + why;
                return false;
            });
    }

private:
    // what names the picture counted, made only for the message.
    template <class What, class Fail>
    bool count(long long pixels, What&& what, Fail&& fail) {
        pixels_ += pixels;
        if (pixels_ <= PANEL_BACKGROUNDS_MAX_PIXELS) return true;
        return fail("the backgrounds come to more than 64 Mpx (" + std::to_string(PANEL_BACKGROUNDS_MAX_PIXELS) +
                    " pixels) with " + what());
    }

    const PanelConfig& config_;
    CaselessFolders folders_;
    struct Decoded {
        std::shared_ptr<const Picture> picture;
        // The screen sizes counted: most files are drawn at one (0 x 0: none yet).
        std::pair<int, int> first_drawn{0, 0};
        std::vector<std::pair<int, int>> drawn;
    };
    // By the file found (its entry in folders_: one for every name of it).
    std::unordered_map<const void*, Decoded> decoded_;
    Decoded* current_ = nullptr;                                                // the last window's
    std::unordered_map<const void*, std::string> failed_;                       // the file found -> why not
    long long pixels_ = 0;
};

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The result has to fit an int, which is
// why lay_out caps its sizes at 1e6 before calling.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

// The window's coordinate space and its place on the screen; false with
// why it has none.
bool lay_out(const PanelConfig& config, PanelWindowConfig& window, std::string& why) {
    auto fail = [&](const std::string& reason) {
        why = reason;
        return false;
    };
    const double sw = config.screen_width, sh = config.screen_height;
    ScreenRect& screen = window.screen;
    const Picture* background = window.background.get();
    if (window.size_x) {
        screen.width = std::max(1, rounded(std::min(*window.size_x * sw, 1e6)));
        if (window.size_y) {
            screen.height = std::max(1, rounded(std::min(*window.size_y * sh, 1e6)));
        } else {
            // The width alone: the height keeps the window's shape.
            double shape;
            if (window.size_mm_width && window.size_mm_height)
                shape = double(*window.size_mm_height) / *window.size_mm_width;
            else if (background != nullptr)
                shape = double(background->height) / background->width;
            else
                return fail("window_size gives only the width, and neither size_mm=W,H nor a background gives the shape");
            screen.height = std::max(1, rounded(std::min(screen.width * shape, 1e6)));
        }
    }
    if (window.size_mm_width) {
        window.space_width = *window.size_mm_width;
        if (window.size_mm_height)
            window.space_height = *window.size_mm_height;
        else if (background != nullptr)
            window.space_height = std::max(1, rounded(double(window.space_width) * background->height / background->width));
        else if (window.size_x)
            window.space_height = std::max(1, rounded(double(window.space_width) * screen.height / screen.width));
        else
            return fail("has neither a background nor window_size= to take size_mm's height from: give size_mm=W,H");
    } else if (background != nullptr) {
        window.space_width = background->width;
        window.space_height = background->height;
    } else if (window.size_x) {
        window.space_width = screen.width;
        window.space_height = screen.height;
    } else {
        return fail("has no size: give it file= (a background bitmap), size_mm= or window_size=");
    }
    if (!window.size_x) {
        // Pixel sizes are for the reference screen and grow with the screen's width.
        double scale = sw / REFERENCE_SCREEN_WIDTH * window.size_ratio.value_or(1.0);
        double natural_w = background != nullptr ? background->width : window.space_width;
        double natural_h = background != nullptr ? background->height : window.space_height;
        screen.width = std::max(1, rounded(std::min(natural_w * scale, 1e6)));
        screen.height = std::max(1, rounded(std::min(natural_h * scale, 1e6)));
    }
    // Within the bounds of any picture the host makes (its background at this size).
    screen.width = std::min(screen.width, PLACED_SIDE_MAX);
    screen.height = static_cast<int>(std::min<long long>({screen.height, PLACED_SIDE_MAX, PLACED_PICTURE_MAX_PIXELS / screen.width}));
    if (window.pos_x) {
        screen.x = rounded(*window.pos_x * sw);
        screen.y = rounded(*window.pos_y * sh);
    } else {
        int column = window.position % 3, row = window.position / 3;
        screen.x = column == 0 ? 0 : column == 1 ? (config.screen_width - screen.width) / 2 : config.screen_width - screen.width;
        screen.y = row == 0 ? 0 : row == 1 ? (config.screen_height - screen.height) / 2 : config.screen_height - screen.height;
    }
    return true;
}

using Report = std::function<void(int line, const char* kind, const std::string& what)>;

// Each window's background and place on the screen; a window that cannot
// be laid out is left out. Painting order, shown state and the ids the
// panel has follow from the windows kept.
bool lay_out_windows(PanelConfig& config, const Report& report, std::string* error) {
    // The screen is a picture the host makes: within the same bounds.
    config.screen_width = std::clamp(config.screen_width, 1, PLACED_SIDE_MAX);
    config.screen_height = static_cast<int>(
        std::clamp<long long>(config.screen_height, 1, std::min<long long>(PLACED_SIDE_MAX, PLACED_PICTURE_MAX_PIXELS / config.screen_width)));
    Backgrounds backgrounds(config);
    size_t kept = 0;
    for (PanelWindowConfig& window : config.windows) {
        window.placeholders.clear();
        std::string unusable, why;
        int unusable_line = 0;
        if (!backgrounds.read(window, error, unusable, unusable_line)) return false;
        if (!unusable.empty()) report(unusable_line, "warning", unusable + ": [" + window.section + "] is drawn without it");
        if (!lay_out(config, window, why)) {
            report(window.line, "warning", "[" + window.section + "] " + why + ": not shown");
            continue;
        }
        if (!backgrounds.count_drawn(window, error)) return false;
        if (&config.windows[kept] != &window) config.windows[kept] = std::move(window);
        ++kept;
    }
    config.windows.resize(kept);
    if (config.windows.empty()) {
        if (error != nullptr) *error = config.path + ": no 2D panel window can be laid out (the warnings say why)";
        return false;
    }
    config.window_index.clear();
    for (size_t i = 0; i < config.windows.size(); ++i) config.window_index.emplace(config.windows[i].ident, i);
    // Sorted from their zorders alone: a sort that read each window's own
    // record would wait for memory at every comparison of a large panel.
    std::vector<std::pair<int, size_t>> order(config.windows.size());
    for (size_t i = 0; i < config.windows.size(); ++i) order[i] = {config.windows[i].zorder, i};
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    config.paint_order.resize(order.size());
    for (size_t i = 0; i < order.size(); ++i) config.paint_order[i] = order[i].second;
    return true;
}

// The panel's windows: shown at start, the ids they answer to and the
// names the log gives those without one.
void set_up_windows(Panel& panel, const PanelConfig& config) {
    // Windows sharing an ident show and hide together: shown at start when one is.
    std::vector<s32> ids;
    std::vector<std::pair<s32, bool>> shown;
    std::unordered_map<s32, std::string> unnamed;
    ids.reserve(config.windows.size());
    for (const PanelWindowConfig& window : config.windows) {
        ids.push_back(window.ident);
        if (!window.main()) shown.emplace_back(window.ident, window.visible);
        if (!window.main() && !window.has_ident) unnamed.emplace(window.ident, window.section);
    }
    // Handed over in the order of their ids, each once: the panel keeps its
    // windows in that order, and one out of order would be inserted amid them.
    if (!std::is_sorted(shown.begin(), shown.end())) std::sort(shown.begin(), shown.end());
    for (size_t i = 0; i < shown.size(); ++i)
        if (i + 1 == shown.size() || shown[i + 1].first != shown[i].first) panel.set_window_shown(shown[i].first, shown[i].second);
    panel.set_window_ids(std::move(ids));
    panel.set_windows_without_ident(std::move(unnamed));
}

bool place_gauges(Panel& panel, PanelConfig& config, const PlacePanelOptions& options, const Report& report,
                  std::string* error) {
    set_up_windows(panel, config);
    config.gauge_windows.clear();
    size_t lines = 0;
    for (const PanelWindowConfig& window : config.windows) lines += window.gauges.size();
    config.gauge_windows.reserve(lines);
    panel.reserve_gauges(lines);

    std::unordered_set<std::string> missing;
    for (size_t index = 0; index < config.windows.size(); ++index) {
        PanelWindowConfig& window = config.windows[index];
        double kx = double(window.screen.width) / window.space_width;
        double ky = double(window.screen.height) / window.space_height;
        for (const PanelGaugeLine& line : window.gauges) {
            int x = window.screen.x + rounded(line.x * kx), y = window.screen.y + rounded(line.y * ky);
            auto placeholder = [&] {
                int w = line.width.value_or(PLACEHOLDER_SIDE), h = line.height.value_or(line.width.value_or(PLACEHOLDER_SIDE));
                window.placeholders.push_back(
                    {line.module + "!" + line.gauge, {x, y, std::max(1, rounded(w * kx)), std::max(1, rounded(h * ky))}});
            };
            // The reader warned of it: nothing is loaded from outside the modules folder.
            if (!line.outside.empty()) {
                placeholder();
                continue;
            }
            std::string why;
            ModuleFile* module = nullptr;
            if (options.placeholders || options.report_all) {
                module = panel.load_module(line.module, &why);
                if (module == nullptr) {
                    // Another maker's module, not installed here, is drawn as a box; any other fault stops.
                    bool absent = why.rfind("no module file ", 0) == 0;
                    if (!absent && !options.report_all) {
                        if (error != nullptr) *error = config.path + ":" + std::to_string(line.line) + ": " + why;
                        return false;
                    }
                    if (!absent)
                        report(line.line, "error", why);
                    else if (missing.insert(module_key(line.module)).second || options.report_all)
                        report(line.line, "warning", "module " + excerpt(line.module) + " is not in " + panel.modules_folder() +
                                                         ": its gauges are drawn as placeholders");
                    placeholder();
                    continue;
                }
            }
            PlaceRequest request;
            request.id = panel_gauge_id(window, line);
            request.module = line.module;
            request.gauge = line.gauge;
            request.x = x;
            request.y = y;
            request.width = line.width;
            request.height = line.height;
            request.scale_x = kx;
            request.scale_y = ky;
            request.parameter = line.parameter;
            request.window_id = window.ident;
            if (panel.place(request, &why) == nullptr) {
                // A title the module lacks is a placeholder where missing modules are.
                bool untitled = module != nullptr && module->find_gauge(line.gauge) == nullptr;
                if (untitled || options.report_all) {
                    report(line.line, untitled ? "warning" : "error",
                           why + (untitled ? ": a placeholder stands in its place" : std::string()));
                    placeholder();
                    continue;
                }
                if (error != nullptr) *error = config.path + ":" + std::to_string(line.line) + ": " + why;
                return false;
            }
            config.gauge_windows.emplace(request.id, index);
        }
    }
    return true;
}

void print_panel_warnings(const PanelConfig& config, size_t from) {
    size_t shown = std::min(config.warnings.size(), from + PANEL_WARNINGS_PRINTED);
    for (size_t i = from; i < shown; ++i) std::fprintf(stderr, "%s\n", config.warnings[i].c_str());
    if (config.warnings.size() > shown)
        std::fprintf(stderr, "%s: warning: %zu more (panel-host check-panel %s lists them all)\n", config.path.c_str(),
                     config.warnings.size() - shown, config.path.c_str());
}

}  // namespace

bool parse_panel_config(const std::string& text, const std::string& name, PanelConfig& config, std::string* error) {
    int screen_width = config.screen_width, screen_height = config.screen_height;
    std::string folder = config.folder;
    config = PanelConfig{};
    config.path = name;
    config.folder = folder;
    config.screen_width = screen_width;
    config.screen_height = screen_height;
    Parser parser(name, config);
    if (parser.run(text)) {
        // No screen given: the one the panel was made for.
        if (config.screen_width <= 0 || config.screen_height <= 0)
            default_screen(panel_screen_shape(config), config.screen_width, config.screen_height);
        return true;
    }
    config.windows.clear();
    if (error != nullptr) *error = parser.error;
    return false;
}

std::string panel_line_content(const std::string& raw) {
    // A comment runs from "//" or ";" to the end of the line.
    size_t comment = std::min(raw.find("//"), raw.find(';'));
    return trim(comment == std::string::npos ? raw : raw.substr(0, comment));
}

bool find_panel_file(const std::string& path, std::string& named, std::string& found, std::string* error) {
    // Named as the user gave it; found from the folder the host was started in.
    std::error_code code;
    fs::path file = path, at = user_path(path);
    if (fs::is_directory(at, code)) {
        CaselessFolders folder;
        std::string inside;
        if (!folder.find(at.string(), "panel.cfg", inside, nullptr)) {
            if (error != nullptr) *error = path + ": a panel folder holds a panel.cfg; this one has none";
            return false;
        }
        at = inside;
        file = fs::path(path) / at.filename();
    }
    named = file.string();
    found = at.string();
    return true;
}

bool read_panel_config(const std::string& path, PanelConfig& config, std::string* error, bool print_warnings) {
    std::string file, found, text;
    if (!find_panel_file(path, file, found, error)) return false;
    if (!read_input_file(file, "the panel configuration", text, error)) return false;
    config.folder = fs::path(found).parent_path().string();
    bool parsed = parse_panel_config(text, file, config, error);
    if (print_warnings) print_panel_warnings(config, 0);
    return parsed;
}

std::string panel_gauge_id(const PanelWindowConfig& window, const PanelGaugeLine& gauge) {
    return numbered("w", window.number) + "g" + gauge.key.substr(std::min<size_t>(5, gauge.key.size()));
}

// Gives the first window with this ident, or null when there is none. The pointer leads into
// config.windows and is good until that vector changes.
const PanelWindowConfig* window_of(const PanelConfig& config, s32 window_id) {
    auto found = config.window_index.find(window_id);
    return found != config.window_index.end() ? &config.windows[found->second] : nullptr;
}

const PanelWindowConfig* window_of(const PanelConfig& config, const std::string& gauge_id, s32 window_id) {
    // A script may kill w01g00 and place another gauge under that id elsewhere.
    auto placed = config.gauge_windows.find(gauge_id);
    // The recorded window counts just while its ident agrees with window_id. This tells apart
    // windows that share an ident, where a search by ident alone would give the first of them.
    if (placed != config.gauge_windows.end() && config.windows[placed->second].ident == window_id)
        return &config.windows[placed->second];
    return window_of(config, window_id);
}

bool place_panel(Panel& panel, PanelConfig& config, std::string* error, const PlacePanelOptions& options) {
    const size_t first_warning = config.warnings.size();
    auto report = [&](int line, const char* kind, const std::string& what) {
        config.warnings.push_back(config.path + ":" + std::to_string(line) + ": " + kind + ": " + what);
    };
    bool placed = lay_out_windows(config, report, error) && place_gauges(panel, config, options, report, error);
    if (options.print_warnings) print_panel_warnings(config, first_warning);
    return placed;
}
