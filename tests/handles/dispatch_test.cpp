#include <algorithm>
#include <span>

#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/arrays/array_lists.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

using LeakGuard = Brennvik::builtin_leak_assert_guard;

/// Every hook of a call reports its step, and the step named by `failing` raises.
struct DispatchTest : HandleTest, gdLogging, IExecutionFrameStack {
    DispatchTest() {
        Gdispatcher& d = dispatcher();
        d.logger = this;
        d.frame_stack = std::shared_ptr<IExecutionFrameStack>(this, [](auto*) {});
        d.breakpoint_stop_callback = [this](std::string const& condition, bool is_nan) {
            step(is_nan ? "nan stop" : "stop " + condition);
        };
        d.nan_inf_check_callback = [this](int, gxArray_tag**) { return step("nan check"); };
        module->on_load = [this] { step("load"); };
        f->on_call = [this](auto...) { step("call"); };
    }
    ~DispatchTest() override { stop(); }

    bool step(std::string const& name) {
        if (on_step) on_step(name);
        events.push_back(name);
        if (name == failing) host::fail("test:step", name);
        return true;
    }
    bool log_function_entry(Gfh_GANTRO_fn*) override { return step("enter") && wants_exit; }
    void log_function_exit(Gfh_GANTRO_fn*) override { step("exit"); }
    void Push(IExecutionFrame*) override { depth += step("push"); }
    void Pop() override { depth -= step("pop"); }

    std::string failing;
    bool wants_exit = true;
    int depth = 0;
    std::function<void(std::string const& step)> on_step;
};

/// Tells which function the host's stack says runs when a handle goes.
struct Deletions : gdPathNotification {
    explicit Deletions(World& world) : world(world) {}
    void function_delete_notification(Gfh_GANTRO_fn* function) override {
        Gfh_GANTRO_fn const* const running = world.dispatcher().GetCurrentlyExecutingFunction();
        std::string const name = running ? running->get_hfuncname() : "nothing";
        world.console << "delete " << function->get_hfuncname() << " while " << name << "\n";
    }

    World& world;
};

TEST_F(DispatchTest, StepsRunInOrder) {
    f->set_breakpoint("", "x>1");
    dispatcher().nan_inf_breakpoints_enabled = true;
    call(f, 0);
    EXPECT_THAT(events, ElementsAre("load", "stop x>1", "push", "enter", "call", "nan check",
                                    "nan stop", "exit", "pop"));

    events.clear();
    f->clear_breakpoint("");
    dispatcher().nan_inf_breakpoints_enabled = wants_exit = false;
    call(f, 0);
    EXPECT_THAT(events, ElementsAre("push", "enter", "call", "pop"));
}

TEST_F(DispatchTest, AnErrorAtAnyStepLeavesNothingOpen) {
    auto* file = new FakeFileModule(dispatcher(), upath("g.g"));
    file->on_load = module->on_load;
    file->main->on_call = f->on_call;
    LeakGuard::SetGxArrayLeakIndicator(true);
    dispatcher().nan_inf_breakpoints_enabled = true;
    matrix::pushArrayListContext();
    gxCreateDoubleScalar(1);  // marks this list

    for (bool own_frames : {false, true}) {
        if (own_frames) dispatcher().execution_stack.reset();
        for (Gfh_GANTRO_fn* function : std::initializer_list<Gfh_GANTRO_fn*>{f, file->main}) {
            function->set_breakpoint("", "c");
            for (char const* name :
                 {"load", "stop c", "push", "enter", "call", "output", "nan check", "nan stop"}) {
                SCOPED_TRACE(failing = name);
                EXPECT_TRUE(function->get_LoadModule()->clear());
                int const nout = failing == "output";  // which the function does not give
                EXPECT_EQ(error_of([&] { call(function, nout); }).id,
                          nout ? "GANTRO:legacy_two_part:unassignedOutputs" : "test:step");
                EXPECT_EQ(function->get_use_count(), 0);
                EXPECT_EQ(function->get_LoadModule()->get_use_count(), 0);
                EXPECT_EQ(depth, 0);
                EXPECT_EQ(dispatcher().frame_list, nullptr);
                EXPECT_EQ(dispatcher().class_contexts.size(), 1u);
                EXPECT_FALSE(matrix::isArrayListContextEmpty());
            }
        }
    }
    matrix::popArrayListContext({}, false);
}

