// What every call of a program costs, and the yardstick for it.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include "bench/scenery.hpp"
#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "tests/costs/allocations.hpp"

namespace bench {
namespace {

/// Many short runs, so that the two sides of a ratio meet the same noise.
void in_short_runs(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(200'000)->Repetitions(21);
}

/// A call of `name` with one number, in a user's code file. Another user's file defines "callee".
class CallSite {
public:
    CallSite(test::World& world, std::string const& name) : dispatcher_(world.dispatcher()) {
        world.write("program/caller.g", name + "(1)");
        world.write("library/callee.g", "1");
        world.set_path("program:library:" + world.root.path("toolbox/lang"));
        caller_ = world.function("program/caller.g");
        funcidx_ = world.index(name);

        require(caller_ != nullptr, "the caller is a code file");
        require(dispatcher_.frame_stack && dispatcher_.execution_stack, "both stacks are there");
        require(!Brennvik::builtin_leak_assert_guard::GetGxArrayLeakIndicator(),
                "the leak indicator is off");
    }

    Gfunction_handle* lookup() {
        return dispatcher_.lookup(caller_, funcidx_, 1, &argument_, Gdispatcher::Throw);
    }

    Gfunction_handle* call() {
        Gfunction_handle* const function = lookup();
        gxArray_tag* output;
        function->dispatch(0, &output, 1, &argument_);
        return function;
    }

private:
    Gdispatcher& dispatcher_;
    Gfh_GANTRO_fn* caller_;
    int funcidx_;
    matrix::unique_gxarray_ptr const number_{gxCreateDoubleScalar(1)};
    gxArray_tag* argument_ = number_.get();
};

void dlsym_strtod(benchmark::State& state) {
    void* found = nullptr;
    for ([[maybe_unused]] auto _ : state) found = dlsym(RTLD_DEFAULT, "strtod");
    require(found != nullptr, "dlsym finds the function");
}
BENCHMARK(dlsym_strtod)->Apply(in_short_runs);

void cached_lookup(benchmark::State& state) {
    test::World world;
    intern_names(world, static_cast<int>(state.range()));
    CallSite site(world, "callee");
    site.lookup();

    Gfunction_handle* found = nullptr;
    for ([[maybe_unused]] auto _ : state) found = site.lookup();
    require(world.file_of(found) == "library/callee.g", "the path function is found");
}
BENCHMARK(cached_lookup)->ArgName("names")->Arg(1'000)->Arg(100'000)->Apply(in_short_runs);

void builtin_call(benchmark::State& state) {
    test::World world(test::World::Deferred);
    add_idle_builtins(world, 1);
    CallSite site(world, name_of(0));
    site.call();

    Gfunction_handle* called = nullptr;
    std::size_t const before = test::allocation_count();
    for ([[maybe_unused]] auto _ : state) called = site.call();
    std::size_t const allocations = test::allocation_count() - before;

    require(before > 0, "allocations are counted");
    require(world.file_of(called) == "builtin", "the builtin is called");
    state.counters["allocations"] = {static_cast<double>(allocations),
                                     benchmark::Counter::kAvgIterations};
}
BENCHMARK(builtin_call)->Apply(in_short_runs);

}  // namespace
}  // namespace bench
