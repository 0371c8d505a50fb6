// panel-host: loads gauge modules, drives them as the simulator's panel
// system would, and shows what they do.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/check/check.h"
#include "host/core/core.h"
#include "host/panel_files/panel_files.h"
#include "host/scenario/scenario.h"
#ifdef PANEL_HOST_DRAWS
#include "host/renderer/renderer.h"
#endif
#ifdef PANEL_HOST_VIEWS
#include "host/viewer/viewer.h"
#endif

namespace {

const char* const run_usage =
    "usage: panel-host run [--modules DIR] [--data DIR] [--panel FOLDER|FILE] [--screen WxH] [--verbose] [--trace]\n"
    "                      SCRIPT...\n";
const char* const render_usage =
    "       panel-host render [--modules DIR] [--data DIR] [--panel FOLDER|FILE] [--screen WxH] [--verbose]\n"
    "                         [--script FILE]... [--cycles N] [--areas] -o OUT.png\n";
const char* const inspect_usage = "       panel-host inspect [--json] MODULE.gau\n";
const char* const check_usage = "       panel-host check MODULE.gau...\n";
const char* const check_panel_usage =
    "       panel-host check-panel [--modules DIR] [--data DIR] [--screen WxH] [--verbose] FOLDER|FILE\n";
#ifdef PANEL_HOST_DRAWS
const char* const test_usage =
    "       panel-host test [--modules DIR] [--data DIR] [--scratch DIR] [--timeout S] [--update] PATH...\n";
#else
// This host compares no pictures: there is nothing to update.
const char* const test_usage = "       panel-host test [--modules DIR] [--data DIR] [--scratch DIR] [--timeout S] PATH...\n";
#endif
const char* const layout_usage =
    "       panel-host layout FOLDER|FILE [--force] EDIT...\n"
    "         EDIT: --move ID X Y [--size W H] | --size ID W H | --remove ID\n"
    "               --add WINDOW MODULE!GAUGE X Y [W H] | --window-pos WINDOW X Y | --window-size WINDOW W H\n";

void print_usage(std::FILE* out) {
    std::fputs(run_usage, out);
#ifdef PANEL_HOST_DRAWS
    std::fputs(render_usage, out);
#endif
    for (const char* text : {inspect_usage, check_usage, check_panel_usage, test_usage, layout_usage}) std::fputs(text, out);
#ifdef PANEL_HOST_VIEWS
    std::fputs(VIEW_USAGE, out);
#endif
}

// The commands of the native host that this one lacks, or null.
const char* missing_command(const std::string& command) {
    (void)command;   // a host with every command uses it nowhere
#ifndef PANEL_HOST_DRAWS
    if (command == "render") return "panel-host: this panel-host draws nothing: render is in the native panel-host\n";
#endif
#ifndef PANEL_HOST_VIEWS
    if (command == "view") return "panel-host: this panel-host has no window: view is in the native panel-host\n";
#endif
    return nullptr;
}

// Without drawing, a script's command that needs a picture would fail only
// once the modules before it had loaded and run: such a script is refused
// first, with its first such line. A script that cannot be read is left
// to the run to report.
bool script_draws_nothing(const std::string& script) {
#ifdef PANEL_HOST_DRAWS
    (void)script;
    return true;
#else
    int number;
    std::string name;
    if (!first_line_needing(script, ScriptNeeds::picture, number, name)) return true;
    std::fprintf(stderr, "%s:%d: %s: this panel-host draws nothing: drawing is in the native panel-host\n",
                 script.c_str(), number, name.c_str());
    return false;
#endif
}

#ifdef PANEL_HOST_DRAWS
// Whether a script holds a line that needs a picture; one that cannot be
// read is left to the run to report.
bool scripts_need_pictures(const std::vector<std::string>& scripts) {
    int number;
    std::string name;
    return std::any_of(scripts.begin(), scripts.end(), [&](const std::string& script) {
        return first_line_needing(script, ScriptNeeds::picture, number, name);
    });
}
#endif

// Why a folder left to its default cannot be used; empty when none.
std::string unusable_default(bool modules_given, const std::string& modules_missing, bool data_given,
                             const std::string& data_missing) {
    if (!modules_given && !modules_missing.empty()) return modules_missing;
    return data_given ? "" : data_missing;
}

int usage() {
    print_usage(stderr);
    return 2;
}

bool asks_for_help(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

// What run and render are given.
struct Session {
    std::string modules, data;
    std::string missing_folder;          // why a folder left to its default cannot be used
    std::string panel_file;              // empty: an empty panel
    std::vector<std::string> scripts;
    long long cycles = 1;                // render: cycles after the scripts
    std::string output;                  // render: the PNG file
    bool areas = false;                  // render: the click areas outlined on it
    bool trace = false;                  // every service call the gauges make goes to the log
    int screen_width = 0, screen_height = 0;   // 0: the panel's own shape (screen_shape.h)
    bool verbose = false;
    bool reported = false;               // an option's own message is out: no usage after it
};

// The default panel folder: beside the program in the build.
std::string default_panel_file() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path beside = self.parent_path() / ".." / "panels" / "default";
    if (!error && std::filesystem::is_directory(beside, error)) return beside.lexically_normal().string();
    return "panels/default";
}

// Runs the scripts on a panel, configured when a panel file is given; a
// render then runs its cycles and writes the panel picture.
int run_session(const Session& session, bool render) {
    std::string error;
    if (!session.missing_folder.empty()) {
        std::fprintf(stderr, "panel-host: %s\n", session.missing_folder.c_str());
        return 2;
    }
    for (const std::string& script : session.scripts)
        if (!script_draws_nothing(script)) return 2;
    if (!enter_data_folder(session.data, &error)) {
        std::fprintf(stderr, "panel-host: %s\n", error.c_str());
        return 2;
    }
    EventLog log;
    log.stream_to(stdout);
    host_platform_open(log, session.data);
    int status = 0;
    {
        Panel panel(log);
        panel.set_modules_folder(session.modules);
        panel.set_cycle_start_hook(host_platform_begin_cycle);
        panel.set_call_trace(session.trace);
        PanelConfig config;
        bool configured = !session.panel_file.empty();
        if (configured || session.screen_width > 0) {
            config.screen_width = session.screen_width;
            config.screen_height = session.screen_height;
        }
        PlacePanelOptions placing;
        placing.placeholders = render;   // run stays strict about missing modules
        bool read = configured && read_panel_config(session.panel_file, config, &error);
        if (read && session.verbose)
            for (const std::string& note : config.notes) std::fprintf(stderr, "%s\n", note.c_str());
        if (configured && (!read || !place_panel(panel, config, &error, placing))) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 2;
        }
        ScenarioRunner runner(panel, stdout);
        if (auto faults = host_platform_fault_handler()) runner.set_fault_handler(faults);
#ifdef PANEL_HOST_DRAWS
        // run draws only for a script that asks for a picture: a panel
        // drawing redraws every changed gauge in every cycle.
        std::optional<PanelDrawing> drawing;
        if (render || scripts_need_pictures(session.scripts)) {
            drawing.emplace(panel, configured ? &config : nullptr);
            drawing->add_commands(runner);
        }
#endif
        for (const std::string& script : session.scripts) {
            if (status != 0) break;
            if (!runner.run_file(script)) status = 2;
        }
        if (render && status == 0) {
#ifdef PANEL_HOST_DRAWS
            panel.cycle(static_cast<int>(session.cycles));
            bool written;
            if (session.areas) {
                const Image& picture = drawing->paint();
                written = write_click_areas_png(session.output, picture, drawing->painter().origin_x(),
                                                drawing->painter().origin_y(), panel, &error);
            } else {
                written = drawing->write_png_file(session.output, &error);
            }
            if (!written) {
                std::fflush(stdout);
                std::fprintf(stderr, "%s\n", error.c_str());
                status = 2;
            }
            if (drawing->renderer().font_missing())
                std::fputs("warning: strings were drawn without text: Liberation Sans (fonts-liberation2) was not found\n",
                           stderr);
#else
            std::fputs("this panel-host draws nothing: render is in the native build\n", stderr);
            status = 2;
#endif
        }
    }
    host_platform_close();
    return status;
}

