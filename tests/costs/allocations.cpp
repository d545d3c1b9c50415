// Counts at the level of malloc, which `new` also goes through.
#include "tests/costs/allocations.hpp"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_OWNS_MALLOC
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SANITIZER_OWNS_MALLOC
#endif
#endif

namespace {
thread_local std::size_t count = 0;
}

std::size_t test::allocation_count() { return count; }

#pragma GCC visibility push(default)
extern "C" {

#ifdef SANITIZER_OWNS_MALLOC

void __sanitizer_malloc_hook(void const volatile* /*block*/, std::size_t /*size*/) { ++count; }

#else

void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t elements, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size) noexcept {
    ++count;
    return __libc_malloc(size);
}

void* calloc(std::size_t elements, std::size_t size) noexcept {
    ++count;
    return __libc_calloc(elements, size);
}

void* realloc(void* block, std::size_t size) noexcept {
    ++count;
    return __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    ++count;
    return __libc_memalign(alignment, size);
}

#endif
}
#pragma GCC visibility pop
