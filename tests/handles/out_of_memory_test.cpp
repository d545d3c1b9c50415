// Calls that run out of memory. Their program has a `new` and a `delete` of its own, so that the
// others keep the address checks of a `delete` that does not match its `new`.
#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "platform/arrays/array_lists.hpp"
#include "tests/handles/fixture.hpp"
#include "tests/support/failing_allocation.hpp"

namespace test {
namespace {

using LeakGuard = Brennvik::builtin_leak_assert_guard;

// Without a leak guard what the call leaves behind stays on the test's list; with one, the guard
// frees it too, which must not free it twice. The requests that fail: the first copy, the note of
// it, the second copy.
TEST_F(HandleTest, AnOwningCallerThatRunsOutOfMemoryAsItsInputsAreCopiedIsLeftWhatItHeld) {
    LeakGuard::SetGxArrayLeakIndicator(true);
    FailingAllocation failure;
    std::size_t requests_to_grant = 0;
    f->on_call = [&](int, gxArray_tag** outs, int, gxArray_tag** ins) {
        outs[0] = ins[0];
        outs[1] = gxCreateDoubleScalar(2);
        outs[2] = ins[0];
        failure.arm(requests_to_grant);
    };
    Gprotected_gxArray const input(gxCreateDoubleScalar(5));
    gxArray_tag* in = input.get();

    auto const stack = dispatcher().execution_stack;
    for (bool const guarded : {false, true}) {
        dispatcher().execution_stack = guarded ? stack : nullptr;
        for (requests_to_grant = 0; requests_to_grant < 3; ++requests_to_grant) {
            SCOPED_TRACE(testing::Message() << "guarded " << guarded << ", " << requests_to_grant);
            Arrays owned(3);
            owned[1].reset(gxCreateString("held"));
            matrix::pushArrayListContext();
            EXPECT_THROW(f->dispatch(3, owned.data(), 1, &in), std::bad_alloc);
            EXPECT_TRUE(failure.struck());
            EXPECT_TRUE(matrix::isArrayListContextEmpty());
            matrix::popArrayListContext({}, true);
            EXPECT_EQ(owned[0], nullptr);
            EXPECT_EQ(printed(owned[1].get()), "held");
            EXPECT_EQ(owned[2], nullptr);
            EXPECT_EQ(printed(input.get()), "5");
            EXPECT_EQ(f->get_use_count(), 0);
        }
    }
    dispatcher().execution_stack = stack;
    LeakGuard::SetGxArrayLeakIndicator(false);
}

}  // namespace
}  // namespace test
