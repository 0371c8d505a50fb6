/*
 * Runs scenario scripts as child processes and judges each by its exit status, its output and its
 * gauge warnings. Control goes from test_command, which reads the words, to run_scenario_tests,
 * which gathers the scripts and calls run_one for each in turn. run_one checks the files beside
 * the script, builds the command line, has run_child carry it out in a fresh scratch folder, then
 * compares what came back. What goes wrong is gathered as report text, with output differences
 * laid out by unified_diff. The children start in other folders, so the paths handed to them are
 * made absolute first, and scratch folders are removed only when nothing failed.
 */
#include "test_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/core/core.h"
#include "scenario.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr ReadBound MAX_TEXT = {64u << 20, "a scenario's file"};   // an expected file or a run's output
constexpr ReadBound MAX_ARGS = {64u << 10, "a scenario's arguments"};
// Applies to the standard error shown under a failed scenario; indented counts the lines beyond it
// instead of printing them.
constexpr size_t MAX_ERROR_LINES = 100;
// Unchanged lines shown on each side of a change. unified_diff also derives from it when two
// changes share a hunk.
constexpr size_t DIFF_CONTEXT = 3;
// Counted as (n + 1) * (m + 1) for middles of n and m lines: 2047 against 2047 gives 2048 * 2048 =
// 4194304 and still fits. A cell takes 4 bytes, so the table stays within 16 MiB.
constexpr size_t MAX_DIFF_CELLS = 4u << 20;            // beyond: the differing middle is shown replaced whole
// judge_warnings looks only at lines that begin with exactly this; a run that words its warnings
// otherwise would have them pass unjudged.
constexpr const char* GAUGE_WARNING = "panel-host: warning: ";

// Reads a whole file, within its bound; false with a reason.
bool read_text(const fs::path& path, const ReadBound& bound, std::string& text, std::string* why) {
    return read_checked_file(path.string(), path.string(), "it", bound, text, why);
}

struct Lines {
    std::vector<std::string> text;
    bool last_unterminated = false;   // the text does not end in a line feed
};

// The line feeds are dropped and the flag remembers whether the last one was there: "a\nb" gives
// a, b and the flag set, "a\n\n" gives a and an empty line, and empty text gives no lines at all.
// When the flag is set there is at least one line, which unified_diff relies on.
Lines split_lines(const std::string& text) {
    Lines lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.text.push_back(text.substr(start));
            lines.last_unterminated = true;
            break;
        }
        lines.text.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The stand-ins' own reports, which a host on the real services cannot see.
bool standin_only_line(const std::string& line) {
    // Each word carries its trailing space, so a longer word that merely starts the same is not
    // taken for a report. rfind from position 0 tests the start of the line only.
    for (const char* kind : {"playsound ", "dsound ", "findwindow ", "messagebox "})
        if (line.rfind(kind, 0) == 0) return true;
    return false;
}

// Copies the kept lines with their line feeds, byte for byte, so a last line without one still
// lacks it afterwards and the comparison in run_one still sees that.
std::string without_standin_lines(const std::string& text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(start, (end == std::string::npos ? text.size() : end) - start);
        if (!standin_only_line(line)) kept.append(text, start, next - start);
        start = next;
    }
    return kept;
}

// started says only that a process was made. problem may also be set when started is true, and
// run_one then adds it to its message about an unexpected exit status.
struct ChildResult {
    bool started = false;
    bool timed_out = false;
    int status = 0;
    std::string problem;   // why it did not start, or how it ended abnormally
};

#if defined(_WIN32)