// Reads the options run and render share; false on anything else.
bool read_options(const char* program, const std::vector<std::string>& args, bool render, Session& session) {
    std::string modules_missing, data_missing;
    session.modules = default_modules_folder(program, &modules_missing);
    session.data = default_data_folder(program, &data_missing);
    bool modules_given = false, data_given = false;
    if (render) session.panel_file = default_panel_file();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool has_value = i + 1 < args.size();
        if ((arg == "--modules" || arg == "--data" || arg == "--panel") && has_value) {
            modules_given = modules_given || arg == "--modules";
            data_given = data_given || arg == "--data";
            (arg == "--modules" ? session.modules : arg == "--data" ? session.data : session.panel_file) = args[++i];
        } else if (arg == "--trace") {
            session.trace = true;
        } else if (arg == "--screen" && has_value) {
            long long width, height;
            if (!parse_dimensions(args[++i], width, height) ||
                width < 64 || height < 64 || width > PLACED_SIDE_MAX || height > PLACED_SIDE_MAX ||
                width * height > PLACED_PICTURE_MAX_PIXELS) {
                std::fprintf(stderr, "panel-host: --screen takes WIDTHxHEIGHT, 64 to %d each, %lld pixels at most\n",
                             PLACED_SIDE_MAX, PLACED_PICTURE_MAX_PIXELS);
                session.reported = true;
                return false;
            }
            session.screen_width = static_cast<int>(width);
            session.screen_height = static_cast<int>(height);
        } else if (arg == "--verbose") {
            session.verbose = true;
        } else if (render && arg == "--script" && has_value) {
            session.scripts.push_back(args[++i]);
        } else if (render && arg == "--cycles" && has_value) {
            if (!parse_int(args[++i], session.cycles) || session.cycles < 0 || session.cycles > 100000000) return false;
        } else if (render && arg == "--areas") {
            session.areas = true;
        } else if (render && arg == "-o" && has_value) {
            session.output = args[++i];
        } else if (render || arg.rfind("--", 0) == 0) {
            return false;
        } else {
            session.scripts.push_back(arg);
        }
    }
    // Paths the user gave stay relative to where the host was started.
    // (Scripts and panels are found from there where they are read, and
    // named as given.)
    for (std::string* path : {&session.modules, &session.data, &session.output}) *path = user_path(*path);
    session.missing_folder = unusable_default(modules_given, modules_missing, data_given, data_missing);
    return render ? !session.output.empty() : !session.scripts.empty();
}

