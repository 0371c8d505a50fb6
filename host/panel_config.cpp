/*
 * Reads a panel configuration from INI-style text and places its gauges on a panel. The parser
 * goes line by line, with the current section deciding what a key means, and stops at the first
 * error with the file name and line number. Titles and clashing window ids are settled after the
 * last line, since they depend on the whole list of windows. Placing then turns each gauge line
 * into a request in panel coordinates and gives windows without a size one that fits their gauges.
 */
#include "panel_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "input_file.h"
#include "panel.h"

namespace {

// Keeps later sums within an int: a window offset plus a gauge offset is at most 2000000 either
// way.
constexpr long long COORDINATE_LIMIT = 1000000;

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
    // The unsigned char parameter matters, since tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool parse_whole(const std::string& text, long long& value, int base = 10) {
    std::string digits = trim(text);
    if (digits.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number. The end pointer must reach the end of the text, which
    // refuses "12px".
    errno = 0;
    value = std::strtoll(digits.c_str(), &end, base);
    return *end == '\0' && errno != ERANGE;
}

bool parse_coordinate(const std::string& text, int& value) {
    long long parsed;
    if (!parse_whole(text, parsed) || parsed < -COORDINATE_LIMIT || parsed > COORDINATE_LIMIT) return false;
    value = static_cast<int>(parsed);
    return true;
}

// The last field takes the rest of the text, commas included: "a, b,c" with at_most 2 gives "a"
// and "b,c". There is at least one field, even for empty text, so callers may read the first
// without a check.
std::vector<std::string> split_commas(const std::string& text, size_t at_most) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < at_most) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) break;
        fields.push_back(trim(text.substr(start, comma - start)));
        start = comma + 1;
    }
    fields.push_back(trim(text.substr(start)));
    return fields;
}

// "W,H" or "X,Y".
bool parse_pair(const std::string& text, int& first, int& second) {
    // Asking for up to three fields lets a surplus value show up as a third part, which the count
    // of two then refuses.
    std::vector<std::string> parts = split_commas(text, 3);
    return parts.size() == 2 && parse_coordinate(parts[0], first) && parse_coordinate(parts[1], second);
}

// The digits after a key's or section's word, kept as written ("00").
std::string digits_after(const std::string& text, size_t word_length) {
    std::string rest = text.substr(std::min(word_length, text.size()));
    bool all_digits = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); });
    return all_digits ? rest : std::string();
}

// Six fields at most, so commas within the parameter survive. "Mod!Fuel, 10, 20, , 64, a,b" leaves
// the width unset, sets the height to 64 and keeps "a,b" as the parameter.
bool parse_gauge_line(const std::string& value, PanelGaugeLine& gauge, std::string& why) {
    std::vector<std::string> fields = split_commas(value, 6);
    size_t bang = fields[0].find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == fields[0].size())
        return why = "expected MODULE!GAUGE, X, Y[, W[, H]][, PARAMETER], got " + value, false;
    gauge.module = trim(fields[0].substr(0, bang));
    gauge.gauge = trim(fields[0].substr(bang + 1));
    if (fields.size() < 3) return why = "a gauge needs X and Y: " + value, false;
    if (!parse_coordinate(fields[1], gauge.x) || !parse_coordinate(fields[2], gauge.y))
        return why = "bad gauge position in " + value, false;
    for (size_t i = 3; i < 5 && i < fields.size(); ++i) {
        // An empty size field leaves that side unset, so a height can be given without a width.
        if (fields[i].empty()) continue;
        int size;
        if (!parse_coordinate(fields[i], size) || size <= 0) return why = "bad gauge size " + fields[i], false;
        (i == 3 ? gauge.width : gauge.height) = size;
    }
    if (fields.size() == 6) gauge.parameter = fields[5];
    return true;
}

}  // namespace