// This host draws nothing and pins no pictures: update_pictures is never asked for.
ChildResult run_child(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& out_file,
                      const fs::path& err_file, int timeout_seconds, bool) {
    ChildResult result;
    // The child gets its three streams as inherited handles, so they have to be opened as
    // inheritable ones.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    auto open = [&](const fs::path& path, DWORD access, DWORD disposition) {
        return CreateFileA(path.string().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE in = open("NUL", GENERIC_READ, OPEN_EXISTING);
    // CREATE_NEW fails if the file is there already, so a run's output is never mixed with that of
    // another.
    HANDLE out = open(out_file, GENERIC_WRITE, CREATE_NEW);
    HANDLE err = open(err_file, GENERIC_WRITE, CREATE_NEW);
    std::string command_line = windows_command_line(argv);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    ChildProcess child;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
        start_child_process(argv[0], command_line, folder.string().c_str(), startup, 0, child)) {
        result.started = true;
        result.status = static_cast<int>(finish_child_process(child, deadline, result.timed_out));
    } else {
        result.problem = "cannot start " + argv[0] + " (error " +
                         std::to_string(child.start_error != 0 ? child.start_error : GetLastError()) + ")";
    }
    // Reached whether or not the child started; a handle that did not open is passed over.
    for (HANDLE handle : {in, out, err})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return result;
}

#else

ChildResult run_child(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& out_file,
                      const fs::path& err_file, int timeout_seconds, bool update_pictures) {
    ChildResult result;
    std::vector<char*> pointers;
    // execv wants a null-terminated array of non-const pointers but does not change the strings.
    // The pointers lead into argv, which outlives the call.
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    std::string folder_name = folder.string(), out_name = out_file.string(), err_name = err_file.string();
    std::fflush(nullptr);
    DescendantGuard guard;   // until the run and all it started are ended
    // Taken before the fork, because in the child getpid would give the child's own number.
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        result.problem = "cannot start " + argv[0];
        return result;
    }
    if (child == 0) {
        enter_own_process_group(parent);
        // The files are opened before chdir, so their names are still read from the folder this
        // process is in. dup2 then puts them in place of the standard streams.
        int in = open("/dev/null", O_RDONLY);
        // Made new in the run's own folder: nothing there is written over.
        int out = open(out_name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(folder_name.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(126);
        // Only test --update has a run write the pictures it pins.
        if (update_pictures ? setenv(UPDATE_PICTURES_VARIABLE, "1", 1) : unsetenv(UPDATE_PICTURES_VARIABLE)) _exit(126);
        execv(pointers[0], pointers.data());
        // Reached only when execv failed. _exit, unlike exit, does not flush the stream buffers
        // copied from the parent or run its exit handlers. 126 stands for a failed preparation and
        // 127 for a failed execv.
        _exit(127);
    }
    place_in_own_process_group(child);
    result.started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = finish_child_process(child, deadline, result.timed_out);
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
        // The text says "may" because the program could also end with 126 or 127 by itself; the
        // parent sees nothing but the number.
        if (result.status == 126 || result.status == 127) result.problem = "it may not have started: " + argv[0];
    } else if (WIFSIGNALED(status)) {
        // The shell's convention: a run ended by signal 11 is reported as 139. After a timeout no
        // problem is given, since run_one reports the timeout in its own words.
        result.status = 128 + WTERMSIG(status);
        if (!result.timed_out) result.problem = "ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

#endif

// A new folder in parent, named prefix and a suffix that makes it new:
// nothing that was there before is ever used, emptied or removed.
bool make_fresh_folder(const fs::path& parent, const std::string& prefix, fs::path& made) {
#if defined(_WIN32)
    // The process number keeps apart test runs going on at the same time, and the counter keeps
    // apart the folders of one run.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%lu-%u", GetCurrentProcessId(), counter++);
        fs::path candidate = parent / (prefix + suffix);
        if (CreateDirectoryA(candidate.string().c_str(), nullptr)) return made = candidate, true;
        // Only a name already taken is worth another try; with other errors a new suffix would not
        // help, so the search ends at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
#else
    // mkdtemp replaces the six X in place and makes the folder in the same step, so no one else
    // can take the name in between.
    std::string name = (parent / (prefix + ".XXXXXX")).string();
    if (mkdtemp(name.data()) == nullptr) return false;
    made = name;
    return true;
#endif
}

struct Scenario {
    fs::path script;
    std::string name;   // as reported: the path as given, or found under a given folder
};

// The scripts a path names: the file itself, or every .script under a
// folder, in name order.
bool find_scenarios(const std::string& path, std::vector<Scenario>& found, std::string* why) {
    std::error_code error;
    fs::path given(path);
    if (fs::is_regular_file(given, error)) {
        // A file named directly is taken whatever its extension; only the search of a folder asks
        // for .script. The path is made absolute because the run starts elsewhere, while the name
        // stays as given for the report.
        found.push_back({fs::absolute(given, error).lexically_normal(), path});
        return true;
    }
    // The comma form used from here on stores the reason first and then returns the value after
    // the comma.
    if (!fs::is_directory(given, error)) return *why = path + ": no such file or folder", false;
    std::vector<fs::path> scripts;
    for (auto it = fs::recursive_directory_iterator(given, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() == ".script" && it->is_regular_file(error)) scripts.push_back(it->path());
    }
    if (error) return *why = path + ": " + error.message(), false;
    if (scripts.empty()) return *why = path + ": no .script file in it", false;
    // A directory is walked in no fixed order; sorting gives the same order of runs and reports
    // each time.
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& script : scripts)
        found.push_back({fs::absolute(script, error).lexically_normal(), script.lexically_normal().generic_string()});
    return true;
}

// The start of a scenario's scratch folder name: its name with the
// separators turned into dots.
std::string scratch_name(const Scenario& scenario) {
    // For example "../tests/a/b.script" becomes "tests.a.b", and "C:/x.script" becomes "C.x".
    // Separators would otherwise name folders that do not exist, and Windows takes no colon in a
    // folder name. Two scenarios may end up with the same name, as make_fresh_folder adds a suffix
    // of its own.
    std::string name = fs::path(scenario.name).replace_extension().generic_string();
    while (name.rfind("../", 0) == 0) name.erase(0, 3);
    std::replace(name.begin(), name.end(), '/', '.');
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    while (!name.empty() && name.front() == '.') name.erase(0, 1);
    if (name.empty()) name = "scenario";
    return name;
}

// The run arguments of NAME.args that name files or folders (the values of
// --modules, --data and --panel, and scripts) are taken from the scenario's
// folder, so a scenario moves with its files.
void resolve_from(const fs::path& folder, std::vector<std::string>& words) {
    std::error_code error;
    auto resolved = [&](const std::string& word) {
        fs::path path(word);
        return path.is_absolute() ? word : fs::absolute(folder / path, error).lexically_normal().string();
    };
    // From the folder /t, "--data d --screen 3 x.script" becomes "--data /t/d --screen 3
    // /t/x.script". The value of --screen is stepped over, or it would be taken for a path.
    // Another option whose value is a separate word and no path needs the same treatment here.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if ((word == "--modules" || word == "--data" || word == "--panel") && i + 1 < words.size())
            words[i + 1] = resolved(words[i + 1]), ++i;
        else if (word == "--screen")
            ++i;
        else if (word.rfind("-", 0) != 0)
            words[i] = resolved(word);
    }
}

