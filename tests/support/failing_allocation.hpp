// Running out of memory at a chosen point, for the tests of what a failure leaves behind.
#pragma once

#include <cstddef>

namespace test {

/// While one lives, a single request of the calling thread for memory through `new` raises
/// std::bad_alloc: the one that `arm` chooses, counted from that call. Only a program that links
/// this in has its `new` counted.
class FailingAllocation {
public:
    FailingAllocation() = default;
    ~FailingAllocation();
    FailingAllocation(FailingAllocation const&) = delete;
    FailingAllocation& operator=(FailingAllocation const&) = delete;

    /// With 0 the next request fails, with 1 the one after it, and so on.
    void arm(std::size_t requests_to_grant);
    /// Whether the chosen request came and failed.
    bool struck() const;
};

}  // namespace test
