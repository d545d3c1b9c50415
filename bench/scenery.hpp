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
inline constexpr int kMostFolders = 1000;

/// Sets the path to that many folders of code files, named in path order for the numbers from 0.
/// All worlds share the files.
void put_code_folders_on_path(test::World& world, int folders);
/// The full path of one of those files.
std::string code_file_of(int number);

}  // namespace bench