// Only the very start of the text counts, so the mark has to open the first line; more words may
// follow it on that line.
bool native_only(const std::string& script_text) { return script_text.rfind("# native-only", 0) == 0; }

std::string indented(const std::string& text) {
    std::string out;
    Lines lines = split_lines(text);
    for (size_t i = 0; i < lines.text.size() && i < MAX_ERROR_LINES; ++i) out += "  " + lines.text[i] + "\n";
    if (lines.text.size() > MAX_ERROR_LINES)
        out += "  ... " + std::to_string(lines.text.size() - MAX_ERROR_LINES) + " more lines\n";
    return out;
}

enum class Outcome { passed, failed, skipped };

// The gauge warnings among a run's standard error lines that no
// expect-warning text is found in, and each such text no warning holds.
void judge_warnings(const std::string& errors, const std::vector<std::string>& expected, std::string& report,
                    bool& failed) {
    std::vector<bool> met(expected.size(), false);
    for (const std::string& line : split_lines(errors).text) {
        if (line.rfind(GAUGE_WARNING, 0) != 0) continue;
        bool expected_here = false;
        for (size_t i = 0; i < expected.size(); ++i)
            if (line.find(expected[i]) != std::string::npos) met[i] = expected_here = true;
        if (!expected_here) {
            report += "  a warning the scenario does not expect (expect-warning TEXT): " + line + "\n";
            failed = true;
        }
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (met[i]) continue;
        report += "  no warning holds \"" + expected[i] + "\" (expect-warning)\n";
        failed = true;
    }
}

