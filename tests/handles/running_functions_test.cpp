#include "g_dispatcher2/call_frame.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

struct RunningFunctionsTest : HandleTest {
    /// Runs `ask` inside frames of the given functions, outermost first.
    template <class Ask>
    auto within(std::vector<Gfh_GANTRO_fn*> const& functions, Ask ask, std::size_t open = 0) {
        if (open == functions.size()) return std::invoke(ask, d);
        gdFunctionCallProtectedDispatcher const frame(functions[open], false, &d, true);
        return within(functions, ask, open + 1);
    }

    Gdispatcher& d = dispatcher();
    Gfh_GANTRO_fn* const g = module->add("g");
    Gfh_GANTRO_fn* const feval = d.getBuiltinByName(u"feval");
};

TEST_F(RunningFunctionsTest, BothKindsOfStackGiveTheSameAnswers) {
    auto const running = &Gdispatcher::GetCurrentlyExecutingFunction;
    auto const not_builtin = &Gdispatcher::GetCurrentlyExecutingFunctionNotBuiltin;
    auto const scope = &Gdispatcher::GetCurrentlyExecutingFunctionScope;
    g->set_lookup_scope(false);

    for (bool own_frames : {false, true}) {
        SCOPED_TRACE(own_frames);
        if (own_frames) d.execution_stack.reset();
        EXPECT_EQ(within({f, feval}, running), feval);
        EXPECT_EQ(within({f, g, d.base_function, d.empty_context_function, feval}, not_builtin), g);
        EXPECT_EQ(within({feval}, not_builtin), nullptr);
        EXPECT_EQ(within({f, g}, scope), f);
        EXPECT_EQ(within({}, running), nullptr);
    }
}

TEST_F(RunningFunctionsTest, OnlyTheBuiltinFevalCountsAsCaller) {
    auto const ask = &Gdispatcher::IsFunctionCalledFromFevalOnQueryableExecutionStack;
    EXPECT_TRUE(within({feval, f}, ask));
    EXPECT_FALSE(within({feval, g, f}, ask));
    EXPECT_FALSE(within({module->add("feval"), f}, ask));
    EXPECT_FALSE(within({feval}, ask));
    EXPECT_FALSE(within({}, ask));
}

TEST_F(RunningFunctionsTest, ThePreviousScopeIsOneOutFromTheStart) {
    auto* h = module->add("h");
    auto const previous = [](auto*... start) {
        return [=](Gdispatcher& d) {
            return d.GetPreviouslyExecutingFunctionScopeOnQueryableExecutionStack(start...);
        };
    };
    EXPECT_EQ(within({f, g, h}, previous()), g);
    EXPECT_EQ(within({f, g, h}, previous(h)), g);
    EXPECT_EQ(within({f, g, h}, previous(g)), f);
    EXPECT_EQ(within({f, g}, previous(h)), nullptr);
    EXPECT_EQ(within({}, previous()), nullptr);
}

TEST_F(RunningFunctionsTest, ClassContextsNestAndTheDepthIsClamped) {
    {
        ClassContextTracker const outer(20, false, &d), none(21, false, nullptr),
            inner(22, true, &d);
        for (auto const& [depth, typeidx] : std::map<long, int>{{0, 22}, {1, 20}, {2, 0}, {-1, 0}})
            EXPECT_EQ(d.getTopClassContext(depth)->typeidx, typeidx) << depth;
    }
    EXPECT_EQ(d.getTopClassContext(0)->typeidx, 0);
}

}  // namespace
}  // namespace test
