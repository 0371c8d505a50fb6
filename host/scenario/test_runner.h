// panel-host test: scenario scripts with their expected output. Every
// NAME.script found (a folder is searched) runs as `panel-host run` in a
// process group of its own, in a scratch folder made new for it with a data
// folder of its own inside (SCRATCH/data, the Sound folder copied in), and
// what it prints is compared with NAME.expected beside it; NAME.args holds
// further run arguments (before the script; its paths taken from the
// scenario's folder), NAME.status the exit status expected when it is not
// 0. Each difference is shown as a unified diff; the last line says "N
// passed, N failed". A warning about a gauge's behaviour on standard error
// ("panel-host: warning: ...") fails the scenario unless one of its
// expect-warning lines names some of its text, and so does such a line
// that no warning meets.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct ScenarioTestOptions {
    std::string program;                 // the panel-host that runs each scenario
    std::vector<std::string> run_args;   // given to every run first (--modules)
    // The data folder whose Sound folder each run's own data folder gets
    // (empty: the program's default). The gauges run in their data folder
    // and write their files there, so each run has one of its own.
    std::string data;
    // Where the scratch folders are made (empty: in a new folder in the
    // temporary folder); those made are removed when all passed.
    std::string scratch;
    int timeout_seconds = 300;           // a run still going then is ended and fails
    // False on a host without the platform stand-ins: scenarios whose first
    // line starts with "# native-only" are skipped, and the lines only the
    // stand-ins write ("playsound ...", "dsound ...", "findwindow ...",
    // "messagebox ...") are left out of both sides of the comparison.
    bool standins = true;
    // False on a host that draws nothing: scenarios with an expect-picture
    // line are skipped.
#if defined(_WIN32)
    bool pictures = false;
#else
    bool pictures = true;
#endif
    // expect-picture writes the pictures it finds missing or different
    // (each named in the report) instead of failing.
    bool update_pictures = false;
};

// Runs the scenarios under paths (files or folders); 0 when every one
// passed, 1 when any failed or none was found.
int run_scenario_tests(const std::vector<std::string>& paths, const ScenarioTestOptions& options, std::FILE* out);

// A unified diff of two texts, three lines of context; empty when equal.
std::string unified_diff(const std::string& expected, const std::string& actual, const std::string& expected_name,
                         const std::string& actual_name);

// `panel-host test [--modules DIR] [--data DIR] [--scratch DIR] [--timeout S] [--update] PATH...`
int test_command(const char* program, const std::vector<std::string>& args, bool standins);
