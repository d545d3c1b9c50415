// Runs the benchmarks in a shuffled order, and ends with one line for each figure.
#include <benchmark/benchmark.h>
#include <exception>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

/// A median, or the ratio of two. A benchmark's name stands for its processor time, and a counter
/// goes by its own name.
struct Figure {
    char const* name;
    char const* median;
    char const* divided_by = nullptr;
};

constexpr Figure kFigures[] = {
    {"cached_lookup", "cached_lookup/names:1000", "dlsym_strtod"},
    {"builtin_call", "builtin_call", "dlsym_strtod"},
    {"call_allocations", "allocations"},
    {"table_growth", "cached_lookup/names:100000", "cached_lookup/names:1000"},
    {"path_growth", "uncached_lookup/folders:1000", "uncached_lookup/folders:10"},
    {"startup_growth", "configure_and_destroy/builtins:20000",
     "configure_and_destroy/builtins:2000"},
    {"module_growth", "load_and_destroy/files:20000", "load_and_destroy/files:2000"},
    {"name_bytes", "bytes_per_name"},
};

/// Shows and keeps the medians alone.
class MedianReporter final : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(std::vector<Run> const& runs) override {
        for (Run const& run : runs) {
            if (run.aggregate_name != "median") continue;
            ConsoleReporter::ReportRuns({run});
            auto const& name = run.run_name;
            medians_[name.function_name + (name.args.empty() ? "" : "/" + name.args)] =
                run.GetAdjustedCPUTime();
            for (auto const& [counter, value] : run.counters) medians_[counter] = value;
        }
    }

    /// Leaves out the figures whose benchmarks were filtered away.
    void print_figures() const {
        std::cout << '\n' << std::setprecision(3);
        for (auto const& [name, median, divided_by] : kFigures) {
            if (!medians_.contains(median) || (divided_by && !medians_.contains(divided_by)))
                continue;
            double const divisor = divided_by ? medians_.at(divided_by) : 1;
            std::cout << name << ' ' << medians_.at(median) / divisor << '\n';
        }
    }

private:
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) try {
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 2;

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_figures();
    return 0;
} catch (std::exception const& error) {
    std::cerr << "bvg-bench: " << error.what() << '\n';
    return 1;
}