// run, render and view load a module only once check finds its records
// sound, and a fault in its code is one line naming the routine.
void guard_module_code() {
    Panel::set_module_vetting(module_record_defects);
    report_module_code_faults();
}

// check-panel: every warning and error of a panel folder on standard
// output, FILE:LINE each (its gauges placed as render places them), exit
// status 1 when there is any; "FILE: ok" and 0 when there is none.
int check_panel_command(const char* program, const std::vector<std::string>& args) {
    // run's options; the one argument is the panel.
    Session session;
    if (!read_options(program, args, false, session) || session.scripts.size() != 1) return session.reported ? 2 : usage();
    const std::string panel = session.scripts[0];
    if (!session.missing_folder.empty()) {
        std::fprintf(stderr, "panel-host: %s\n", session.missing_folder.c_str());
        return 2;
    }
    std::string error;
    if (!enter_data_folder(session.data, &error)) {
        std::fprintf(stderr, "panel-host: %s\n", error.c_str());
        return 2;
    }
    EventLog log;
    host_platform_open(log, session.data);
    std::vector<std::string> lines;
    PanelConfig config;
    {
        Panel placed(log);
        placed.set_modules_folder(session.modules);
        config.screen_width = session.screen_width;
        config.screen_height = session.screen_height;
        lines = check_panel(placed, panel, config);
    }
    host_platform_close();
    if (session.verbose)
        for (const std::string& note : config.notes) std::printf("%s\n", note.c_str());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (lines.empty()) std::printf("%s: ok\n", config.path.c_str());
    return lines.empty() ? 0 : 1;
}

// layout: edits of a panel.cfg from the command line, made as the viewer's
// layout mode makes them (panel_edit.h), all or none: one that cannot be
// made leaves the file untouched. Nothing is loaded: the panel's modules
// need not be there.
struct LayoutEdit {
    enum Kind { move, size, add, remove, window_pos, window_size } kind;
    std::string id;                      // a gauge's; add: MODULE!GAUGE
    int window = 0;
    long long numbers[4] = {};
    size_t count = 0;                    // of numbers given
    double fractions[2] = {};
};

// [Window]NN or wNN, case aside: the window's number.
bool parse_window_name(const std::string& text, int& number) {
    std::string name = lower_case(text);
    if (name.rfind("window", 0) == 0) name.erase(0, 6);
    else if (name.rfind('w', 0) == 0) name.erase(0, 1);
    long long value;
    if (name.empty() || name.size() > 6 || name.find_first_not_of("0123456789") != std::string::npos || !parse_int(name, value))
        return false;
    number = static_cast<int>(value);
    return true;
}

