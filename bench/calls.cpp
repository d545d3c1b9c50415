// What every call of a program costs, and the yardstick for it.
#include <dlfcn.h>

#include "bench/measurements.hpp"
#include "bench/scenery.hpp"
#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "tests/costs/allocations.hpp"

namespace bench {
namespace {

constexpr int kRounds = 200'000;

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

/// Answers what `measure` says of the calls that follow the first, which loads the library.
template <class Measure>
double measure_builtin_call(Measure measure) {
    test::World world(test::World::Deferred);
    add_idle_builtins(world, 1);
    CallSite site(world, name_of(0));
    site.call();

    Gfunction_handle* called = nullptr;
    double const result = measure([&] { called = site.call(); });
    require(world.file_of(called) == "builtin", "the builtin is called");
    return result;
}

}  // namespace

double dlsym_time() {
    void* found = nullptr;
    double const time = time_of([&] { found = dlsym(RTLD_DEFAULT, "strtod"); }, kRounds);
    require(found != nullptr, "dlsym finds the function");
    return time;
}

double cached_lookup_time(int names) {
    test::World world;
    intern_names(world, names);
    CallSite site(world, "callee");
    site.lookup();

    Gfunction_handle* found = nullptr;
    double const time = time_of([&] { found = site.lookup(); }, kRounds);
    require(world.file_of(found) == "library/callee.g", "the path function is found");
    return time;
}

double builtin_call_time() {
    return measure_builtin_call([](auto call) { return time_of(call, kRounds); });
}

double builtin_call_allocations() {
    return measure_builtin_call([](auto call) {
        std::size_t const before = test::allocation_count();
        require(before > 0, "allocations are counted");
        call();
        return static_cast<double>(test::allocation_count() - before);
    });
}

}  // namespace bench
