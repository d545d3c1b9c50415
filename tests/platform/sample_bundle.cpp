/*
 * Registers Counter as the service of the sample bundle; a new instance first answers 1.
 */
#include "tests/platform/sample_bundle.hpp"

#include "platform/bundles/bundle_entry.hpp"

namespace {

class Counter : public test::ICounter {
public:
    int next() override { return ++count_; }

private:
    int count_ = 0;
};

}  // namespace

BVG_BUNDLE_SERVICE(test::ICounter, Counter)