TEST_F(DispatchTest, AFunctionMayDeclineAFrameOnlyUnderTheQueryableStack) {
    struct Frameless : FakeFunction {
        using FakeFunction::FakeFunction;
        bool need_FunctionExecutionFrame() override { return false; }
    };
    auto* frameless = new Frameless(module, index("frameless"));
    call(frameless, 0);
    dispatcher().execution_stack.reset();
    call(frameless, 0);
    EXPECT_THAT(events, ElementsAre("load", "enter", "exit", "push", "enter", "exit", "pop"));
}

TEST_F(DispatchTest, EachFormReachesItsOwnCall) {
    struct Reusing : FakeFunction {
        using FakeFunction::FakeFunction;
        void dispatch_gf_with_reuse(int, gxArray_tag** outs, int, gxArray_tag**) override {
            outs[0] = gxCreateDoubleScalar(2);
        }
    };
    struct ReusingFile : FakeFileFunction {
        using FakeFileFunction::FakeFileFunction;
        void dispatch_file_with_reuse(int, gxArray_tag** outs, int, gxArray_tag**) override {
            outs[0] = gxCreateDoubleScalar(2);
        }
    };
    auto const four_forms = [](auto* function) {
        function->on_call = returns({1});
        gxArray_tag* raw[2];
        matrix::unique_gxarray_ptr owned[2];
        function->dispatch(1, &raw[0], 0, nullptr);
        function->dispatch_with_reuse(1, &raw[1], 0, nullptr);
        function->dispatch(1, &owned[0], 0, nullptr);
        function->dispatch_with_reuse(1, &owned[1], 0, nullptr);
        EXPECT_EQ(gxGetArrayScope(raw[0]), gxSCOPE_RETURNED);
        EXPECT_EQ(gxGetArrayScope(owned[0].get()), gxSCOPE_TEMPORARY);
        Gprotected_gxArray const plain(raw[0]), reused(raw[1]);
        return printed(raw[0]) + printed(raw[1]) + printed(owned[0].get()) +
               printed(owned[1].get());
    };
    auto* file = new FakeFileModule(dispatcher(), u"%file");

    EXPECT_EQ(four_forms(new Reusing(module, index("r"))), "1212");
    EXPECT_EQ(four_forms(new ReusingFile(file, file->main, index("r"))), "1212");
    EXPECT_EQ(four_forms(f), "1111");
    EXPECT_EQ(four_forms(file->main), "1111");
}

