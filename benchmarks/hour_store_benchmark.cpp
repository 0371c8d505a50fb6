// One accrual step with its save, the hour file replaced atomically (as the
// gauge does) against the plain truncate-and-write in place, in one run.
// The ratio is printed at the end; the atomic save should stay within three
// times the plain one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hour_store.h"
#include "scratch_folder.h"

namespace {

// Every run counts from the same place, in a folder of its own.
void start_counting() {
    drum_thousands = drum_hundreds = drum_tens = drum_units = 0;
    tenths_count = 108;
    engine_running = gate_now = gate_mark = 0;
}

void BM_AtomicReplace(benchmark::State& state) {
    start_counting();
    hour_file_save();
    for (auto _ : state) {
        hours_accrue(1.0, 0.0);
        benchmark::ClobberMemory();
    }
}

// The step as the gauge runs it, with the save truncating the hour file in
// place instead.
void BM_TruncateAndWrite(benchmark::State& state) {
    start_counting();
    hour_file_save();
    for (auto _ : state) {
        if (hours_count(1.0, 0.0)) {
            const s32 values[HOUR_FILE_INTEGERS] = {drum_thousands, drum_hundreds, drum_tens, drum_units,
                                                    tenths_count};
            hour_file_write(HOUR_FILE_NAME, values);
        }
        hours_roll_units();
        benchmark::ClobberMemory();
    }
}

// Real time: the saves wait on the file system more than on the processor.
BENCHMARK(BM_TruncateAndWrite)->UseRealTime();
BENCHMARK(BM_AtomicReplace)->UseRealTime();

// Keeps the per-iteration real times so the ratio can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double seconds = run.GetAdjustedRealTime();
            if (run.benchmark_name().find("AtomicReplace") != std::string::npos) atomic_ = seconds;
            if (run.benchmark_name().find("TruncateAndWrite") != std::string::npos) plain_ = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double atomic_ = 0, plain_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // In the current directory, like the gauge's own hour file.
    ScratchFolder folder("hour_store_benchmark");
    if (!folder.ok()) return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    folder.leave();
    if (reporter.atomic_ > 0 && reporter.plain_ > 0)
        std::printf("atomic replace / truncate-and-write: %.2f\n", reporter.atomic_ / reporter.plain_);
    return 0;
}
