// How cycles, paints and loading grow with the number of gauges: panels of
// 1, 10, 100 and 1,000 copies of the default panel's 27 gauges, each copy
// a window tiled on one 1024x768 screen, so the pixels stay about the same
// while the gauges grow from 27 to 27,000. Each case is timed against one
// plain copy of the screen's framebuffer in the same run; the ratios and
// their growth per 10x gauges are printed at the end (x10 is linear).
//
// Cases: a steady cycle with the panel composed (nothing changes), a
// cycle in flight (heading and engine speed change), a cycle in which
// every gauge is drawn again, the steady and in-flight cycles as `run`
// makes them (a panel placed without a drawing: nothing drawn), and
// loading (reading the panel.cfg text, placing, closing). Beside them:
// loading windows that share one background, and panels of 10,000 to
// 200,000 one-pixel gauges in one window.
//
// `panel_scaling_benchmark --write-tiled GAUGES FOLDER` writes the tiled
// panel of about that many gauges as FOLDER/panel.cfg, with a script of a
// few cycles beside it (FOLDER/cycles.script), and runs nothing: for
// timing `panel-host run --panel FOLDER FOLDER/cycles.script` whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/core/panel.h"
#include "host/panel_files/panel_config.h"
#include "host/renderer/panel_drawing.h"
#include "platform/standin/standin_control.h"
#include "repeated_start.h"
#include "scratch_folder.h"

namespace {

void ignore_line(void*, const char*) {}

constexpr int SCREEN_WIDTH = 1024, SCREEN_HEIGHT = 768;

void set_up_standins() {
    standin_set_log_sink(ignore_line, nullptr);
    standin_set_data_folder(PANEL_HOST_DATA_DIR);
    static int main_window;
    standin_register_window("FS98MAIN", &main_window);
}

// The default panel's gauges as placed on its screen: one copy's lines.
struct GaugeLine {
    std::string name;   // MODULE!GAUGE
    int x, y, width, height;
    std::string parameter;
};

std::vector<GaugeLine> default_gauges(std::string& error) {
    EventLog log;
    Panel panel{log};
    PanelConfig config;
    panel.set_modules_folder(GAUGE_MODULES_DIR);
    std::vector<GaugeLine> lines;
    if (!read_panel_config(DEFAULT_PANEL_FILE, config, &error) || !place_panel(panel, config, &error)) return lines;
    for (const auto& gauge : panel.gauges())
        lines.push_back({gauge->module->name() + "!" + gauge->header->title, gauge->x, gauge->y, gauge->width,
                         gauge->height, gauge->has_parameter ? gauge->parameter : ""});
    return lines;
}

const std::vector<GaugeLine>& copy_lines() {
    static std::string error;
    static const std::vector<GaugeLine> lines = default_gauges(error);
    if (lines.empty()) std::fprintf(stderr, "the default panel did not load: %s\n", error.c_str());
    return lines;
}

// copies windows, each the default panel's screen shrunk to one tile of a
// near-square grid; with a background, every window shows the main panel's.
std::string window_name(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Window%02d", n);
    return name;
}

std::string tiled_panel(int copies, bool background) {
    int columns = static_cast<int>(std::ceil(std::sqrt(double(copies))));
    int rows = (copies + columns - 1) / columns;
    std::string text = "[Window Titles]\n";
    for (int n = 0; n < copies; ++n) text += window_name(n) + "=Copy\n";
    char line[256];
    for (int n = 0; n < copies; ++n) {
        text += "[" + window_name(n) + "]\n";
        if (n > 0) text += "ident=" + std::to_string(1000 + n) + "\nvisible=1\n";
        std::snprintf(line, sizeof line, "size_mm=%d,%d\nwindow_pos=%.6f,%.6f\nwindow_size=%.6f,%.6f\n", SCREEN_WIDTH,
                      SCREEN_HEIGHT, double(n % columns) / columns, double(n / columns) / rows, 1.0 / columns, 1.0 / rows);
        text += line;
        text += background ? "file=main_panel.bmp\n" : "background_color=40,44,50\n";
        int k = 0;
        for (const GaugeLine& gauge : copy_lines()) {
            std::snprintf(line, sizeof line, "gauge%02d=%s, %d, %d, %d, %d%s%s\n", k++, gauge.name.c_str(), gauge.x,
                          gauge.y, gauge.width, gauge.height, gauge.parameter.empty() ? "" : ", ",
                          gauge.parameter.c_str());
            text += line;
        }
    }
    return text;
}

// One-pixel switches in one window, as many as asked for.
std::string one_pixel_panel(int gauges) {
    std::string text = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=1024,768\nbackground_color=40,44,50\n";
    char line[128];
    for (int n = 0; n < gauges; ++n) {
        std::snprintf(line, sizeof line, "gauge%02d=VORNAK_L_LIGHT_SW!VORNAK LNDG LT SW TOLVANE, %d, %d, 1, 1\n", n,
                      n % SCREEN_WIDTH, n / SCREEN_WIDTH % SCREEN_HEIGHT);
        text += line;
    }
    return text;
}

// Read from text, as a panel.cfg in the default panel's folder.
bool load_panel(Panel& panel, PanelConfig& config, const std::string& text, std::string& error) {
    panel.set_modules_folder(GAUGE_MODULES_DIR);
    panel.set_cycle_start_hook([] { standin_begin_cycle(); });
    config.folder = DEFAULT_PANEL_FILE;
    return parse_panel_config(text, "panel.cfg", config, &error) && place_panel(panel, config, &error);
}

// A tiled panel, placed and run a few cycles so that every picture, glyph
// and turned needle is prepared; one at a time is kept.
struct TiledPanel {
    int copies;
    EventLog log;
    Panel panel{log};
    PanelConfig config;
    std::unique_ptr<PanelDrawing> drawing;
    std::string error;