// A picture file as it was before a run: its bytes, or absent.
struct PictureBefore {
    bool present = false;
    std::string bytes;
};

// Runs one scenario in a scratch folder it makes in root (scratch, left
// empty when it ran none); what went wrong is appended to report,
// and why it was skipped to note.
Outcome run_one(const Scenario& scenario, const ScenarioTestOptions& options, const fs::path& root, fs::path& scratch,
                std::string& report, std::string& note) {
    std::string why;
    // The script's path without .script; the companion files add their endings to it. concat is
    // used since replace_extension would cut a name with a dot in it: "a.b.script" has to lead to
    // "a.b.expected", not "a.expected".
    fs::path base = fs::path(scenario.script).replace_extension();
    fs::path expected_file = fs::path(base).concat(".expected");
    std::string script_text, expected, output, errors;
    if (!read_text(scenario.script, INPUT_FILE_BOUND, script_text, &why)) return report += "  " + why + "\n", Outcome::failed;
    // The skips come before the companion files are looked at, so a scenario this host passes over
    // does not fail for lack of one.
    if (!options.standins && native_only(script_text))
        return note = " (native-only: this host has no platform stand-ins)", Outcome::skipped;
    ScriptExpectations expectations = script_expectations(scenario.script.string(), script_text);
    if (!options.pictures && !expectations.pictures.empty())
        return note = " (expect-picture: pictures are compared by the native panel-host)", Outcome::skipped;
    std::error_code error;
    if (!fs::exists(expected_file, error))
        return report += "  no " + expected_file.filename().string() + " beside it\n", Outcome::failed;
    if (!read_text(expected_file, MAX_TEXT, expected, &why)) return report += "  " + why + "\n", Outcome::failed;

    std::vector<std::string> argv = {options.program, "run"};
    argv.insert(argv.end(), options.run_args.begin(), options.run_args.end());
    // A data folder of its own for the files the gauges write; NAME.args may name another.
    const size_t data_at = argv.size() + 1;
    argv.push_back("--data");
    // Filled in through data_at once the scratch folder exists. An index is kept, not a reference,
    // because argv still grows and may move its strings.
    argv.push_back("");
    fs::path args_file = fs::path(base).concat(".args");
    if (fs::exists(args_file, error)) {
        std::string text;
        std::vector<std::string> words, all;
        if (!read_text(args_file, MAX_ARGS, text, &why)) return report += "  " + why + "\n", Outcome::failed;
        // The const reference keeps the split lines alive for the whole loop. The words of all
        // lines are joined, so arguments may be spread over lines freely.
        for (const Lines& lines = split_lines(text); const std::string& line : lines.text) {
            if (!split_script_line(line, words, &why))
                return report += "  " + args_file.string() + ": " + why + "\n", Outcome::failed;
            all.insert(all.end(), words.begin(), words.end());
        }
        resolve_from(base.parent_path(), all);
        argv.insert(argv.end(), all.begin(), all.end());
    }
    argv.push_back(scenario.script.string());
    long long expected_status = 0;
    fs::path status_file = fs::path(base).concat(".status");
    if (fs::exists(status_file, error)) {
        std::string text;
        std::vector<std::string> words;
        if (!read_text(status_file, MAX_ARGS, text, &why)) return report += "  " + why + "\n", Outcome::failed;
        Lines lines = split_lines(text);
        // Only the first line is read, and the test for no lines has to come before lines.text[0].
        // Without the file the run is expected to end with 0.
        if (lines.text.empty() || !split_script_line(lines.text[0], words, &why) || words.size() != 1 || !parse_int(words[0], expected_status) || expected_status < 0 ||
            expected_status > 255)
            return report += "  " + status_file.string() + ": expected one exit status, 0 to 255\n", Outcome::failed;
    }

    // Made only now, so that a scenario skipped or refused above leaves no folder behind and
    // scratch stays empty for the caller.
    if (!make_fresh_folder(root, scratch_name(scenario), scratch))
        return report += "  cannot make a scratch folder in " + root.string() + "\n", Outcome::failed;
    fs::path data = scratch / "data";
    argv[data_at] = data.string();
    fs::create_directory(data, error);
    if (error) return report += "  cannot make the data folder " + data.string() + "\n", Outcome::failed;
    fs::path sound = fs::path(options.data.empty() ? default_data_folder(options.program.c_str()) : options.data) / "Sound";
    // A code of its own for the question whether there is a Sound folder: its absence is no
    // failure and must not be left in error, which the next test reads as the result of the copy.
    std::error_code absent;
    if (fs::is_directory(sound, absent)) fs::copy(sound, data / "Sound", fs::copy_options::recursive, error);
    if (error) return report += "  cannot copy " + sound.string() + " into " + data.string() + "\n", Outcome::failed;
    // The gauges run in the data folder: the run's own files beside it.
    fs::path out_file = scratch / "output", err_file = scratch / "errors";
    std::vector<PictureBefore> before(expectations.pictures.size());
    // The bytes are kept from before the run because afterwards the old picture is gone. A file
    // that cannot be read counts as absent.
    if (options.update_pictures)
        for (size_t i = 0; i < before.size(); ++i)
            before[i].present = read_text(expectations.pictures[i], PICTURE_FILE_BOUND, before[i].bytes, &why);
    ChildResult child = run_child(argv, scratch, out_file, err_file, options.timeout_seconds, options.update_pictures);
    if (!child.started) return report += "  " + child.problem + "\n", Outcome::failed;
    if (options.update_pictures) {
        for (size_t i = 0; i < before.size(); ++i) {
            std::string now;
            // Nothing is reported for a picture that is still not there, or whose bytes are what
            // they were.
            if (!read_text(expectations.pictures[i], PICTURE_FILE_BOUND, now, &why) ||
                (before[i].present && now == before[i].bytes))
                continue;
            // Named as the scenario is, from the folder given.
            fs::path beside = fs::path(expectations.pictures[i]).lexically_relative(scenario.script.parent_path());
            // With the scenario given as "t/a.script" and its picture in "pics/p.png" beside it,
            // the report names "t/pics/p.png".
            std::string shown = (fs::path(scenario.name).parent_path() / beside).lexically_normal().generic_string();
            report += "  wrote " + shown + (before[i].present ? " (it differed)" : " (it was missing)") + "\n";
        }
    }
    // From here on nothing returns early: each check adds to the report, so one run shows
    // everything that is wrong with it.
    bool failed = false;
    if (!read_text(out_file, MAX_TEXT, output, &why)) {
        report += "  its output: " + why + "\n";
        failed = true;
    }
    // An unreadable error file does not by itself fail the scenario; the reason takes the place of
    // its text and is shown if something else fails.
    if (!read_text(err_file, MAX_TEXT, errors, &why)) errors = "(" + why + ")\n";
    if (child.timed_out) {
        report += "  still running after " + std::to_string(options.timeout_seconds) + " s: ended\n";
        // The status is judged only for a run that ended by itself, as that of one ended at the
        // timeout says nothing about the scenario.
        failed = true;
    } else if (child.status != expected_status) {
        report += "  exit status " + std::to_string(child.status) + ", expected " + std::to_string(expected_status) +
                  (child.problem.empty() ? "" : " (" + child.problem + ")") + "\n";
        failed = true;
    }
    if (!options.standins) {
        // Taken out of both texts alike, so the rest is compared line for line.
        expected = without_standin_lines(expected);
        output = without_standin_lines(output);
    }
    if (output != expected) {
        std::string shown = fs::path(scenario.name).replace_extension().concat(".expected").generic_string();
        report += unified_diff(expected, output, shown + (options.standins ? "" : " (stand-in lines left out)"), "output");
        failed = true;
    }
    judge_warnings(errors, expectations.warnings, report, failed);
    if (failed && !errors.empty()) report += "  standard error:\n" + indented(errors);
    // The run's refusal of a script that draws, from a host that cannot.
    if (failed && !options.standins && errors.find(": this panel-host draws nothing: ") != std::string::npos)
        report += "  a scenario that draws (png, darkness) runs in the native panel-host only: "
                  "begin its first line with \"# native-only\" and this host skips it\n";
    return failed ? Outcome::failed : Outcome::passed;
}

