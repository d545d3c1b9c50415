// Each measurement makes a world of its own, and raises unless it measured what it claims to.
// Times are processor time, in nanoseconds.
#pragma once

#include <chrono>
#include <ctime>

namespace bench {

/// The yardstick: one `dlsym` of a function of the C library.
double dlsym_time();
/// One repeated lookup of a path function from a code file, with that many other names interned.
double cached_lookup_time(int names);
/// That lookup for a builtin that does nothing, and its dispatch.
double builtin_call_time();
double builtin_call_allocations();

/// One lookup, with nothing cached, of a file in the last of that many folders.
double uncached_lookup_time(int folders);
/// Configuring a dispatcher with that many builtins, and destroying it.
double startup_time(int builtins);
/// Finding and loading that many code files, and destroying the dispatcher.
double loading_time(int files);
/// What the heap grows by for each of that many new names.
double bytes_per_name(int names);

/// The mean over that many rounds.
template <class Work>
double time_of(Work work, int rounds = 1) {
    using Ticks = std::chrono::duration<double, std::ratio<1, CLOCKS_PER_SEC>>;
    std::clock_t const start = std::clock();
    for (int round = 0; round < rounds; ++round) work();
    Ticks const spent(std::clock() - start);
    return std::chrono::duration<double, std::nano>(spent).count() / rounds;
}

}  // namespace bench
