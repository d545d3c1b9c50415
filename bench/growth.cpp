// How costs grow with the number of folders, builtins, files and names.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench/scenery.hpp"
#include "g_dispatcher2/Glm_file.hpp"

namespace bench {
namespace {

int size_of(benchmark::State const& state) { return static_cast<int>(state.range()); }

void uncached_lookup(benchmark::State& state) {
    test::World world;
    put_code_folders_on_path(world, size_of(state));
    int const last_file = size_of(state) * kFilesPerFolder - 1;
    int const funcidx = world.index(name_of(last_file));
    int argument_class = world.class_index("double");
    Gdispatcher& dispatcher = world.dispatcher();

    Gfunction_handle* found = nullptr;
    for ([[maybe_unused]] auto _ : state) {
        dispatcher.cache_invalidate(funcidx, Gdispatcher::Silent);
        found = dispatcher.lookup(nullptr, funcidx, 1, &argument_class, Gdispatcher::Throw);
    }
    require(world.file_of(found) == code_file_of(last_file), "the last folder's file is found");
}
BENCHMARK(uncached_lookup)
    ->ArgName("folders")
    ->Arg(10)
    ->Arg(kMostFolders)
    ->Iterations(2'000)
    ->Repetitions(15);

void configure_and_destroy(benchmark::State& state) {
    test::World world(test::World::Deferred);
    add_idle_builtins(world, size_of(state));
    std::u16string const last_builtin = test::wide(name_of(size_of(state) - 1));

    for ([[maybe_unused]] auto _ : state) {
        world.start();
        require(world.dispatcher().is_builtin_function(last_builtin), "the manifest is read");
        world.stop();
    }
}
BENCHMARK(configure_and_destroy)
    ->ArgName("builtins")
    ->Arg(2'000)
    ->Arg(20'000)
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond);

void load_and_destroy(benchmark::State& state) {
    test::World world;
    put_code_folders_on_path(world, size_of(state) / kFilesPerFolder);

    for ([[maybe_unused]] auto _ : state) {
        for (int number = 0; number < size_of(state); ++number) {
            Gfh_GANTRO_fn const* const function = world.lookup(name_of(number))->as_gantro_fn();
            require(function != nullptr, "every file is found");
            function->get_LoadModule()->load();
        }
        auto const is_loaded = [](auto const& file) { return file.second->is_loaded(); };
        require(std::ranges::count_if(world.dispatcher().file_modules, is_loaded) == size_of(state),
                "every file is loaded");
        world.stop();
    }
}
BENCHMARK(load_and_destroy)
    ->ArgName("files")
    ->Arg(2'000)
    ->Arg(kMostFolders* kFilesPerFolder)
    ->Iterations(1)
    ->Repetitions(7)
    ->Unit(benchmark::kMillisecond);

/// With the allocator's own overhead, and the blocks that it maps separately.
double heap_bytes() {
    auto const heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

void intern(benchmark::State& state) {
    test::World world;
    double const before = heap_bytes();
    for ([[maybe_unused]] auto _ : state) intern_names(world, size_of(state));
    double const bytes = heap_bytes() - before;

    require(bytes > 0, "the heap is measured");
    state.counters["bytes_per_name"] = bytes / size_of(state);
}
BENCHMARK(intern)->ArgName("names")->Arg(100'000)->Iterations(1)->Repetitions(3)->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace bench
