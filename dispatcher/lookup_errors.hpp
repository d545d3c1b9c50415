#pragma once

#include <cstddef>
#include <string>

#include "platform/interfaces/function_table.hpp"
#include "platform/interfaces/object_system.hpp"

/// The identifiers under which thread-pool refusals are raised.
inline constexpr char kDisallowedBuiltinId[] = "corvane:threadpool:DisallowedBuiltin";
inline constexpr char kDisallowedClassId[] = "corvane:threadpool:DisallowedClass";
inline constexpr char kNonConcurrentLibraryId[] = "corvane:threadpool:NonConcurrentLibrary";

[[noreturn]] void RaiseUndefinedFunction(IGantroFunctionTable const& table,
                                         std::u16string const& name, bool no_arguments);
/// A raiser that calls it; `table` is borrowed.
ErrorRaiser UndefinedFunctionRaiser(IGantroFunctionTable const& table, bool no_arguments);
/// Raises the mismatch of a name and the `candidate` found for it, also after that has gone.
ErrorRaiser CaseMismatchRaiser(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn* candidate);
/// Raises thread-pool mode's refusal of the class.
ErrorRaiser DisallowedClassRaiser(char const* class_name);

/// Raises the invalid-name error for a name or name part. It needs no dispatcher, so calls that
/// refuse an empty name refuse it alike with one and without one.
[[noreturn]] void RaiseInvalidFunctionName(char const* name);

/// Raises the 64-bit size error for a size that an int cannot hold.
int CheckedSizeToInt(std::size_t const& size);
