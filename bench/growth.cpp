// How costs grow with the number of folders, builtins, files and names.
#include <algorithm>
#include <malloc.h>

#include "bench/measurements.hpp"
#include "bench/scenery.hpp"
#include "g_dispatcher2/Glm_file.hpp"

namespace bench {
namespace {

constexpr int kSearches = 5'000;

void load_files(test::World& world, int first, int files) {
    for (int number = first; number < first + files; ++number) {
        Gfh_GANTRO_fn const* const function = world.lookup(name_of(number))->as_gantro_fn();
        require(function != nullptr, "every file is found");
        function->get_LoadModule()->load();
    }
}

double loading_time_from(int first, int files) {
    test::World world;
    put_code_folders_on_path(world, first / kFilesPerFolder, files / kFilesPerFolder);

    double const loading = time_of([&] { load_files(world, first, files); });
    auto const is_loaded = [](auto const& file) { return file.second->is_loaded(); };
    require(std::ranges::count_if(world.dispatcher().file_modules, is_loaded) == files,
            "every file is loaded");
    return loading + time_of([&] { world.stop(); });
}

/// With the allocator's own overhead, and the blocks that it maps separately.
double heap_bytes() {
    auto const heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

}  // namespace

double uncached_lookup_time(int folders) {
    test::World world;
    put_code_folders_on_path(world, 0, folders);
    int const last_file = folders * kFilesPerFolder - 1;
    int const funcidx = world.index(name_of(last_file));
    int argument_class = world.class_index("double");
    Gdispatcher& dispatcher = world.dispatcher();

    Gfunction_handle* found = nullptr;
    auto const search = [&] {
        dispatcher.cache_invalidate(funcidx, Gdispatcher::Silent);
        found = dispatcher.lookup(nullptr, funcidx, 1, &argument_class, Gdispatcher::Throw);
    };
    double const time = time_of(search, kSearches);
    require(world.file_of(found) == code_file_of(last_file), "the last folder's file is found");
    return time;
}

double startup_time(int builtins) {
    test::World world(test::World::Deferred);
    add_idle_builtins(world, builtins);

    double const configuring = time_of([&] { world.start(); });
    require(world.dispatcher().is_builtin_function(test::wide(name_of(builtins - 1))),
            "the manifest is read to its end");
    return configuring + time_of([&] { world.stop(); });
}

/// The mean over all the files, so that few files are no fresher in the system's caches than many.
double loading_time(int files) {
    double total = 0;
    for (int first = 0; first < kFiles; first += files) total += loading_time_from(first, files);
    return total * files / kFiles;
}

double bytes_per_name(int names) {
    test::World world;
    double const before = heap_bytes();
    intern_names(world, names);
    double const bytes = heap_bytes() - before;
    require(bytes > 0, "the heap is measured");
    return bytes / names;
}

}  // namespace bench
