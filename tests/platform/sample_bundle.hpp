#pragma once

#include "platform/export.hpp"

namespace test {

/// The interface of the sample bundle's service.
class BVG_EXPORT ICounter {
public:
    virtual ~ICounter() = default;
    virtual int next() = 0;
};

}  // namespace test