bool parse_fraction_argument(const std::string& text, double& value) {
    return parse_decimal(text, value) && std::isfinite(value);
}

bool read_layout_edits(const std::vector<std::string>& args, std::string& panel, bool& force, std::vector<LayoutEdit>& edits) {
    auto whole = [](const std::string& text, long long& value) { return parse_int(text, value) && std::llabs(value) <= 100000000; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        size_t left = args.size() - i - 1;
        LayoutEdit edit{};
        auto numbers = [&](size_t from, size_t count) {
            for (size_t n = 0; n < count; ++n)
                if (!whole(args[from + n], edit.numbers[edit.count++])) return false;
            return true;
        };
        if (arg == "--force") {
            force = true;
            continue;
        } else if (arg == "--move" && left >= 3) {
            edit.kind = LayoutEdit::move;
            edit.id = lower_case(args[i + 1]);
            if (!numbers(i + 2, 2)) return false;
            i += 3;
            // --size W H right after it sizes the same gauge.
            long long probe;
            if (i + 3 < args.size() && args[i + 1] == "--size" && whole(args[i + 2], probe)) {
                if (!numbers(i + 2, 2)) return false;
                i += 3;
            }
        } else if (arg == "--size" && left >= 3) {
            edit.kind = LayoutEdit::size;
            edit.id = lower_case(args[i + 1]);
            if (!numbers(i + 2, 2)) return false;
            i += 3;
        } else if (arg == "--remove" && left >= 1) {
            edit.kind = LayoutEdit::remove;
            edit.id = lower_case(args[++i]);
        } else if (arg == "--add" && left >= 4) {
            edit.kind = LayoutEdit::add;
            if (!parse_window_name(args[i + 1], edit.window)) return false;
            edit.id = args[i + 2];
            if (!numbers(i + 3, 2)) return false;
            i += 4;
            long long probe;
            if (i + 2 < args.size() && whole(args[i + 1], probe) && whole(args[i + 2], probe)) {
                numbers(i + 1, 2);
                i += 2;
            }
        } else if ((arg == "--window-pos" || arg == "--window-size") && left >= 3) {
            edit.kind = arg == "--window-pos" ? LayoutEdit::window_pos : LayoutEdit::window_size;
            if (!parse_window_name(args[i + 1], edit.window) || !parse_fraction_argument(args[i + 2], edit.fractions[0]) ||
                !parse_fraction_argument(args[i + 3], edit.fractions[1]))
                return false;
            i += 3;
        } else if (arg.rfind("--", 0) != 0 && panel.empty()) {
            panel = arg;
            continue;
        } else {
            return false;
        }
        edits.push_back(edit);
    }
    return !panel.empty() && !edits.empty();
}

