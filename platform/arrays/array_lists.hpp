// Contexts that track what a call allocates. They nest, and belong to the calling thread.
#pragma once

#include <span>

#include "platform/arrays/array.hpp"

namespace matrix {

/// From now on new temporaries join a fresh list. An array leaves its list when it is destroyed,
/// leaves scope 0, passes through from_gantro or becomes an element of another array.
BVG_EXPORT void pushArrayListContext();
/// Destroys what is still on the list, except `keep`, which moves to the enclosing list. When
/// `unwinding`, the call failed and nothing is kept.
BVG_EXPORT void popArrayListContext(std::span<gxArray_tag* const> keep, bool unwinding);
BVG_EXPORT bool isArrayListContextEmpty();

/// The same for the blocks that gxFreeEx frees.
BVG_EXPORT void pushAllocListContext();
BVG_EXPORT void popAllocListContext();

}  // namespace matrix