    explicit TiledPanel(int count) : copies(count) {
        if (!load_panel(panel, config, tiled_panel(copies, false), error)) return;
        drawing = std::make_unique<PanelDrawing>(panel, &config);
        // Lights and radios on; the hour meters stay still.
        panel.tokens().set(773, 1.0);
        panel.tokens().set(10, 1.0);
        panel.tokens().set(135, 40000.0);
        panel.cycle(3);
        drawing->paint();
    }
};

std::unique_ptr<TiledPanel> kept_panel;

TiledPanel* tiled(benchmark::State& state) {
    int copies = static_cast<int>(state.range(0)) / 27;
    if (kept_panel == nullptr || kept_panel->copies != copies) {
        kept_panel.reset();
        kept_panel = std::make_unique<TiledPanel>(copies);
    }
    if (kept_panel->drawing != nullptr) return kept_panel.get();
    state.SkipWithError(("the tiled panel did not load: " + kept_panel->error).c_str());
    return nullptr;
}

void cycle_and_compose(TiledPanel& tiled) {
    tiled.panel.cycle(1);
    const Image& image = tiled.drawing->painter().paint(tiled.panel, &tiled.config, false);
    benchmark::DoNotOptimize(image.pixels.data());
    benchmark::ClobberMemory();
}

// The heading and engine speed change every cycle, as in flight.
void vary(Panel& panel, int& step) {
    step = (step + 1) % 360;
    panel.tokens().set(83, step);
    panel.tokens().set(135, 30000.0 + step * 50.0);
}

void BM_Steady(benchmark::State& state) {
    TiledPanel* panel = tiled(state);
    if (panel == nullptr) return;
    // Needles that turn at a limited rate settle first.
    for (int i = 0; i < 300; ++i) cycle_and_compose(*panel);
    for (auto _ : state) cycle_and_compose(*panel);
}

// A tiled panel as `run` holds it for a script that asks for no picture:
// placed without a panel drawing, so nothing is drawn or asked for ahead.
struct RunPanel {
    EventLog log;
    Panel panel{log};
    PanelConfig config;
    std::string error;
    bool loaded = false;

