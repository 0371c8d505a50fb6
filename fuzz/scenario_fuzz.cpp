// Scenario scripts on hostile text, run line by line on a panel of the
// built modules with the platform stand-ins, as `panel-host run` does: a
// line runs or stops the script with a message. Each input gets a fresh
// panel, which unloads its modules when it closes.
//
// Left out, for the fuzzer's sake rather than the host's: modules named
// by path (they would load whatever the file system holds, and run it),
// and more than a few cycles an input (a run of 10^8 cycles is a bounded
// script, not a finding).
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/event_log.h"
#include "host/core/panel.h"
#include "host/scenario/scenario.h"
#include "platform/standin/standin_control.h"

namespace {

constexpr long long CYCLES_PER_INPUT = 40;

void quiet(void*, const char*) {}

bool module_by_name(const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size() && words[i] != "param"; ++i) {
        size_t bang = words[i].find('!');
        if (bang == std::string::npos) continue;
        std::string module = words[i].substr(0, bang);
        if (module.find('/') != std::string::npos || module.find('.') != std::string::npos) return false;
    }
    return true;
}

}  // namespace

// The modules write their hour and trace files in the current folder:
// scripts/fuzz-smoke runs each target in a folder of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every module stays loaded from here on, as in a simulator that places
    // and kills gauges all session: the fuzzer keeps reading a module's
    // coverage counters, which must not be unmapped when a panel closes.
    // So a module's own state carries from one input to the next.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(GAUGE_MODULES_DIR))
        if (entry.path().extension() == ".gau") dlopen(entry.path().c_str(), RTLD_NOW | RTLD_LOCAL);
    static int main_window;
    standin_register_window("FS98MAIN", &main_window);
    standin_set_data_folder(PANEL_HOST_DATA_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length > (64u << 10)) return 0;
    std::string text(reinterpret_cast<const char*>(input), length);
    standin_clear_faults();
    standin_set_log_sink(quiet, nullptr);
    {
        EventLog log;
        Panel panel{log};
        panel.set_modules_folder(GAUGE_MODULES_DIR);
        panel.set_cycle_start_hook([] { standin_begin_cycle(); });
        ScenarioRunner runner{panel, nullptr};
        runner.set_fault_handler([](const std::string& name) { return standin_set_fault_by_name(name.c_str()); });

        ScriptLine line;
        line.file = "fuzz.script";
        long long cycles = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string raw = text.substr(start, end - start);
            start = end + 1;
            ++line.number;
            std::string error;
            if (!split_script_line(raw, line.words, &error)) break;
            if (line.words.empty()) continue;
            if (line.words[0] == "cycle") {
                long long count = 1;
                if (line.words.size() == 2 && parse_int(line.words[1], count) && count > 0) cycles += count;
                else cycles += 1;
                if (cycles > CYCLES_PER_INPUT) break;
            }
            if (line.words[0] == "place" && !module_by_name(line.words)) break;
            if (!runner.run_line(line, &error)) {
                if (error.empty()) __builtin_trap();   // a refusal always says why
                break;
            }
        }
    }
    standin_set_log_sink(nullptr, nullptr);
    standin_clear_faults();
    return 0;
}
