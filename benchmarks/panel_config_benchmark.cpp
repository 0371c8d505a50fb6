// Reading a panel.cfg of many windows against one plain pass over the same
// text (splitting it into lines and finding each '='), in one run, at 4,000
// and 40,000 windows. The parser is linear when its ratio to the pass stays
// the same from the small file to the large one; each duplicate check is a
// hash lookup, so it should.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "benchmarks/line_pass.h"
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

BENCHMARK(BM_LinePass)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePanelConfig)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            std::string name = run.benchmark_name();
            // The argument ends the benchmark's name. "/40000" can't match the small run, whereas
            // "/4000" would match both.
            bool large = name.find("/40000") != std::string::npos;
            // Per iteration, in the unit set at registration: milliseconds here for both
            // benchmarks, so the unit cancels in the ratios.
            double seconds = run.GetAdjustedRealTime();
            if (name.find("LinePass") != std::string::npos) (large ? pass_large_ : pass_small_) = seconds;
            if (name.find("ParsePanelConfig") != std::string::npos) (large ? parse_large_ : parse_small_) = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Zero means that no time was recorded, as when a filter leaves the benchmark out.
    double pass_small_ = 0, pass_large_ = 0, parse_small_ = 0, parse_large_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Guards the divisions below. A parse of 30 ms over a pass of 10 ms prints 3.00.
    if (reporter.pass_small_ > 0 && reporter.pass_large_ > 0)
        std::printf("parse / line pass: %.2f at 4,000 windows, %.2f at 40,000\n", reporter.parse_small_ / reporter.pass_small_,
                    reporter.parse_large_ / reporter.pass_large_);
    return 0;
}
