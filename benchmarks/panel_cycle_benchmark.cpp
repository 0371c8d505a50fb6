// One full update cycle of the default panel (every gauge's update and its
// draw at its placed size), with and without composing the panel picture,
// against one plain copy of the panel's framebuffer, in one run. The
// ratios are printed at the end; the cycle should stay within ten copies.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/panel.h"
#include "host/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "platform/standin/standin_control.h"
#include "tests/support/allocation_count.h"

namespace {

void ignore_line(void*, const char*) {}

// Allocations per iteration, as the benchmark's counter.
class AllocationCount {
public:
    explicit AllocationCount(benchmark::State& state) : state_(state), start_(allocations_so_far()) {}
    ~AllocationCount() {
        if (state_.iterations() > 0)
            state_.counters["allocs/cycle"] = double(allocations_so_far() - start_) / double(state_.iterations());
    }

private:
    benchmark::State& state_;
    long long start_;
};

// The default panel, placed once and run a few cycles so that every
// picture, glyph and turned needle is already prepared.
struct DefaultPanel {
    EventLog log;
    Panel panel{log};
    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
    std::string error;

    DefaultPanel() {
        standin_set_log_sink(ignore_line, nullptr);
        standin_set_data_folder(PANEL_HOST_DATA_DIR);
        static int main_window;
        standin_register_window("FS98MAIN", &main_window);
        panel.set_modules_folder(GAUGE_MODULES_DIR);
        panel.set_cycle_start_hook([] { standin_begin_cycle(); });
        if (!read_panel_config(DEFAULT_PANEL_FILE, config, &error) || !place_panel(panel, config, &error)) return;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
        // Lights and radios on; the hour meter stays still, so no cycle
        // waits on its file.
        panel.tokens().set(773, 1.0);
        panel.tokens().set(10, 1.0);
        panel.tokens().set(135, 40000.0);
        panel.cycle(3);
        drawing->paint();
    }
    ~DefaultPanel() { standin_set_log_sink(nullptr, nullptr); }
};

DefaultPanel* default_panel = nullptr;

bool ready(benchmark::State& state) {
    if (default_panel->drawing != nullptr) return true;
    state.SkipWithError(("the default panel did not load: " + default_panel->error).c_str());
    return false;
}

// The heading and engine speed change every cycle, as in flight.
void vary(Panel& panel, int& step) {
    step = (step + 1) % 360;
    panel.tokens().set(83, step);
    panel.tokens().set(135, 30000.0 + step * 50.0);
}

void BM_PanelCycle(benchmark::State& state) {
    if (!ready(state)) return;
    int step = 0;
    AllocationCount count(state);
    for (auto _ : state) {
        vary(default_panel->panel, step);
        default_panel->panel.cycle(1);
        benchmark::ClobberMemory();
    }
}

void BM_PanelCycleAndCompose(benchmark::State& state) {
    if (!ready(state)) return;
    int step = 0;
    AllocationCount count(state);
    for (auto _ : state) {
        vary(default_panel->panel, step);
        default_panel->panel.cycle(1);
        const Image& image = default_panel->drawing->painter().paint(default_panel->panel, &default_panel->config, false);
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::ClobberMemory();
    }
}

// The baseline: one plain copy of a framebuffer the panel's size.
void BM_FramebufferCopy(benchmark::State& state) {
    if (!ready(state)) return;
    const Image& panel = default_panel->drawing->painter().paint(default_panel->panel, &default_panel->config, false);
    size_t bytes = static_cast<size_t>(panel.width) * panel.height * sizeof(std::uint32_t);
    std::vector<std::uint32_t> target(static_cast<size_t>(panel.width) * panel.height);
    state.SetLabel(std::to_string(panel.width) + "x" + std::to_string(panel.height));
    for (auto _ : state) {
        std::memcpy(target.data(), panel.pixels.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_FramebufferCopy);
BENCHMARK(BM_PanelCycle);
BENCHMARK(BM_PanelCycleAndCompose);

// Keeps the per-iteration times so the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            double seconds = run.GetAdjustedRealTime();
            std::string name = run.benchmark_name();
            if (name.find("FramebufferCopy") != std::string::npos) copy_ = seconds;
            else if (name.find("PanelCycleAndCompose") != std::string::npos) compose_ = seconds;
            else if (name.find("PanelCycle") != std::string::npos) cycle_ = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double copy_ = 0, cycle_ = 0, compose_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The tachometer keeps its hour file in the current directory.
    char folder[] = "panel_cycle_benchmark.XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);

    RatioReporter reporter;
    {
        DefaultPanel panel;
        default_panel = &panel;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        default_panel = nullptr;
    }
    benchmark::Shutdown();

    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    if (reporter.copy_ > 0 && reporter.cycle_ > 0)
        std::printf("panel cycle / framebuffer copy: %.2f\n", reporter.cycle_ / reporter.copy_);
    if (reporter.copy_ > 0 && reporter.compose_ > 0)
        std::printf("panel cycle with the panel composed / framebuffer copy: %.2f\n", reporter.compose_ / reporter.copy_);
    return 0;
}
