// Replaces every form of the global `new` and `delete` but the aligned ones, which the libraries of
// the program then call too. A form left out would pair another library's `new` with this `delete`.
#include "tests/support/failing_allocation.hpp"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kUnarmed = static_cast<std::size_t>(-1);

thread_local std::size_t requests_to_grant = kUnarmed;
thread_local bool struck = false;

void* Allocate(std::size_t size) {
    if (requests_to_grant != kUnarmed && requests_to_grant-- == 0) {
        struck = true;
        throw std::bad_alloc();
    }
    if (void* const block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept {
    try {
        return Allocate(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

}  // namespace

test::FailingAllocation::~FailingAllocation() { requests_to_grant = kUnarmed; }

void test::FailingAllocation::arm(std::size_t granted) {
    requests_to_grant = granted;
    ::struck = false;
}

bool test::FailingAllocation::struck() const { return ::struck; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return AllocateOrNull(size);
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { std::free(block); }
void operator delete(void* block, std::nothrow_t const&) noexcept { std::free(block); }
void operator delete[](void* block, std::nothrow_t const&) noexcept { std::free(block); }