bool parse_panel_config(const std::string& text, const std::string& name, PanelConfig& config, std::string* error) {
    // Whatever the caller had in config is dropped first; after a failure it holds what was read
    // up to the error.
    config = PanelConfig{};
    config.path = name;
    // Collected here and matched at the end, because the titles section may come before the
    // windows it names.
    std::vector<std::pair<std::string, std::string>> titles;   // window digits, title
    std::istringstream lines(text);
    std::string raw, section;
    PanelWindowConfig* window = nullptr;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = name + ":" + std::to_string(number) + ": " + why;
        return false;
    };

    while (std::getline(lines, raw)) {
        ++number;
        std::string line = trim(raw);
        if (line.empty() || line[0] == ';' || line.rfind("//", 0) == 0) continue;
        if (line[0] == '[') {
            if (line.back() != ']') return fail("unterminated section name " + line);
            section = lower(trim(line.substr(1, line.size() - 2)));
            // Leaving the pointer null makes the keys of an unknown section pass without effect.
            window = nullptr;
            if (section.rfind("window", 0) == 0 && section != "window titles") {
                // The digits stay text, so [Window1] and [Window01] are two different windows,
                // while [WINDOW01] repeats [Window01].
                std::string digits = digits_after(section, 6);
                if (digits.empty()) return fail("a window section is [WindowNN], got " + line);
                for (const PanelWindowConfig& seen : config.windows)
                    if (lower(seen.section) == section) return fail("window " + line + " appears twice");
                config.windows.emplace_back();
                // Adding a window may move the vector's elements, so this pointer is only good
                // until the next one is added; each section line sets it anew.
                window = &config.windows.back();
                window->section = "Window" + digits;
            }
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos) return fail("expected KEY=VALUE, got " + line);
        // Keys are compared in lower case, while values keep their case. Gauge lines are exempt
        // from the comment cut below, because " ;" may be part of their parameter.
        std::string key = lower(trim(line.substr(0, equals))), value = trim(line.substr(equals + 1));
        // A value may end in a comment.
        if (size_t comment = value.find(" ;"); comment != std::string::npos && key.rfind("gauge", 0) != 0)
            value = trim(value.substr(0, comment));

        if (section == "window titles") {
            std::string digits = digits_after(key, 6);
            if (key.rfind("window", 0) == 0 && !digits.empty()) titles.emplace_back(digits, value);
            continue;
        }
        if (section == "lighting") {
            if (key == "darkness") {
                char* end = nullptr;
                double darkness = std::strtod(value.c_str(), &end);
                // Written as a negated range so that NaN, which strtod accepts and which fails
                // both comparisons, is refused too.
                if (value.empty() || *end != '\0' || !(darkness >= 0.0 && darkness <= 1.0))
                    return fail("darkness is a number from 0 to 1, got " + value);
                config.darkness = darkness;
            }
            continue;
        }
        if (window == nullptr) continue;
        // A gauge key without digits after the word is not a gauge line; like other unknown keys
        // in a window it is ignored.
        if (key.rfind("gauge", 0) == 0 && !digits_after(key, 5).empty()) {
            PanelGaugeLine gauge;
            gauge.key = "gauge" + digits_after(key, 5);
            gauge.line = number;
            std::string why;
            if (!parse_gauge_line(value, gauge, why)) return fail(why);
            for (const PanelGaugeLine& seen : window->gauges)
                if (seen.key == gauge.key) return fail(gauge.key + " appears twice in [" + window->section + "]");
            window->gauges.push_back(gauge);
        } else if (key == "ident") {
            long long ident;
            // MAIN_PANEL, in any case, stands for id 0. A number must fit a signed 32-bit integer,
            // so the cast below loses nothing.
            if (lower(value) == "main_panel")
                window->ident = 0;
            else if (parse_whole(value, ident) && ident >= -0x7FFFFFFFll - 1 && ident <= 0x7FFFFFFFll)
                window->ident = static_cast<s32>(ident);
            else
                return fail("ident is a window id or MAIN_PANEL, got " + value);
        } else if (key == "visible") {
            if (value != "0" && value != "1") return fail("visible is 0 or 1, got " + value);
            window->visible = value == "1";
        } else if (key == "size") {
            int w, h;
            // Both sides must be positive, so a window given a size has a width other than zero,
            // which place_panel relies on.
            if (!parse_pair(value, w, h) || w <= 0 || h <= 0 || w > PLACED_SIDE_MAX || h > PLACED_SIDE_MAX)
                return fail("size is W,H in pixels, at most " + std::to_string(PLACED_SIDE_MAX) + " a side, got " + value);
            window->width = w;
            window->height = h;
        } else if (key == "position") {
            if (!parse_pair(value, window->x, window->y)) return fail("position is X,Y in pixels, got " + value);
        } else if (key == "background") {
            long long colour;
            // Read in base 16 and capped at six digits' worth: "FF8000" gives 0xFF8000, and the
            // shorter "FF" gives 0x0000FF.
            if (!parse_whole(value, colour, 16) || colour < 0 || colour > 0xFFFFFF)
                return fail("background is RRGGBB in hex, got " + value);
            window->background = static_cast<std::uint32_t>(colour);
        }
    }
    // A title whose digits match no window is dropped, and the last of several for the same window
    // wins.
    for (const auto& [digits, title] : titles)
        for (PanelWindowConfig& candidate : config.windows)
            if (candidate.section == "Window" + digits) candidate.title = title;
    // Each pair is compared once. Windows for which main() holds may share an ident; others may
    // not.
    for (size_t i = 0; i < config.windows.size(); ++i)
        for (size_t j = i + 1; j < config.windows.size(); ++j)
            if (config.windows[i].ident == config.windows[j].ident && !config.windows[i].main()) {
                // The clash belongs to two sections rather than one line, so the message carries 0
                // as its line number.
                number = 0;
                return fail("windows [" + config.windows[i].section + "] and [" + config.windows[j].section +
                            "] have the same ident " + std::to_string(config.windows[i].ident));
            }
    return true;
}

