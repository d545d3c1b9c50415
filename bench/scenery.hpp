// What the benchmarks put into the worlds that they measure.
#pragma once

#include <string>

#include "tests/support/world.hpp"

namespace bench {

/// Ends the run unless a benchmark measures what it claims to.
void require(bool holds, char const* claim);

/// A name of 12 characters; each number has its own.
std::string name_of(int number);

/// Interns the names of the numbers below `count`.
void intern_names(test::World& world, int count);

/// An idle library whose builtins are named for the numbers below `count`.
void add_idle_builtins(test::World& world, int count);

inline constexpr int kFilesPerFolder = 20;
inline constexpr int kFiles = 20'000;

/// Sets the path to a run of the folders of code files that all worlds share. Folder by folder, the
/// files are named for the numbers from 0.
void put_code_folders_on_path(test::World& world, int first, int folders);
/// The full path of one of those files.
std::string code_file_of(int number);

}  // namespace bench