// Each value is the character its line begins with in the diff; unified_diff prints it as it is.
enum class Op : char { keep = ' ', remove = '-', add = '+' };
struct Edit {
    Op op;
    size_t line;   // in the expected text for keep and remove, in the actual one for add
};

// The edits from a to b: common lines kept, the rest removed and added, by
// the longest common subsequence of the differing middle when it is small
// enough, else the whole middle replaced.
std::vector<Edit> edits_between(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
    // The limits leave out the lines already in the prefix, so no line is counted twice. For x
    // against x, x the prefix is 1, the suffix 0, and what remains is one added line.
    size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    size_t n = a.size() - prefix - suffix, m = b.size() - prefix - suffix;
    std::vector<Edit> edits;
    for (size_t i = 0; i < prefix; ++i) edits.push_back({Op::keep, i});
    if ((n + 1) * (m + 1) <= MAX_DIFF_CELLS) {
        // lcs[i][j]: the longest common run of a[prefix+i..] and b[prefix+j..].
        std::vector<std::uint32_t> lcs((n + 1) * (m + 1), 0);
        auto at = [&](size_t i, size_t j) -> std::uint32_t& { return lcs[i * (m + 1) + j]; };
        // Filled from the end, since each cell needs those one further on in i and in j. The extra
        // last row and column stay 0: with nothing left on one side nothing is common.
        for (size_t i = n; i-- > 0;)
            for (size_t j = m; j-- > 0;)
                at(i, j) = a[prefix + i] == b[prefix + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
        size_t i = 0, j = 0;
        // Follows the larger count, and on a tie removes first, so a changed line shows its old
        // form above the new one. From A, B to B, C it removes A, keeps B and adds C. The test i
        // == n has to come before the cells are compared, as there is no row n + 1.
        while (i < n || j < m) {
            if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
                edits.push_back({Op::keep, prefix + i});
                ++i, ++j;
            } else if (j < m && (i == n || at(i, j + 1) > at(i + 1, j))) {
                edits.push_back({Op::add, prefix + j++});
            } else {
                edits.push_back({Op::remove, prefix + i++});
            }
        }
    } else {
        for (size_t i = 0; i < n; ++i) edits.push_back({Op::remove, prefix + i});
        for (size_t j = 0; j < m; ++j) edits.push_back({Op::add, prefix + j});
    }
    for (size_t i = 0; i < suffix; ++i) edits.push_back({Op::keep, a.size() - suffix + i});
    return edits;
}