int layout_command(const std::vector<std::string>& args) {
    std::string panel, error;
    bool force = false;
    std::vector<LayoutEdit> edits;
    if (!read_layout_edits(args, panel, force, edits)) return usage();
    PanelEdit file;
    if (!file.open(panel, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    auto number = [](long long value) { return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)); };
    // What each edit left, for the report: a gauge's id, else a window's number.
    std::vector<std::string> touched;
    for (const LayoutEdit& edit : edits) {
        bool made = false;
        std::string id = edit.id;
        switch (edit.kind) {
            case LayoutEdit::move:
                made = edit.count == 4 ? file.set_gauge(edit.id, number(edit.numbers[0]), number(edit.numbers[1]),
                                                        number(edit.numbers[2]), number(edit.numbers[3]), &error)
                                       : file.move_gauge(edit.id, number(edit.numbers[0]), number(edit.numbers[1]), &error);
                break;
            case LayoutEdit::size:
                made = file.size_gauge(edit.id, number(edit.numbers[0]), number(edit.numbers[1]), &error);
                break;
            case LayoutEdit::remove: made = file.remove_gauge(edit.id, &error); break;
            case LayoutEdit::add: {
                size_t bang = edit.id.find('!');
                if (bang == std::string::npos) {
                    error = "panel-host: --add takes MODULE!GAUGE, got " + excerpt(edit.id);
                    break;
                }
                std::optional<int> width, height;
                if (edit.count == 4) width = number(edit.numbers[2]), height = number(edit.numbers[3]);
                made = file.add_gauge(edit.window, edit.id.substr(0, bang), edit.id.substr(bang + 1), number(edit.numbers[0]),
                                      number(edit.numbers[1]), width, height, &id, &error);
                break;
            }
            case LayoutEdit::window_pos:
            case LayoutEdit::window_size:
                made = edit.kind == LayoutEdit::window_pos ? file.move_window(edit.window, edit.fractions[0], edit.fractions[1], &error)
                                                           : file.size_window(edit.window, edit.fractions[0], edit.fractions[1], &error);
                id = (edit.kind == LayoutEdit::window_pos ? "#p" : "#s") + std::to_string(edit.window);
                break;
        }
        if (!made) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        touched.push_back(edit.kind == LayoutEdit::remove ? "-" + id : id);
    }
    PanelSaveResult saved = file.save(&error, force);
    if (saved == PanelSaveResult::changed_on_disk) {
        std::fprintf(stderr, "%s (--force writes it all the same)\n", error.c_str());
        return 2;
    }
    if (saved == PanelSaveResult::failed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // Each edited line as the file now holds it.
    const std::string& name = file.name();
    for (const std::string& id : touched) {
        if (id[0] == '-') {
            std::printf("%s: %s removed\n", name.c_str(), id.c_str() + 1);
        } else if (id[0] == '#') {
            const PanelWindowConfig* window = file.window(std::atoi(id.c_str() + 2));
            int line = window == nullptr ? 0 : id[1] == 'p' ? window->pos_line : window->size_line;
            if (line > 0) std::printf("%s:%d: %s\n", name.c_str(), line, printable(file.line_text(line)).c_str());
        } else if (const PanelGaugeLine* gauge = file.gauge(id)) {
            std::printf("%s:%d: %s: %s\n", name.c_str(), gauge->line, id.c_str(), printable(file.line_text(gauge->line)).c_str());
        }
    }
    if (saved == PanelSaveResult::unchanged)
        std::printf("%s: unchanged\n", name.c_str());
    else
        std::printf("%s: saved (the file before it is %s)\n", name.c_str(),
                    std::filesystem::path(file.backup_file()).filename().string().c_str());
    return 0;
}

int host_main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (const char* missing = missing_command(command)) {
        std::fputs(missing, stderr);
        return 2;
    }
    if (asks_for_help(args)) {
        const char* text = command == "run" ? run_usage : command == "render" ? render_usage
                           : command == "inspect" ? inspect_usage : command == "check" ? check_usage
                           : command == "test"    ? test_usage
                           : command == "check-panel" ? check_panel_usage
                           : command == "layout"      ? layout_usage : nullptr;
#ifdef PANEL_HOST_VIEWS
        if (command == "view") text = VIEW_USAGE;
#endif
        if (text != nullptr) {
            std::fputs(text[0] == 'u' ? text : "usage:\n", stdout);
            if (text[0] != 'u') std::fputs(text, stdout);
            return 0;
        }
    }
    if (command == "run" || command == "render" || command == "view") guard_module_code();
    if (command == "run" || command == "render") {
        Session session;
        bool render = command == "render";
        if (!read_options(argv[0], args, render, session)) return session.reported ? 2 : usage();
        return run_session(session, render);
    }
#ifdef PANEL_HOST_VIEWS
    if (command == "view") {
        std::string modules_missing, data_missing;
        std::string modules = default_modules_folder(argv[0], &modules_missing);
        std::string data = default_data_folder(argv[0], &data_missing);
        auto given = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
        std::string missing = unusable_default(given("--modules"), modules_missing, given("--data"), data_missing);
        if (!missing.empty()) {
            std::fprintf(stderr, "panel-host: %s\n", missing.c_str());
            return 2;
        }
        return view_command(args, modules, data, default_panel_file());
    }
#endif
    if (command == "check-panel") {
        guard_module_code();
        return check_panel_command(argv[0], args);
    }
    if (command == "layout") return layout_command(args);
    if (command == "inspect") return inspect_command(args);
    if (command == "check") return check_command(args);
    if (command == "test") {
        // Without the platform stand-ins, what only they report is not compared.
        int status = test_command(argv[0], args, static_cast<bool>(host_platform_fault_handler()));
        return status == 2 ? usage() : status;
    }
    if (command == "--help" || command == "-h" || command == "help") {
        print_usage(stdout);
        return 0;
    }
    return usage();
}

}  // namespace

// Nothing the host does ends in an uncaught exception: the inputs are
// bounded before anything is allocated for them, and what still fails
// (memory running out, say) is one line and status 2.
int main(int argc, char** argv) {
    try {
        return host_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fputs("panel-host: out of memory\n", stderr);
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "panel-host: %s\n", error.what());
    }
    return 2;
}