    explicit RunPanel(int copies) {
        loaded = load_panel(panel, config, tiled_panel(copies, false), error);
        if (!loaded) return;
        panel.tokens().set(773, 1.0);
        panel.tokens().set(10, 1.0);
        panel.tokens().set(135, 40000.0);
        panel.cycle(3);
    }
};

RunPanel* run_panel(benchmark::State& state, std::unique_ptr<RunPanel>& kept) {
    // One panel at a time: the drawn one goes first.
    kept_panel.reset();
    kept = std::make_unique<RunPanel>(static_cast<int>(state.range(0)) / 27);
    if (kept->loaded) return kept.get();
    state.SkipWithError(("the tiled panel did not load: " + kept->error).c_str());
    return nullptr;
}

// A steady cycle as `run` makes it.
void BM_RunCycle(benchmark::State& state) {
    std::unique_ptr<RunPanel> kept;
    RunPanel* panel = run_panel(state, kept);
    if (panel == nullptr) return;
    for (int i = 0; i < 300; ++i) panel->panel.cycle(1);
    for (auto _ : state) panel->panel.cycle(1);
}

// A cycle in flight as `run` makes it.
void BM_RunInFlight(benchmark::State& state) {
    std::unique_ptr<RunPanel> kept;
    RunPanel* panel = run_panel(state, kept);
    if (panel == nullptr) return;
    int step = 0;
    for (auto _ : state) {
        vary(panel->panel, step);
        panel->panel.cycle(1);
    }
}

void BM_InFlight(benchmark::State& state) {
    TiledPanel* panel = tiled(state);
    if (panel == nullptr) return;
    int step = 0;
    for (auto _ : state) {
        vary(panel->panel, step);
        cycle_and_compose(*panel);
    }
}

void BM_EveryGaugeChanges(benchmark::State& state) {
    TiledPanel* panel = tiled(state);
    if (panel == nullptr) return;
    int step = 0;
    for (auto _ : state) {
        vary(panel->panel, step);
        for (const auto& gauge : panel->panel.gauges()) panel->drawing->renderer().mark_changed(*gauge);
        cycle_and_compose(*panel);
    }
}

void load_and_close(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        EventLog log;
        auto panel = std::make_unique<Panel>(log);
        PanelConfig config;
        std::string error;
        if (!load_panel(*panel, config, text, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(panel->gauges().data());
    }
}

void BM_Load(benchmark::State& state) {
    kept_panel.reset();
    load_and_close(state, tiled_panel(static_cast<int>(state.range(0)) / 27, false));
}

void BM_LoadSharingABackground(benchmark::State& state) {
    kept_panel.reset();
    load_and_close(state, tiled_panel(static_cast<int>(state.range(0)) / 27, true));
}

void BM_LoadOnePixelGauges(benchmark::State& state) {
    kept_panel.reset();
    load_and_close(state, one_pixel_panel(static_cast<int>(state.range(0))));
}

// The baseline: one plain copy of a framebuffer the screen's size.
void BM_FramebufferCopy(benchmark::State& state) {
    std::vector<std::uint32_t> source(SCREEN_WIDTH * SCREEN_HEIGHT, 0xFF202020u), target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof source[0]);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

// The machine may be busy: each ratio takes the fastest of a few runs,
// unless --benchmark_repetitions says how many.
constexpr int REPETITIONS = 5;

void gauge_counts(benchmark::internal::Benchmark* benchmark) {
    for (int gauges : {27, 270, 2700, 27000}) benchmark->Arg(gauges);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FramebufferCopy);
BENCHMARK(BM_Steady)->Apply(gauge_counts);
BENCHMARK(BM_InFlight)->Apply(gauge_counts);
BENCHMARK(BM_EveryGaugeChanges)->Apply(gauge_counts);
BENCHMARK(BM_RunCycle)->Apply(gauge_counts);
BENCHMARK(BM_RunInFlight)->Apply(gauge_counts);
BENCHMARK(BM_FramebufferCopy);
BENCHMARK(BM_Load)->Apply(gauge_counts);
BENCHMARK(BM_LoadSharingABackground)->Arg(270)->Arg(2700)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOnePixelGauges)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Keeps the fastest CPU time per iteration of each case and size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            // In seconds, whatever unit the case is shown in.
            double seconds = run.cpu_accumulated_time / double(run.iterations);
            double& fastest = fastest_[run.run_name.function_name][run.run_name.args];
            fastest = fastest > 0 ? std::min(fastest, seconds) : seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::map<std::string, double>> fastest_;
};

}  // namespace

// The tiled panel and a script for `run`, written into folder.
int write_tiled(const char* gauges, const char* folder) {
    int copies = std::max(1, std::atoi(gauges) / 27);
    std::string text = tiled_panel(copies, false);
    if (copy_lines().empty()) return 1;
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / "panel.cfg") << text;
    std::ofstream(std::filesystem::path(folder) / "cycles.script") << "cycle 10\n";
    std::printf("%d gauges in %s/panel.cfg\n", copies * static_cast<int>(copy_lines().size()), folder);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-tiled") == 0) {
        set_up_standins();
        return write_tiled(argv[2], argv[3]);
    }
    if (!start_repeated(argc, argv, REPETITIONS)) return 1;

    // The tachometers keep their hour file in the current directory.
    ScratchFolder folder("panel_scaling_benchmark");
    if (!folder.ok()) return 1;
    set_up_standins();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    kept_panel.reset();
    benchmark::Shutdown();
    standin_set_log_sink(nullptr, nullptr);
    folder.leave();

    double copy = reporter.fastest_["BM_FramebufferCopy"][""];
    if (!(copy > 0)) return 0;
    std::printf("\nframebuffer copy (1024x768): %.3f ms\n", copy * 1e3);
    std::printf("%-28s %10s %12s %12s %10s\n", "case", "gauges", "ms", "/ copy", "growth");
    for (const auto& [name, sizes] : reporter.fastest_) {
        if (name == "BM_FramebufferCopy") continue;
        std::vector<std::pair<long, double>> ordered;
        for (const auto& [args, seconds] : sizes) ordered.emplace_back(std::stol(args), seconds);
        std::sort(ordered.begin(), ordered.end());
        for (size_t i = 0; i < ordered.size(); ++i) {
            char growth[32] = "";
            if (i > 0) {
                // Per 10x gauges, whatever the step between the sizes.
                double steps = std::log10(double(ordered[i].first) / ordered[i - 1].first);
                std::snprintf(growth, sizeof growth, "x%.1f", std::pow(ordered[i].second / ordered[i - 1].second, 1.0 / steps));
            }
            std::printf("%-28s %10ld %12.3f %12.2f %10s\n", name.c_str() + 3, ordered[i].first, ordered[i].second * 1e3,
                        ordered[i].second / copy, growth);
        }
    }
    return 0;
}
