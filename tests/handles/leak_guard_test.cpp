/*
 * Checks how a call notices arrays that it created and left behind. The fixture switches the
 * indicator on, and `leaks` runs one body through both output forms. The guard's static flags
 * carry the result from the call to the test, so `leaks` resets the leak flag before each call.
 */
#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "platform/errors/raise.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

using Guard = Brennvik::builtin_leak_assert_guard;

struct LeakGuardTest : HandleTest {
    LeakGuardTest() { Guard::SetGxArrayLeakIndicator(true); }

    /// Whether a call with a raw and with an owning output is seen to leak; both must agree.
    bool leaks(FakeCall const& body) {
        f->on_call = body;
        gxArray_tag* raw = nullptr;
        Guard::SetIsGxArrayLeaking(false);
        f->dispatch(1, &raw, 0, nullptr);
        bool const leaked = Guard::GetIsGxArrayLeaking();
        EXPECT_EQ(gxGetArrayScope(raw), gxSCOPE_RETURNED);

        // Takes over the raw result, which the owning dispatch below then replaces.
        matrix::unique_gxarray_ptr owned(raw);
        Guard::SetIsGxArrayLeaking(false);
        f->dispatch(1, &owned, 0, nullptr);
        EXPECT_EQ(Guard::GetIsGxArrayLeaking(), leaked);
        EXPECT_EQ(printed(owned.get()), "1");
        return leaked;
    }

    FakeCall const leaky = [](int, gxArray_tag** outs, auto...) {
        // Created and dropped without reaching an output: this is the leak.
        gxCreateDoubleScalar(2);
        outs[0] = gxCreateDoubleScalar(1);
    };
};

TEST_F(LeakGuardTest, OnlyAnArrayThatIsLeftBehindCounts) {
    EXPECT_FALSE(leaks(returns({1})));
    EXPECT_TRUE(leaks(leaky));
}

TEST_F(LeakGuardTest, NeedsTheIndicatorAtTheStartAndTheQueryableStack) {
    Arrays kept;
    auto const keeps_one = [&](int, gxArray_tag** outs, auto...) {
        // Switched on in the middle of the call, which is too late for a guard that looked at the
        // start.
        Guard::SetGxArrayLeakIndicator(true);
        kept.emplace_back(gxCreateDoubleScalar(2));
        outs[0] = gxCreateDoubleScalar(1);
    };
    f->on_call = keeps_one;
    Guard::SetGxArrayLeakIndicator(false);
    call(f, 1);
    EXPECT_FALSE(Guard::GetIsGxArrayLeaking());

    dispatcher().execution_stack.reset();
    // The indicator is on by now, so only the absent stack explains why nothing is counted.
    EXPECT_FALSE(leaks(keeps_one));
}

TEST_F(LeakGuardTest, AFailedCallIsNoLeakAndGivesTheErrorModeBack) {
    matrix::setErrorMode(3);
    f->on_call = [](auto...) {
        EXPECT_EQ(matrix::getErrorMode(), 3);
        matrix::setErrorMode(5);
        // Left behind on purpose, yet not counted because the call fails.
        gxCreateDoubleScalar(2);
        host::fail("test:call", "failed");
    };
    EXPECT_EQ(error_of([&] { call(f, 0); }).id, "test:call");
    EXPECT_EQ(matrix::getErrorMode(), 3);
    EXPECT_FALSE(Guard::GetIsGxArrayLeaking());
}

TEST_F(LeakGuardTest, TheFirstLeakStopsTheProcessWhenBothSwitchesSaySo) {
    Guard::SetShouldAssertWhenFindLeak(true);
    // The death test runs in a child process, so this process has not yet seen its first leak.
    EXPECT_DEATH(leaks(leaky), "Found at least one gxArray leaking.*docs/array-leaks.md");

    tq_set_diag_terminate(false);
    EXPECT_TRUE(leaks(leaky));
    tq_set_diag_terminate(true);
    // Both switches are on again and the body still leaks, but the first leak has passed and the
    // call returns normally.
    EXPECT_EQ(printed(call(f, 1)[0].get()), "1");
}

}  // namespace
}  // namespace test