TEST_F(DispatchTest, OwningOutputsReplaceWhatTheyHeldHoweverMany) {
    f->on_call = returns({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    Arrays outs(10);
    outs[9].reset(gxCreateString("old"));
    f->dispatch(10, outs.data(), 0, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(gxGetScalar(outs[i].get()), i);
}

TEST_F(DispatchTest, AMissingOutputIsAnErrorThatNamesTheFunction) {
    auto* half = module->add("half", returns({1}));
    gxArray_tag stale{gxDOUBLE_CLASS, gxSCOPE_RETURNED};
    gxArray_tag* raw[2] = {&stale, &stale};
    Arrays owned(2);

    for (auto const& error : {error_of([&] { half->dispatch(2, raw, 0, nullptr); }),
                              error_of([&] { half->dispatch(2, owned.data(), 0, nullptr); })}) {
        EXPECT_EQ(error.id, "GANTRO:legacy_two_part:unassignedOutputs");
        EXPECT_THAT(error.text, HasSubstr("half"));
    }
    EXPECT_THAT(raw, ElementsAre(nullptr, nullptr));
    EXPECT_EQ(printed(owned[0].get()), "1");
}

// The second output stands for a value that the function got from a call of its own.
TEST_F(DispatchTest, AFailedCallFreesWhatItReturnedButAnInputPassedThrough) {
    f->on_call = [](int, gxArray_tag** outs, int, gxArray_tag** ins) {
        outs[0] = ins[0];
        outs[1] = gxCreateDoubleScalar(2);
        gxSetArrayScope(outs[1], gxSCOPE_RETURNED);
    };
    Gprotected_gxArray const input(gxCreateDoubleScalar(5));
    gxSetArrayScope(input.get(), gxSCOPE_RETURNED);  // a value that the caller got from a call
    gxArray_tag* in = input.get();

    struct Failure {
        bool nan_stop;  // else the third output is missing
        int nout;
        char const* id;
    };
    for (auto const& [nan_stop, nout, id] :
         {Failure{true, 2, "test:step"},
          Failure{false, 3, "GANTRO:legacy_two_part:unassignedOutputs"}}) {
        SCOPED_TRACE(id);
        failing = nan_stop ? "nan stop" : "";
        dispatcher().nan_inf_breakpoints_enabled = nan_stop;
        gxArray_tag* raw[3] = {};
        Arrays owned(3);
        EXPECT_EQ(error_of([&] { f->dispatch(nout, raw, 1, &in); }).id, id);
        EXPECT_EQ(error_of([&] { f->dispatch(nout, owned.data(), 1, &in); }).id, id);

        EXPECT_THAT(raw, testing::Each(nullptr));  // the second destroyed
        EXPECT_EQ(owned[0], nullptr);
        EXPECT_EQ(printed(owned[1].get()), "2");
        EXPECT_EQ(printed(input.get()), "5");
    }
}

TEST_F(DispatchTest, AnInputPassedThroughReachesAnOwningCallerAsAnArrayOfItsOwn) {
    f->on_call = [](int nout, gxArray_tag** outs, int, gxArray_tag** ins) {
        std::fill_n(outs, std::max(nout, 1), ins[0]);
    };
    Gprotected_gxArray const input(gxCreateDoubleScalar(5));
    gxArray_tag* in = input.get();

    for (int const nout : {0, 2}) {
        SCOPED_TRACE(nout);
        Arrays owned(2);
        f->dispatch(nout, owned.data(), 1, &in);
        for (auto const& output : std::span(owned).first(std::max(nout, 1))) {
            EXPECT_NE(output.get(), in);
            EXPECT_EQ(printed(output.get()), "5");
        }
        EXPECT_NE(owned[0], owned[1]);
    }
    EXPECT_EQ(printed(input.get()), "5");
}

// As in "x = f(x)" or "[x, y] = f(y, x)", where the caller's entries hold the inputs.
TEST_F(DispatchTest, AnOwningCallerMayReceiveOutputsInTheEntriesOfItsInputs) {
    f->on_call = [](int nout, gxArray_tag** outs, int, gxArray_tag** ins) {
        std::copy_n(ins, nout, outs);
    };
    dispatcher().nan_inf_breakpoints_enabled = true;
    dispatcher().nan_inf_check_callback = [this](int nout, gxArray_tag** outs) {
        std::string seen = "nan check";
        for (gxArray_tag const* output : std::span(outs, nout)) seen += " " + printed(output);
        return step(seen);
    };
    struct Row {
        std::vector<int> held, passed;  // the entries' values, and which entry each input is
        char const* seen;
    };
    for (auto const& [held, passed, seen] :
         {Row{{7}, {0}, "nan check 7"}, Row{{1, 2}, {1, 0}, "nan check 2 1"}}) {
        SCOPED_TRACE(seen);
        Arrays owned;
        for (int value : held) owned.emplace_back(gxCreateDoubleScalar(value));
        std::vector<gxArray_tag*> ins;
        for (int entry : passed) ins.push_back(owned[entry].get());
        events.clear();
        f->dispatch(static_cast<int>(owned.size()), owned.data(), static_cast<int>(ins.size()),
                    ins.data());
        EXPECT_THAT(events, testing::Contains(seen));
        std::string kept = "nan check";
        for (auto const& output : owned) kept += " " + printed(output.get());
        EXPECT_EQ(kept, seen);
    }
}

TEST_F(DispatchTest, AnUnassignedValueIsAnErrorOnlyWhenAskedFor) {
    f->on_call = [](int, gxArray_tag** outs, auto...) { outs[0] = gxCreateUnassigned(); };
    gxArray_tag* out = nullptr;
    f->dispatch(0, &out, 0, nullptr);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(error_of([&] { f->dispatch(1, &out, 0, nullptr); }).id,
              "GANTRO:legacy_two_part:unassignedOutputs");
}

TEST_F(DispatchTest, AClearDuringTheCallWaitsForTheOutermostFrame) {
    module->on_unload = note("unload");
    auto* inner = module->add("inner", [&](auto...) { EXPECT_FALSE(module->clear()); });
    f->on_call = [&](auto...) {
        call(inner, 0);
        EXPECT_TRUE(module->is_loaded());
        EXPECT_EQ(f->get_use_count(), 1);
        events.clear();
    };
    call(f, 0);
    EXPECT_THAT(events, ElementsAre("exit", "unload", "pop"));
}

TEST_F(DispatchTest, AModuleMayDeleteItselfDuringItsOwnCall) {
    f->on_call = [&](int, gxArray_tag** outs, auto...) {
        module->delete_on_unload();
        outs[0] = gxCreateDoubleScalar(7);
    };
    EXPECT_EQ(printed(call(f, 1)[0].get()), "7");
    EXPECT_FALSE(is_listed(module));
    EXPECT_TRUE(lookup("f")->is_error());
}

TEST_F(DispatchTest, AModuleUnloadedDuringItsOwnCallIsDeletedOnlyAfterIt) {
    f->on_call = [&](auto...) {
        module->delete_on_unload();
        module->unload();
        EXPECT_TRUE(is_listed(module));
    };
    call(f, 0);
    EXPECT_FALSE(is_listed(module));
}

TEST_F(DispatchTest, AModuleClearedAtABreakpointIsLoadedAgain) {
    f->set_breakpoint("", "");
    dispatcher().breakpoint_stop_callback = [&](auto&&...) { module->clear(); };
    call(f, 0);
    EXPECT_THAT(events, ElementsAre("load", "load", "push", "enter", "call", "exit", "pop"));
}

TEST_F(DispatchTest, AFunctionDeletedAtItsBreakpointIsUndefined) {
    f->set_breakpoint("", "");
    dispatcher().breakpoint_stop_callback = [&](auto&&...) {
        module->delete_on_unload();
        module->clear();
    };
    EXPECT_EQ(error_of([&] { call(f, 0); }).id, "GANTRO:UndefinedFunction");
}

TEST_F(DispatchTest, AFunctionThatTheHostClearsAsItsFrameOpensWaitsForItsCall) {
    struct Case {
        std::string clearing_step;
        bool deletes;
        bool fails;
        std::vector<std::string> steps;
    };
    for (auto const& [clearing_step, deletes, fails, steps] : {
             Case{"push", false, false, {"push", "enter", "call", "exit", "unload", "pop"}},
             Case{"enter", true, false, {"push", "enter", "call", "exit", "unload", "pop"}},
             Case{"push", true, true, {"push", "unload"}},
             Case{"enter", false, true, {"push", "enter", "unload", "pop"}},
             Case{"enter", true, true, {"push", "enter", "unload", "pop"}},
         }) {
        SCOPED_TRACE(testing::Message()
                     << clearing_step << ", deletes " << deletes << ", fails " << fails);
        events.clear();
        auto* const cleared = new FakeModule(dispatcher());
        cleared->on_unload = [this] { step("unload"); };
        FakeFunction* const function = cleared->add("cleared", [this](auto...) { step("call"); });
        failing = fails ? clearing_step : "";
        bool has_cleared = false;
        on_step = [&, cleared](std::string const& name) {
            if (name != clearing_step || std::exchange(has_cleared, true)) return;
            if (deletes) cleared->delete_on_unload();
            EXPECT_FALSE(cleared->clear());
        };

        EXPECT_EQ(error_of([&] { call(function, 0); }).id, fails ? "test:step" : "");
        on_step = nullptr;
        EXPECT_EQ(events, steps);
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(is_listed(cleared), !deletes);
        if (deletes) continue;
        EXPECT_FALSE(cleared->is_loaded());
        EXPECT_EQ(function->get_use_count(), 0);
        EXPECT_EQ(cleared->get_use_count(), 0);
    }
}

// The module is to delete itself after its next unload, which waits for a call that runs.
TEST_F(DispatchTest, ACallThatTheHostRefusesLeavesItsModuleAsItFoundIt) {
    struct Case {
        std::string refusing_step;
        bool clears;  // a hook clears the module as the frame opens, and that clear completes
        std::vector<std::string> steps;
    };
    for (auto const& [refusing_step, clears, steps] : {
             Case{"push", false, {"push"}},
             Case{"enter", false, {"push", "enter", "pop"}},
             Case{"push", true, {"push", "unload"}},
             Case{"enter", true, {"push", "enter", "unload", "pop"}},
         }) {
        SCOPED_TRACE(testing::Message() << refusing_step << ", clears " << clears);
        events.clear();
        auto* const marked = new FakeModule(dispatcher());
        marked->on_unload = [this] { step("unload"); };
        FakeFunction* const function = marked->add("marked", [this](auto...) { step("call"); });
        marked->load();
        marked->delete_on_unload();
        failing = refusing_step;
        on_step = [&, marked](std::string const& name) {
            if (clears && name == refusing_step) {
                EXPECT_FALSE(marked->clear());
            }
        };

        EXPECT_EQ(error_of([&] { call(function, 0); }).id, "test:step");
        on_step = nullptr;
        EXPECT_EQ(events, steps);
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(is_listed(marked), !clears);
        if (clears) continue;
        EXPECT_TRUE(marked->is_loaded());
        EXPECT_EQ(function->get_use_count(), 0);
        EXPECT_EQ(marked->get_use_count(), 0);

        failing.clear();
        events.clear();
        call(function, 0);
        EXPECT_THAT(events, ElementsAre("push", "enter", "call", "exit", "unload", "pop"));
        EXPECT_FALSE(is_listed(marked));
    }
}

// The module is to delete itself after its next unload, which a hook asks for as the call runs,
// or as it opens when the host refuses the call. As the frame leaves the host's stack, Pop calls
// another function of the module, which loads it again, or deletes the module.
TEST_F(DispatchTest, AModuleThatWaitsForAFrameGoesOnceWhateverTheHostsPopDoes) {
    struct Case {
        std::string clearing_step;  // "enter" is the step that refuses
        bool deletes;               // Pop deletes the module, or calls another of its functions
        std::vector<std::string> steps;
    };
    struct Deletions : gdPathNotification {
        explicit Deletions(DispatchTest& test) : test(test) {}
        void function_delete_notification(Gfh_GANTRO_fn* function) override {
            test.step(std::string("delete ") + function->get_hfuncname());
        }
        DispatchTest& test;
    };
    dispatcher().takeOwnershipOfPathNotification(new Deletions(*this));
    // The steps of the call, then those of the host's Pop.
    std::vector<std::string> const ran = {"push", "enter", "call", "exit", "unload"};
    std::vector<std::string> const refused = {"push", "enter", "unload"};
    std::vector<std::string> const pop_calls = {"load",           "push",       "enter", "cleanup",
                                                "exit",           "unload",     "pop",   "pop",
                                                "delete cleanup", "delete last"};
    std::vector<std::string> const pop_deletes = {"delete cleanup", "delete last", "pop"};
    auto const joined = [](std::vector<std::string> first, std::vector<std::string> const& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    for (auto const& [clearing_step, deletes, steps] : {
             Case{"call", false, joined(ran, pop_calls)},
             Case{"enter", false, joined(refused, pop_calls)},
             Case{"call", true, joined(ran, pop_deletes)},
             Case{"enter", true, joined(refused, pop_deletes)},
         }) {
        SCOPED_TRACE(testing::Message() << clearing_step << ", Pop deletes " << deletes);
        auto* const marked = new FakeModule(dispatcher());
        marked->on_load = [this] { step("load"); };
        marked->on_unload = [this] { step("unload"); };
        FakeFunction* const last = marked->add("last", [this](auto...) { step("call"); });
        FakeFunction* const cleanup = marked->add("cleanup", [this](auto...) { step("cleanup"); });
        marked->load();
        marked->delete_on_unload();
        events.clear();
        bool const refuses = clearing_step == "enter";
        failing = refuses ? clearing_step : "";
        bool cleared = false;
        bool popped = false;
        on_step = [&, marked, cleanup](std::string const& name) {
            if (name == clearing_step && !std::exchange(cleared, true)) {
                EXPECT_FALSE(marked->clear());
            }
            if (name != "pop" || std::exchange(popped, true)) return;
            failing.clear();
            if (deletes) {
                delete marked;
            } else {
                call(cleanup, 0);
            }
        };

        EXPECT_EQ(error_of([&] { call(last, 0); }).id, refuses ? "test:step" : "");
        on_step = nullptr;
        EXPECT_EQ(events, steps);
        EXPECT_EQ(depth, 0);
        EXPECT_FALSE(is_listed(marked));
    }
}

TEST_F(DispatchTest, ARefusedLibraryRefusesItsFunctionButNotACodeFile) {
    auto const refuse = [] {
        gxErrMsgId(GANTRO::gtasks::constraints::NonConcurrentLibrary("lib"));
    };
    auto* file = new FakeFileModule(dispatcher(), u"%file");
    auto* doomed = module->add("doomed");
    module->on_load = file->on_load = refuse;
    module->delete_on_unload();

    auto const error = error_of([&] { call(doomed, 0); });
    EXPECT_EQ(error.id, "corvane:threadpool:DisallowedBuiltin");
    EXPECT_THAT(error.text, HasSubstr("doomed"));
    EXPECT_EQ(error_of([&] { call(file->main, 0); }).id,
              "GANTRO:gtasks:constraints:NonConcurrentLibrary");
}

// The running function is the module's last, which goes first.
TEST_F(HandleTest, AModuleThatWaitedForACallGoesOnlyOnceItsFrameIsOffTheStack) {
    dispatcher().takeOwnershipOfPathNotification(new Deletions(*this));
    auto const stack = dispatcher().execution_stack;
    for (bool const queryable : {true, false}) {
        SCOPED_TRACE(queryable ? "the host's stack" : "the dispatcher's own list");
        dispatcher().execution_stack = queryable ? stack : nullptr;
        auto* const cleared = new FakeModule(dispatcher(), u"%cleared");
        cleared->add("main");
        FakeFunction* const last = cleared->add("last", [cleared](auto...) {
            cleared->delete_on_unload();
            EXPECT_FALSE(cleared->clear());
        });
        call(last, 0);
        EXPECT_EQ(console.str(), "delete last while nothing\ndelete main while nothing\n");
        console.str("");
    }
    dispatcher().execution_stack = stack;
}

TEST_F(DispatchTest, AFrameUnlinksItselfExactlyWhenItLinkedItself) {
    Gdispatcher& d = dispatcher();
    auto const stack = std::exchange(d.execution_stack, nullptr);
    {
        gdFunctionCallProtectedDispatcher const linked(f, false, &d, false);
        d.execution_stack = stack;
        {
            gdFunctionCallProtectedDispatcher const unlinked(f, false, &d, false);
            d.execution_stack = nullptr;
        }
        EXPECT_EQ(d.frame_list, &linked);
        d.execution_stack = stack;
    }
    EXPECT_EQ(d.frame_list, nullptr);
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(DispatchTest, AHandleArrayIsResolvedByTheHostIfItCan) {
    dispatcher().handle_resolver.clear();
    EXPECT_EQ(gdResolveFunctionFromgxFunctionHandle(dispatcher(), nullptr, 3, nullptr), nullptr);
    dispatcher().handle_resolver = [&](auto*, int nin, auto*) { return nin == 3 ? f : nullptr; };
    EXPECT_EQ(gdResolveFunctionFromgxFunctionHandle(dispatcher(), nullptr, 3, nullptr), f);
}

}  // namespace
}  // namespace test
