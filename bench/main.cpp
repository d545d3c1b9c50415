// Measures each figure repeatedly, and ends with one line `NAME VALUE` for each median.
#include <benchmark/benchmark.h>
#include <exception>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench/measurements.hpp"

namespace bench {
namespace {

struct Figure {
    char const* name;
    int repetitions;
    double (*measure)();
    double (*baseline)() = nullptr;  ///< what a ratio divides by
};

template <double (*measure)(int), int size>
double at() {
    return measure(size);
}

constexpr Figure kFigures[] = {
    {"cached_lookup", 31, at<cached_lookup_time, 1'000>, dlsym_time},
    {"builtin_call", 31, builtin_call_time, dlsym_time},
    {"call_allocations", 3, builtin_call_allocations},
    {"table_growth", 15, at<cached_lookup_time, 100'000>, at<cached_lookup_time, 1'000>},
    {"path_growth", 7, at<uncached_lookup_time, 1'000>, at<uncached_lookup_time, 10>},
    {"startup_growth", 11, at<startup_time, 20'000>, at<startup_time, 2'000>},
    {"module_growth", 5, at<loading_time, 20'000>, at<loading_time, 2'000>},
    {"name_bytes", 3, at<bytes_per_name, 100'000>},
};

/// A shared machine changes its speed from one second to the next, so a baseline is taken just
/// before and just after what is divided by it.
void take_sample(benchmark::State& state, Figure const& figure) {
    for ([[maybe_unused]] auto _ : state) {
        if (figure.baseline) {
            double const before = figure.baseline();
            double const measured = figure.measure();
            double const baseline = (before + figure.baseline()) / 2;
            state.counters = {
                {"value", measured / baseline}, {"ns", measured}, {"ns_baseline", baseline}};
        } else {
            state.counters = {{"value", figure.measure()}};
        }
    }
}

/// Shows the medians alone, and sums them up at the end.
class MedianReporter final : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_None) { summary_ << std::setprecision(3); }

    void ReportRuns(std::vector<Run> const& runs) override {
        for (Run const& run : runs) {
            if (run.aggregate_name != "median") continue;
            ConsoleReporter::ReportRuns({run});
            summary_ << run.run_name.function_name << ' ' << run.counters.at("value").value << '\n';
        }
    }

    void Finalize() override { GetOutputStream() << '\n' << summary_.str(); }

private:
    std::ostringstream summary_;
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) try {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

    for (bench::Figure const& figure : bench::kFigures) {
        benchmark::RegisterBenchmark(figure.name, bench::take_sample, figure)
            ->Iterations(1)
            ->Repetitions(figure.repetitions)
            ->Unit(benchmark::kMillisecond);
    }
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
} catch (std::exception const& error) {
    std::cerr << "bvg-bench: " << error.what() << '\n';
    return 1;
}