// start is the number of lines before the hunk. With 4 before it, three lines give "5,3", one line
// gives "5" and none gives "4,0".
std::string hunk_range(size_t start, size_t count) {
    // A range of no lines names the line before it.
    return std::to_string(count == 0 ? start : start + 1) + (count == 1 ? "" : "," + std::to_string(count));
}

}  // namespace

std::string unified_diff(const std::string& expected, const std::string& actual, const std::string& expected_name,
                         const std::string& actual_name) {
    if (expected == actual) return "";
    Lines a = split_lines(expected), b = split_lines(actual);
    // A last line without its line feed differs from the same line with one.
    const std::string unterminated = "\n";
    if (a.last_unterminated) a.text.back() += unterminated;
    if (b.last_unterminated) b.text.back() += unterminated;
    std::vector<Edit> edits = edits_between(a.text, b.text);

    // For each edit, the line numbers reached in both texts before it.
    std::vector<size_t> a_before(edits.size() + 1), b_before(edits.size() + 1);
    // A kept line counts in both texts, a removed one only in the expected, an added one only in
    // the actual. For keep, remove, add, keep the counts run 0, 1, 2, 2, 3 and 0, 1, 1, 2, 3. The
    // difference between two places is the number of lines a hunk covers on that side.
    for (size_t k = 0; k < edits.size(); ++k) {
        a_before[k + 1] = a_before[k] + (edits[k].op != Op::add ? 1 : 0);
        b_before[k + 1] = b_before[k] + (edits[k].op != Op::remove ? 1 : 0);
    }
    std::string out = "--- " + expected_name + "\n+++ " + actual_name + "\n";
    size_t k = 0;
    while (k < edits.size()) {
        while (k < edits.size() && edits[k].op == Op::keep) ++k;
        if (k == edits.size()) break;
        size_t start = k >= DIFF_CONTEXT ? k - DIFF_CONTEXT : 0;
        // The hunk runs on while the next change is within twice the context.
        size_t end = k;
        for (;;) {
            while (end < edits.size() && edits[end].op != Op::keep) ++end;
            size_t next = end;
            while (next < edits.size() && edits[next].op == Op::keep) ++next;
            // With a change ending at 10 and the next at 16, six kept lines lie between and one
            // hunk takes both. With the next at 17, this hunk stops at 13 and the following one
            // starts at 14, so no line is shown twice.
            if (next == edits.size() || next - end > 2 * DIFF_CONTEXT) break;
            end = next;
        }
        size_t stop = std::min(edits.size(), end + DIFF_CONTEXT);
        out += "@@ -" + hunk_range(a_before[start], a_before[stop] - a_before[start]) + " +" +
               hunk_range(b_before[start], b_before[stop] - b_before[start]) + " @@\n";
        for (size_t e = start; e < stop; ++e) {
            const std::string& line = edits[e].op == Op::add ? b.text[edits[e].line] : a.text[edits[e].line];
            // The mark put on above is taken off again and told as the usual notice under the
            // line.
            bool open_end = !line.empty() && line.back() == '\n';
            out += static_cast<char>(edits[e].op) + (open_end ? line.substr(0, line.size() - 1) : line) + "\n";
            if (open_end) out += "\\ No newline at end of file\n";
        }
        k = stop;
    }
    return out;
}

