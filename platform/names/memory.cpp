#include "platform/names/memory.hpp"

#include <cstdlib>
#include <new>

void* ktMalloc(std::size_t bytes) { return std::malloc(bytes); }

void* ktCalloc(std::size_t count, std::size_t bytes_each) { return std::calloc(count, bytes_each); }

void* ktMallocWithCheck(std::size_t bytes) {
    void* block = ktMalloc(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

void ktFree(void* block) { std::free(block); }
