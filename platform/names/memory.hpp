// The allocator of buffers whose ownership crosses a library boundary.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/export.hpp"

/// Null when memory runs out.
BVG_EXPORT void* ktMalloc(std::size_t bytes);
BVG_EXPORT void* ktCalloc(std::size_t count, std::size_t bytes_each);
/// Raises std::bad_alloc when memory runs out.
BVG_EXPORT void* ktMallocWithCheck(std::size_t bytes);
BVG_EXPORT void ktFree(void* block);

struct ktDeleter {
    void operator()(void* block) const { ktFree(block); }
};

template <class T>
using ktUniquePtr = std::unique_ptr<T, ktDeleter>;
