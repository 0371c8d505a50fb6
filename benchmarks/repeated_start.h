// Starts Google Benchmark with a default number of repetitions that the
// command line can still change: repetitions set on a case in code would
// win over --benchmark_repetitions, so the default goes first among the
// arguments and one given after it wins. The ratios take the fastest
// repetition of each case: the machine may be busy.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// False when an argument was not understood (already reported).
inline bool start_repeated(int argc, char** argv, int repetitions) {
    static std::string repeated;
    repeated = "--benchmark_repetitions=" + std::to_string(repetitions);
    static std::vector<char*> arguments;
    arguments.assign(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), repeated.data());
    arguments.push_back(nullptr);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(count, arguments.data());
}