// Returns 0 only when nothing failed and at least one scenario passed or was skipped. A path that
// leads to no scenario counts as a failure, but those found under the other paths still run.
int run_scenario_tests(const std::vector<std::string>& paths, const ScenarioTestOptions& options, std::FILE* out) {
    std::vector<Scenario> scenarios;
    int failed = 0, passed = 0, skipped = 0;
    for (const std::string& path : paths) {
        std::string why;
        if (!find_scenarios(path, scenarios, &why)) {
            std::fprintf(out, "FAIL %s\n", why.c_str());
            ++failed;
        }
    }
    // Every folder test makes is new, and only those are removed: a
    // --scratch folder that holds files keeps them.
    std::error_code error;
    bool own_scratch = options.scratch.empty();
    fs::path root;
    if (own_scratch) {
        if (!scenarios.empty() && !make_fresh_folder(fs::temp_directory_path(error), "panel-host-test", root)) {
            std::fprintf(out, "FAIL cannot make a scratch folder in %s\n", fs::temp_directory_path(error).string().c_str());
            ++failed;
            scenarios.clear();
        }
    } else {
        root = fs::absolute(options.scratch, error);
        // A failure is not reported here; it shows when run_one cannot make its folder in root.
        fs::create_directories(root, error);
    }
    std::vector<fs::path> made;
    for (const Scenario& scenario : scenarios) {
        std::string report, note;
        fs::path scratch;
        Outcome outcome = run_one(scenario, options, root, scratch, report, note);
        if (!scratch.empty()) made.push_back(scratch);
        const char* word = outcome == Outcome::passed ? "PASS" : outcome == Outcome::failed ? "FAIL" : "SKIP";
        std::fprintf(out, "%s %s%s\n", word, scenario.name.c_str(), note.c_str());
        std::fputs(report.c_str(), out);
        std::fflush(out);
        (outcome == Outcome::passed ? passed : outcome == Outcome::failed ? failed : skipped) += 1;
    }
    // One failure keeps the folders of all scenarios, the passed ones included, and prints where
    // they are. fs::remove takes only an empty folder, so the root goes after its contents, and a
    // root named by --scratch is left in place.
    if (failed == 0) {
        for (const fs::path& folder : made) fs::remove_all(folder, error);
        if (own_scratch && !root.empty()) fs::remove(root, error);
    } else if (!made.empty()) {
        std::fprintf(out, "scratch folders: %s\n", root.string().c_str());
    } else if (own_scratch && !root.empty()) {
        // Something failed before any scenario got its folder, so there is nothing in the root
        // worth keeping.
        fs::remove(root, error);
    }
    std::fprintf(out, "%d passed, %d failed", passed, failed);
    if (skipped > 0) std::fprintf(out, ", %d skipped", skipped);
    std::fputs("\n", out);
    std::fflush(out);
    return failed > 0 || passed + skipped == 0 ? 1 : 0;
}

