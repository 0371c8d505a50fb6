// Laying out panel folders of many gauge lines and many windows, each case
// against one plain pass over the same text (splitting it into lines and
// finding each '=') in the same run, at 10,000 and 100,000 lines. Layout is
// linear when its ratio to the pass stays the same from the small panel to
// the large one: module names and background names are looked up in each
// folder's listing, kept in a hash, and every gauge id in a hash.
//
// Cases: gauges placed (a 1 x 1 ToggleGPS per line), gauges drawn as
// placeholders (a module that is not there, as render does), and windows
// each naming its own background in another case than the file's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "host/core/panel.h"
#include "benchmarks/line_pass.h"
#include "benchmarks/repeated_start.h"
#include "host/panel_files/panel_config.h"

namespace fs = std::filesystem;

namespace {

enum Kind { PLACED, PLACEHOLDERS, BACKGROUNDS };

// One window of n gauge lines, or n windows of a background each.
std::string panel_text(Kind kind, int n) {
    std::string text;
    char line[160];
    if (kind == BACKGROUNDS) {
        text = "[Window Titles]\r\n";
        for (int i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "Window%02d=Window %d\r\n", i, i);
            text += line;
        }
        for (int i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "[Window%02d]\r\nFILE=BG%06d.BMP\r\nident=%d\r\nposition=%d\r\n", i, i, 1000 + i, i % 9);
            text += line;
        }
        return text;
    }
    text = "[Window Titles]\r\nWindow00=Main\r\n[Window00]\r\nsize_mm=1024,768\r\n";
    for (int i = 0; i < n; ++i) {
        std::snprintf(line, sizeof line, "gauge%06d=%s, %d, %d, 1, 1\r\n", i,
                      kind == PLACED ? "marvik!ToggleGPS" : "Maker\\Missing!gauge", i % 1000, i / 1000 % 768);
        text += line;
    }
    return text;
}

// A panel folder per case and size, made once: its panel.cfg and bitmaps.
const fs::path& folder_of(Kind kind, int n) {
    static std::map<std::pair<int, int>, fs::path> folders;
    auto& folder = folders[{kind, n}];
    if (!folder.empty()) return folder;
    folder = fs::temp_directory_path() /
             ("panel_folder_benchmark-" + std::to_string(::getpid()) + "-" + std::to_string(kind) + "-" + std::to_string(n));
    fs::create_directories(folder);
    std::ofstream(folder / "panel.cfg", std::ios::binary) << panel_text(kind, n);
    if (kind == BACKGROUNDS) {
        // A 1 x 1 24-bit BMP.
        static const unsigned char pixel[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                              1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0x30, 0x20, 0x10, 0};
        char name[32];
        for (int i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "bg%06d.bmp", i);
            std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(pixel), sizeof pixel);
        }
    }
    return folder;
}

void BM_LinePass(benchmark::State& state) {
    const std::string text = panel_text(PLACED, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(line_pass(text));
}

void lay_out(benchmark::State& state, Kind kind) {
    const fs::path& folder = folder_of(kind, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        EventLog log;
        Panel panel(log);
        panel.set_modules_folder(GAUGE_MODULES_DIR);
        PanelConfig config;
        std::string error;
        PlacePanelOptions placing;
        placing.placeholders = kind == PLACEHOLDERS;
        if (!read_panel_config(folder.string(), config, &error) || !place_panel(panel, config, &error, placing)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(panel.gauges().size());
    }
}

void BM_PlaceGauges(benchmark::State& state) { lay_out(state, PLACED); }
void BM_PlaceholderGauges(benchmark::State& state) { lay_out(state, PLACEHOLDERS); }
void BM_BackgroundNames(benchmark::State& state) { lay_out(state, BACKGROUNDS); }

BENCHMARK(BM_LinePass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceGauges)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlaceholderGauges)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackgroundNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each case's fastest time over the line pass's at the same size, and how that
// ratio grows from 10,000 to 100,000 (1.0: linear).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            std::string name = run.benchmark_name();
            size_t slash = name.find('/');
            double& fastest = times_[name.substr(0, slash)][std::stoi(name.substr(slash + 1))];
            fastest = fastest > 0 ? std::min(fastest, run.GetAdjustedRealTime()) : run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void summary() const {
        auto pass = times_.find("BM_LinePass");
        if (pass == times_.end()) return;
        for (const auto& [name, sizes] : times_) {
            if (name == "BM_LinePass" || sizes.size() != 2 || pass->second.size() != 2) continue;
            double small = sizes.at(10000) / pass->second.at(10000), large = sizes.at(100000) / pass->second.at(100000);
            std::printf("%s / line pass: %.1f at 10,000, %.1f at 100,000: grows x%.2f\n", name.c_str(), small, large,
                        large / small);
        }
    }

private:
    std::map<std::string, std::map<int, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // A layout done once is one sample of a machine that may be busy: the
    // ratios take the fastest of a few.
    if (!start_repeated(argc, argv, 5)) return 1;
    // The placeholder case warns once per layout: not the benchmark's output.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.summary();
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().rfind("panel_folder_benchmark-" + std::to_string(::getpid()) + "-", 0) == 0)
            fs::remove_all(entry.path());
    return 0;
}
