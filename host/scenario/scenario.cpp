#include "scenario.h"

#include <sstream>

#include "host/core/aircraft_state.h"
#include "host/core/input_file.h"
#include "host/core/text.h"

bool split_script_line(const std::string& text, std::vector<std::string>& words, std::string* error) {
    words.clear();
    std::string word;
    bool in_word = false, quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '\\') {
                if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                    word += text[++i];
                } else {
                    if (error) *error = "only \\\" and \\\\ may be escaped inside quotes";
                    return false;
                }
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else if (c == '"') {
            quoted = in_word = true;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (quoted) {
        if (error) *error = "unterminated quote";
        return false;
    }
    if (in_word) words.push_back(word);
    return true;
}

ScenarioRunner::ScenarioRunner(Panel& panel, std::FILE* out) : panel_(panel), out_(out) {}

bool ScenarioRunner::run_file(const std::string& path) {
    std::string text, error;
    if (!read_input_file(path, "the script", text, &error)) {
        if (out_ != nullptr) std::fflush(out_);
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return run_text(path, text);
}

bool ScenarioRunner::run_text(const std::string& file_name, const std::string& text) {
    std::istringstream lines(text);
    std::string raw;
    ScriptLine line;
    line.file = file_name;
    while (std::getline(lines, raw)) {
        ++line.number;
        std::string error;
        if (!split_script_line(raw, line.words, &error) || (!line.words.empty() && !run_line(line, &error))) {
            if (out_ != nullptr) std::fflush(out_);
            std::fprintf(stderr, "%s:%d: %s\n", file_name.c_str(), line.number, error.c_str());
            return false;
        }
    }
    return true;
}

PlacedGauge* ScenarioRunner::gauge_named(const std::string& id, std::string* error) {
    PlacedGauge* gauge = panel_.find_gauge(id);
    if (gauge == nullptr) *error = "no gauge named " + excerpt(id) + " is placed";
    return gauge;
}

bool ScenarioRunner::run_line(const ScriptLine& line, std::string* error) {
    const std::vector<std::string>& w = line.words;
    const std::string& command = w[0];
    auto usage = [&](const char* form) {
        *error = std::string("usage: ") + form;
        return false;
    };
    auto coordinate = [&](const std::string& text, int& value) {
        long long parsed;
        if (!parse_int(text, parsed) || parsed < -1000000 || parsed > 1000000) {
            *error = "bad coordinate " + excerpt(text);
            return false;
        }
        value = static_cast<int>(parsed);
        return true;
    };

    if (command == "place") return place(line, error);
    if (command == "set") {
        if (w.size() != 3) return usage("set TOKEN VALUE");
        long long token;
        double value;
        if (!parse_int(w[1], token) || token < 0 || token > 0xFFFFFFFFll) return *error = "bad token " + excerpt(w[1]), false;
        if (!parse_number(w[2], value)) return *error = "bad value " + excerpt(w[2]), false;
        panel_.tokens().set(static_cast<u32>(token), value);
        return true;
    }
    if (command == "cycle") {
        long long count = 1;
        if (w.size() > 2 || (w.size() == 2 && (!parse_int(w[1], count) || count < 0 || count > 100000000)))
            return usage("cycle [N]");
        panel_.cycle(static_cast<int>(count));
        return true;
    }
    if (command == "click" || command == "drag") {
        if (w.size() != 4) return usage(command == "click" ? "click ID X Y" : "drag ID X Y");
        int x, y;
        PlacedGauge* gauge = gauge_named(w[1], error);
        if (gauge == nullptr || !coordinate(w[2], x) || !coordinate(w[3], y)) return false;
        if (command == "click") {
            pressed_id_ = w[1];
            key_at_press_ = key_switch_position(panel_.tokens());
        }
        panel_.pointer_event(*gauge, x, y, command == "click" ? MOUSE_LEFT_PRESS : MOUSE_LEFT_DRAG);
        return true;
    }
    if (command == "release") {
        // The left button comes up: a key the press turned to START springs back.
        if (w.size() != 2) return usage("release ID");
        if (gauge_named(w[1], error) == nullptr) return false;
        if (pressed_id_ != w[1]) return *error = "the left button is not down on " + excerpt(w[1]) + " (click it first)", false;
        pressed_id_.clear();
        if (key_springs_back(key_at_press_, key_switch_position(panel_.tokens())))
            panel_.trigger_key_event(KEY_EVENT_STARTER_RELEASED, 0);
        return true;
    }
    if (command == "kill") {
        if (w.size() != 2) return usage("kill ID");
        return panel_.kill(w[1], error);
    }
    if (command == "unload") {
        if (w.size() != 2) return usage("unload MODULE");
        return panel_.unload_module(w[1], error);
    }
    if (command == "show") {
        if (w.size() != 2) return usage("show ID");
        PlacedGauge* gauge = gauge_named(w[1], error);
        if (gauge == nullptr) return false;
        for (const std::string& text : panel_.show(*gauge)) {
            if (out_ != nullptr)
                std::fprintf(out_, "%s\n", text.c_str());
            else
                panel_.log().add(text);
        }
        if (out_ != nullptr) std::fflush(out_);
        return true;
    }
    if (command == "echo") {
        // A line of its own in the output, for scripts that tell a story.
        std::string text;
        for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
        if (out_ != nullptr) {
            std::fprintf(out_, "%s\n", text.c_str());
            std::fflush(out_);
        } else {
            panel_.log().add(text);
        }
        return true;
    }
    if (command == "trace") {
        // Logs every service call the gauges make from here on, or no more.
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return usage("trace on | trace off");
        panel_.set_call_trace(w[1] == "on");
        return true;
    }
    if (command == "fault") {
        if (w.size() != 2) return usage("fault NAME | fault none");
        if (!fault_) return *error = "this host has no platform stand-ins to fail", false;
        if (!fault_(w[1])) return *error = "unknown fault " + excerpt(w[1]), false;
        return true;
    }
    if (auto found = extra_.find(command); found != extra_.end()) return found->second(line, error);
    *error = "unknown command " + excerpt(command);
    return false;
}

bool ScenarioRunner::place(const ScriptLine& line, std::string* error) {
    const std::vector<std::string>& w = line.words;
    const char* form = "usage: place ID MODULE!GAUGE [X Y [W [H]]] [param TEXT]";
    std::vector<std::string> args(w.begin() + 1, w.end());
    PlaceRequest request;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "param") {
            if (i + 2 != args.size()) return *error = "param takes exactly one TEXT, the last argument", false;
            request.parameter = args[i + 1];
            args.resize(i);
            break;
        }
    }
    if (args.size() != 2 && args.size() != 4 && args.size() != 5 && args.size() != 6) return *error = form, false;
    request.id = args[0];
    size_t bang = args[1].find('!');
    if (bang == std::string::npos || bang == 0 || bang + 1 == args[1].size())
        return *error = "expected MODULE!GAUGE, got " + excerpt(args[1]), false;
    request.module = args[1].substr(0, bang);
    request.gauge = args[1].substr(bang + 1);
    long long numbers[4];
    for (size_t i = 2; i < args.size(); ++i) {
        if (!parse_int(args[i], numbers[i - 2]) || numbers[i - 2] < -1000000 || numbers[i - 2] > 1000000)
            return *error = "bad number " + excerpt(args[i]), false;
    }
    if (args.size() >= 4) {
        request.x = static_cast<int>(numbers[0]);
        request.y = static_cast<int>(numbers[1]);
    }
    if (args.size() >= 5) request.width = static_cast<int>(numbers[2]);
    if (args.size() == 6) request.height = static_cast<int>(numbers[3]);
    return panel_.place(request, error) != nullptr;
}