// Returns 2 for words it cannot take: an unknown option, an option lacking its value, a timeout
// out of range, or no path at all. Otherwise the result is that of run_scenario_tests.
int test_command(const char* program, const std::vector<std::string>& args, bool standins) {
    ScenarioTestOptions options;
    options.standins = standins;
    std::error_code error;
#if defined(_WIN32)
    char self[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    // GetModuleFileNameA gives 0 on failure and the full buffer size when the path was cut short;
    // in both cases the name the program was called by is used.
    options.program = length > 0 && length < sizeof self ? self : program;
#else
    // The link names the running program itself, however it was called. The path has to be
    // absolute, because the child changes folder before execv, which does not search PATH.
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    options.program = error ? fs::absolute(program, error).string() : self.string();
#endif
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool has_value = i + 1 < args.size();
        if (arg == "--modules" && has_value) {
            // The runs start in their scratch folders.
            options.run_args.push_back(arg);
            options.run_args.push_back(fs::absolute(args[++i], error).string());
        } else if (arg == "--data" && has_value) {
            options.data = fs::absolute(args[++i], error).string();
        } else if (arg == "--scratch" && has_value) {
            options.scratch = args[++i];
        } else if (arg == "--update") {
            options.update_pictures = true;
        } else if (arg == "--timeout" && has_value) {
            long long seconds;
            // The upper limit is one day in seconds, which also makes the cast to int below
            // lossless.
            if (!parse_int(args[++i], seconds) || seconds < 1 || seconds > 86400) return 2;
            options.timeout_seconds = static_cast<int>(seconds);
        } else if (arg.rfind("--", 0) == 0) {
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) return 2;
    // The runs start in their scratch folders: the folders the variables
    // name are taken from here, as --modules and --data are (under Windows
    // a path without a drive, a Unix one under Wine, on this folder's drive).
    for (const char* variable : {"PANEL_HOST_MODULES", "PANEL_HOST_DATA"}) {
        const char* set = std::getenv(variable);
        // Unset and empty are both left as they are; made absolute, an empty value would turn into
        // a folder.
        if (set == nullptr || *set == '\0') continue;
        std::string folder = fs::absolute(set, error).lexically_normal().string();
#if defined(_WIN32)
        // The first call changes the environment the children inherit; _putenv keeps the C
        // runtime's own copy, which getenv reads, in step with it.
        SetEnvironmentVariableA(variable, folder.c_str());
        _putenv((std::string(variable) + "=" + folder).c_str());
#else
        setenv(variable, folder.c_str(), 1);
#endif
    }
    // Called last, since the runs inherit the environment as it stands when they start.
    return run_scenario_tests(paths, options, stdout);
}