bool read_panel_config(const std::string& path, PanelConfig& config, std::string* error) {
    std::string text;
    if (!read_input_file(path, "the panel configuration", text, error)) return false;
    return parse_panel_config(text, path, config, error);
}

// Builds the id from the digits alone by skipping the six letters of "Window" and the five of
// "gauge": Window00 with gauge03 gives "w00g03". Unique sections, and unique keys within a
// section, keep these ids apart.
std::string panel_gauge_id(const PanelWindowConfig& window, const PanelGaugeLine& gauge) {
    std::string id = "w";
    id.append(window.section, std::min<size_t>(6, window.section.size()));
    id += 'g';
    id.append(gauge.key, std::min<size_t>(5, gauge.key.size()));
    return id;
}

// Sets the shown state of windows other than the main one before placing any gauge. It stops at
// the first gauge that can't be placed, and does not remove those placed before it.
bool place_panel(Panel& panel, PanelConfig& config, std::string* error) {
    for (const PanelWindowConfig& window : config.windows)
        if (!window.main()) panel.set_window_shown(window.ident, window.visible);
    for (PanelWindowConfig& window : config.windows) {
        // Measured from the window's own corner, not the panel's, since they become the window's
        // size.
        int right = 0, bottom = 0;
        for (const PanelGaugeLine& line : window.gauges) {
            PlaceRequest request;
            request.id = panel_gauge_id(window, line);
            request.module = line.module;
            request.gauge = line.gauge;
            request.x = window.x + line.x;
            request.y = window.y + line.y;
            request.width = line.width;
            request.height = line.height;
            request.parameter = line.parameter;
            request.window_id = window.ident;
            std::string why;
            PlacedGauge* gauge = panel.place(request, &why);
            if (gauge == nullptr) {
                if (error != nullptr) *error = config.path + ":" + std::to_string(line.line) + ": " + why;
                return false;
            }
            // Uses the placed gauge's width, not the line's, because the line may have left it
            // out.
            right = std::max(right, line.x + gauge->width);
            bottom = std::max(bottom, line.y + gauge->height);
        }
        // A gauge at x 10 that is 64 wide gives a width of 74. The lower bound of 1 covers a
        // window with no gauges or with gauges wholly left of or above its corner.
        if (!window.width) {
            window.width = std::max(1, right);
            window.height = std::max(1, bottom);
        }
    }
    return true;
}
