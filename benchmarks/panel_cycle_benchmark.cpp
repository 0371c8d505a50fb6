// Update cycles of the default panel, each with the panel picture composed,
// against one plain copy of the panel's framebuffer, in one run: a steady
// cycle (no value changes: no gauge is drawn, nothing composed), a cycle
// in flight (heading and engine speed change) and a cycle in which every
// gauge is drawn again. The ratios are printed at the end; the steady cycle
// should stay within 0.2 copies and the one where every gauge changes
// within 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "platform/standin/standin_control.h"
#include "tests/support/allocation_count.h"
#include "repeated_start.h"
#include "scratch_folder.h"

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

void cycle_and_compose(DefaultPanel& panel) {
    panel.panel.cycle(1);
    const Image& image = panel.drawing->painter().paint(panel.panel, &panel.config, false);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
}

// Gauges drawn and pixels composed per cycle, as the benchmark's counters.
class DrawCount {
public:
    DrawCount(benchmark::State& state, DefaultPanel& panel)
        : state_(state), panel_(panel), start_(panel.drawing->renderer().pictures_drawn()) {}
    void composed() { pixels_ += panel_.drawing->painter().composed_pixels(); }
    ~DrawCount() {
        if (state_.iterations() == 0) return;
        double cycles = double(state_.iterations());
        state_.counters["gauges/cycle"] = double(panel_.drawing->renderer().pictures_drawn() - start_) / cycles;
        state_.counters["pixels/cycle"] = double(pixels_) / cycles;
    }

private:
    benchmark::State& state_;
    DefaultPanel& panel_;
    unsigned long long start_;
    long long pixels_ = 0;
};

void BM_SteadyCycle(benchmark::State& state) {
    if (!ready(state)) return;
    // Needles that turn at a limited rate settle first.
    for (int i = 0; i < 1000; ++i) cycle_and_compose(*default_panel);
    AllocationCount allocations(state);
    DrawCount draws(state, *default_panel);
    for (auto _ : state) {
        cycle_and_compose(*default_panel);
        draws.composed();
    }
}

void BM_FlightCycle(benchmark::State& state) {
    if (!ready(state)) return;
    int step = 0;
    AllocationCount allocations(state);
    DrawCount draws(state, *default_panel);
    for (auto _ : state) {
        vary(default_panel->panel, step);
        cycle_and_compose(*default_panel);
        draws.composed();
    }
}

void BM_EveryGaugeChangesCycle(benchmark::State& state) {
    if (!ready(state)) return;
    int step = 0;
    AllocationCount allocations(state);
    DrawCount draws(state, *default_panel);
    for (auto _ : state) {
        vary(default_panel->panel, step);
        for (const auto& gauge : default_panel->panel.gauges()) default_panel->drawing->renderer().mark_changed(*gauge);
        cycle_and_compose(*default_panel);
        draws.composed();
    }
}

// The same, the gauges drawn but the panel not composed: what the drawing
// itself costs.
void BM_EveryGaugeChangesCycleNotComposed(benchmark::State& state) {
    if (!ready(state)) return;
    int step = 0;
    AllocationCount allocations(state);
    DrawCount draws(state, *default_panel);
    for (auto _ : state) {
        vary(default_panel->panel, step);
        for (const auto& gauge : default_panel->panel.gauges()) default_panel->drawing->renderer().mark_changed(*gauge);
        default_panel->panel.cycle(1);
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

// The machine may be busy: each ratio takes the fastest of a few runs,
// unless --benchmark_repetitions says how many.
constexpr int REPETITIONS = 5;

BENCHMARK(BM_FramebufferCopy);
BENCHMARK(BM_SteadyCycle);
BENCHMARK(BM_FlightCycle);
BENCHMARK(BM_EveryGaugeChangesCycle);
BENCHMARK(BM_EveryGaugeChangesCycleNotComposed);

// Keeps the fastest per-iteration time of each benchmark so the ratios can
// be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            double seconds = run.GetAdjustedRealTime();
            std::string name = run.benchmark_name();
            auto keep = [&](double& fastest) { fastest = fastest > 0 ? std::min(fastest, seconds) : seconds; };
            if (name.find("FramebufferCopy") != std::string::npos) keep(copy_);
            else if (name.find("SteadyCycle") != std::string::npos) keep(steady_);
            else if (name.find("FlightCycle") != std::string::npos) keep(flight_);
            else if (name.find("NotComposed") != std::string::npos) keep(drawn_only_);
            else if (name.find("EveryGaugeChangesCycle") != std::string::npos) keep(every_);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double copy_ = 0, steady_ = 0, flight_ = 0, every_ = 0, drawn_only_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!start_repeated(argc, argv, REPETITIONS)) return 1;

    // The tachometer keeps its hour file in the current directory.
    ScratchFolder folder("panel_cycle_benchmark");
    if (!folder.ok()) return 1;

    RatioReporter reporter;
    {
        DefaultPanel panel;
        default_panel = &panel;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        default_panel = nullptr;
    }
    benchmark::Shutdown();

    folder.leave();
    auto ratio = [&](const char* what, double seconds) {
        if (reporter.copy_ > 0 && seconds > 0)
            std::printf("%s, the panel composed / framebuffer copy: %.2f\n", what, seconds / reporter.copy_);
    };
    ratio("steady cycle", reporter.steady_);
    ratio("cycle in flight", reporter.flight_);
    ratio("cycle in which every gauge changes", reporter.every_);
    if (reporter.copy_ > 0 && reporter.drawn_only_ > 0)
        std::printf("cycle in which every gauge changes, not composed / framebuffer copy: %.2f\n",
                    reporter.drawn_only_ / reporter.copy_);
    return 0;
}
