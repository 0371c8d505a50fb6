// panel-host: loads gauge modules, drives them as the simulator's panel
// system would, and shows what they do.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "host_paths.h"
#include "host_platform.h"
#include "inspect.h"
#include "panel.h"
#include "scenario.h"

namespace {

const char* const usage_text =
    "usage: panel-host run [--modules DIR] [--data DIR] SCRIPT...\n"
    "       panel-host inspect [--json] MODULE.gau\n"
    "       panel-host check MODULE.gau...\n";

// Status 2 marks a bad command line; run also returns it when a script fails.
int usage() {
    std::fputs(usage_text, stderr);
    return 2;
}

int run(const char* program, std::vector<std::string> args) {
    std::string modules = default_modules_folder(program), data = default_data_folder(program);
    std::vector<std::string> scripts;
    for (size_t i = 0; i < args.size(); ++i) {
        // An option needs a value after it. As the last argument, --modules fails this test and
        // falls to the next branch, which answers with the usage text.
        if ((args[i] == "--modules" || args[i] == "--data") && i + 1 < args.size()) {
            (args[i] == "--modules" ? modules : data) = args[i + 1];
            ++i;
        } else if (args[i].rfind("--", 0) == 0) {
            return usage();
        } else {
            scripts.push_back(args[i]);
        }
    }
    if (scripts.empty()) return usage();

    EventLog log;
    log.stream_to(stdout);
    host_platform_open(log, data);
    int status = 0;
    {
        // The inner scope destroys the runner and then the panel before host_platform_close, so
        // neither outlives the open platform.
        Panel panel(log);
        panel.set_modules_folder(modules);
        panel.set_cycle_start_hook(host_platform_begin_cycle);
        ScenarioRunner runner(panel, stdout);
        if (auto faults = host_platform_fault_handler()) runner.set_fault_handler(faults);
        // Scripts run in order on the same panel and runner, so a later one starts from what the
        // earlier ones left; the first failure stops the rest.
        for (const std::string& script : scripts) {
            if (!runner.run_file(script)) {
                status = 2;
                break;
            }
        }
    }
    host_platform_close();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "run") return run(argv[0], args);
    if (command == "inspect") return inspect_command(args);
    if (command == "check") return check_command(args);
    // Help that was asked for goes to stdout with status 0, unlike the usage error on stderr.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usage_text, stdout);
        return 0;
    }
    return usage();
}
