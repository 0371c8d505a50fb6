// Reading a panel.cfg of many windows against one plain pass over the same
// text (splitting it into lines and finding each '='), in one run, at 50 to
// 200,000 windows (10 kB to 40 MB). The parser is linear when its ratio to
// the pass stays the same from the small file to the large one; each
// duplicate check is a hash lookup, so it should.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "benchmarks/line_pass.h"
#include "benchmarks/repeated_start.h"
#include "host/panel_files/panel_config.h"

namespace {

// Lists the window titles first, then a section per window under the same name. %02d is a minimum
// width, so window 7 is Window07 and window 39999 is Window39999, and no two names collide.
std::string panel_text(int windows) {
    std::string text = "[Window Titles]\n";
    char line[320];
    for (int n = 0; n < windows; ++n) {
        std::snprintf(line, sizeof line, "Window%02d=Window number %d\n", n, n);
        text += line;
    }
    for (int n = 0; n < windows; ++n) {
        // The idents stay distinct too: 0 for the first window, then 1001, 1002 and so on.
        // snprintf cuts an overlong section without failing; the longest here, at n = 39999, is
        // about 154 characters of the 320.
        std::snprintf(line, sizeof line,
                      "[Window%02d]\nident=%d\nsize_mm=200,100\nposition=%d\nvisible=%d\nzorder=%d\n"
                      "gauge00=marvik!ToggleGPS, 10, 10\ngauge01=marvik!ToggleYoke, 40, 10, 50, 50, %d\n",
                      n, n == 0 ? 0 : 1000 + n, n % 9, n % 2, n % 3, n);
        text += line;
    }
    return text;
}

// Builds the text on the first request for a size and keeps it, outside the timed loops. The
// reference stays valid when the other size is added, since a std::map doesn't move its elements.
const std::string& text_of(int windows) {
    static std::map<int, std::string> texts;
    auto found = texts.find(windows);
    if (found == texts.end()) found = texts.emplace(windows, panel_text(windows)).first;
    return found->second;
}

void BM_LinePass(benchmark::State& state) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(line_pass(text));
}

void BM_ParsePanelConfig(benchmark::State& state) {
    const std::string& text = text_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh config per iteration, so making and destroying it count in the measured time.
        PanelConfig config;
        std::string error;
        bool parsed = parse_panel_config(text, "panel.cfg", config, &error);
        benchmark::DoNotOptimize(parsed);
        if (!parsed || config.windows.size() != static_cast<size_t>(state.range(0))) state.SkipWithError(error.c_str());
    }
}

// About 10 kB, 800 kB, 8 MB and 40 MB of text.
void window_counts(benchmark::internal::Benchmark* benchmark) {
    for (int windows : {50, 4000, 40000, 200000}) benchmark->Arg(windows);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LinePass)->Apply(window_counts);
BENCHMARK(BM_ParsePanelConfig)->Apply(window_counts);

// The fastest time of each case and size: the machine may be busy.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
            double seconds = run.real_accumulated_time / double(run.iterations);
            auto& kept = run.run_name.function_name.find("LinePass") != std::string::npos ? pass_ : parse_;
            double& fastest = kept[std::stoi(run.run_name.args)];
            fastest = fastest > 0 ? std::min(fastest, seconds) : seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<int, double> pass_, parse_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!start_repeated(argc, argv, 3)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Growth per 10x windows, whatever the step between the sizes (x10: linear).
    std::printf("\n%10s %10s %12s %10s %14s %10s\n", "windows", "kB", "parse ms", "growth", "/ line pass", "growth");
    int previous = 0;
    for (const auto& [windows, parse] : reporter.parse_) {
        double pass = reporter.pass_[windows];
        char growth[16] = "", ratio_growth[16] = "";
        if (previous > 0 && pass > 0) {
            double steps = std::log10(double(windows) / previous);
            std::snprintf(growth, sizeof growth, "x%.1f", std::pow(parse / reporter.parse_[previous], 1.0 / steps));
            std::snprintf(ratio_growth, sizeof ratio_growth, "x%.2f",
                          std::pow(parse / pass / (reporter.parse_[previous] / reporter.pass_[previous]), 1.0 / steps));
        }
        std::printf("%10d %10zu %12.3f %10s %14.2f %10s\n", windows, text_of(windows).size() / 1024, parse * 1e3, growth,
                    pass > 0 ? parse / pass : 0.0, ratio_growth);
        previous = windows;
    }
    return 0;
}
