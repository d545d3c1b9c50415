// A host's whole life, lived once for each call of a hook, with that call failing.
#include <set>

#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/arrays/array_lists.hpp"
#include "tests/faults/failing_host.hpp"
#include "tests/support/fake_module.hpp"

namespace {

using namespace Brennvik::GantroComponents;
using test::FailingHost;
using test::narrow;
using testing::IsEmpty;

// ---- The scenario

/// Whatever a private, local or imported function hides is there too, and answers "wrong".
constexpr std::pair<char const*, char const*> kFiles[] = {
    {"base/steady.g", "import p.one\ndisp(one)\ndisp(two)\nthree\nfunction two\n'local'"},
    {"base/+p/one.g", "'imported'"},
    {"base/private/three.t", "private"},
    {"base/private/unused.t", ""},
    {"base/one.g", "'wrong'"},
    {"base/two.g", "'wrong'"},
    {"base/three.g", "'wrong'"},
    {"base/setup.g", "1"},
    {"base/show.g", "'plain show'"},
    {"a/f.g", "'a f'"},
    {"a/note.t", "first note"},
    {"a/@Shape/Shape.g", "object('Shape')"},
    {"a/@Shape/show.g", "'a show'"},
    {"a/+q/g.g", "'a g'"},
    {"a/outer.g", "inner"},
    {"a/inner.g", "'public inner'"},
    {"b/f.g", "'b f'"},
    {"b/@Shape/show.g", "'b show'"},
    {"b/@char/width.g", "'b width'"},
    {"b/+q/g.g", "'b g'"},
    {"component/other.g", "1"},
};

/// Answers the same from the first step that has a path to the last.
constexpr char kSteadyCall[] = "steady";
// One line each comes from the import, the local function and the private file. Each of them hides
// a file in base that gives "wrong", so a mistaken lookup shows in the text.
constexpr char kSteadyAnswer[] = "imported\nlocal\nprivate";

/// A step can be taken again after it failed.
struct Step {
    std::string name;
    // Must work when run again on the same host, because a failed step is repeated from its
    // beginning, on top of whatever the first try had done.
    std::function<std::string(FailingHost&)> take;
    std::string answer;
};

// The line is both the command and the name in failure traces. It is captured by copy, since the
// steps outlive the argument.
Step Say(std::string const& line, std::string answer = {}) {
    return {line, [=](FailingHost& host) { return host.run(line); }, std::move(answer)};
}

// The comma runs the action and then yields an empty string, which equals the empty answer
// expected.
Step Do(std::string name, std::function<void(FailingHost&)> const& action) {
    return {std::move(name), [=](FailingHost& host) { return action(host), std::string(); }, {}};
}

/// "lang" is the folder of the builtins.
Step SetPath(std::vector<std::string> const& folders) {
    // For a and lang the path becomes a, toolbox/lang, base. Base closes each path, so the steady
    // call can be answered after any of these steps.
    return Do("path " + testing::PrintToString(folders), [=](FailingHost& host) {
        std::string path;
        for (std::string const& folder : folders) {
            path += (folder == "lang" ? host.root.path("toolbox/lang") : folder) + ":";
        }
        host.run("gantropath('" + path + "base')");
    });
}

void RegisterComponent(FailingHost& host) {
    auto const folder = Brennvik::PathManagement::GetIRIFromString(host.upath("component"));
    GetCurrentComponentRegistry().Register({u"component", {}, {folder}, {}});
}

// After the rehash the same commands must answer differently: f and show(Shape) fall from b to a,
// and outer finds the private inner instead of the public one.
void EditFiles(FailingHost& host) {
    host.write("a/note.t", "the second note");
    host.write("a/private/inner.g", "'private inner'");
    host.remove("b/f.g");
    host.remove("b/@Shape/show.g");
}

std::string WhichShowForShape(FailingHost& host) {
    struct Query : gdWhichInfo {
        using gdWhichInfo::gdWhichInfo;
        GArgumentTypeIndexes const* get_pGArgumentTypeIndexes() const override { return &types; }
        int get_iTypeidxC(Gfh_GANTRO_fn*) const override { return types.dominant; }
        GArgumentTypeIndexes types;
    } query(&host.dispatcher(), u"show", 0, false, nullptr, false);
    // The getters hand out `types` when `find` asks for them, so they must be filled before it
    // runs.
    query.types.first = query.types.dominant = host.class_index("Shape");
    return query.find() ? host.file_of(query.candidate_functions().front()) : "";
}

std::string CallWithBreakpoints(FailingHost& host) {
    host.function("a/f.g")->set_breakpoint({}, {});
    host.dispatcher().nan_inf_breakpoints_enabled = true;
    std::string const answer = host.run("f");
    host.dispatcher().nan_inf_breakpoints_enabled = false;
    return answer;
}

// The list is built once and shared by all walks, so a step keeps no state between hosts. The
// order matters, because an answer depends on the paths and files set up before it: width('x')
// comes from b while b leads the path, and from the builtin once lang does.
std::vector<Step> const& Scenario() {
    static std::vector<Step> const steps = {
        Do("configure", [](auto& host) { host.options.path = "base", host.configure(); }),
        Say(kSteadyCall, kSteadyAnswer),
        Say("echo", "echo"),
        SetPath({"a", "lang"}),
        Do("register a component", RegisterComponent),
        Say("f", "a f"),
        Say("inmem('-isloaded', 'absent')", "false"),
        Say("note", "first note"),
        Say("show(Shape)", "a show"),
        Say("width('x')", "width"),
        Say("q.g", "a g"),
        Say("outer", "public inner"),
        {"resolve", [](auto& host) { return host.file_of(host.lookup("f", nullptr, {"char"})); },
         "a/f.g"},
        {"which", [](auto& host) { return host.run("which('f')").substr(host.path().size()); },
         "/a/f.g"},
        {"which method", WhichShowForShape, "a/@Shape/show.g"},
        Say("builtinproperty('width', 'class_type')", "char"),

        SetPath({"b", "a", "lang"}),
        Say("f", "b f"),
        Say("width('x')", "b width"),
        SetPath({"lang", "a", "b"}),
        Say("f", "a f"),
        Say("width('x')", "width"),
        SetPath({"b", "a"}),
        Say("show(Shape)", "b show"),
        Say("q.g", "b g"),

        Do("edit", EditFiles),
        Say("rehash"),
        Say("f", "a f"),
        Say("note", "the second note"),
        Say("show(Shape)", "a show"),
        Say("outer", "private inner"),
        {"stop at breakpoints", CallWithBreakpoints, "a f"},

        Do("listen", [](auto& host) { host.listen_for_unload("base/steady.g"); }),
        Say("clear('steady')"),
        Say(kSteadyCall, kSteadyAnswer),
        Do("clear classes", [](auto&) { gdClearOpaqueLoadModules(); }),
        Say("clear\ninmem"),
        Say(kSteadyCall, kSteadyAnswer),
        Do("destroy", [](auto& host) { host.stop(); }),
    };
    return steps;
}

// ---- Walking it

constexpr char kHookError[] = "test:hook";

struct Variant {
    char const* name;
    FailingHost::Setup setup = {};
    bool components = false;
    /// The hook throws an error of no known class, and so does every hook until its step ends.
    bool breakdown = false;
};

constexpr Variant kVariants[] = {
    {.name = "NoticePerHandle"},
    {.name = "BatchedNoticesWithoutStacks", .setup = {.stacks = false, .batched_notices = true}},
    {.name = "Components", .components = true},
    {.name = "Breakdown", .breakdown = true},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// variant would be shown as raw bytes.
void PrintTo(Variant const& variant, std::ostream* out) { *out << variant.name; }

/// One walk, in which hook call number `failing_call`, counted from 1, throws.
class Walk {
public:
    Walk(Variant const& variant, std::size_t failing_call)
        : variant_(variant),
          failing_call_(failing_call),
          host_(variant.setup, [this](std::string const& hook) { reach(hook); }) {
        ComponentFeature::Set(variant.components);
        for (auto const& [file, text] : kFiles) host_.write(file, text);
        for (Step const& step : Scenario()) {
            SCOPED_TRACE("step: " + step.name);
            EXPECT_NO_THROW(take(step));
            // Later steps build on this one, so their failures would add nothing.
            if (testing::Test::HasFailure()) break;
        }
    }

    std::vector<std::string> const& hooks() const { return hooks_; }

private:
    struct Breakdown {};

    // The hook is recorded before the comparison, so numbers start at 1: with `failing_call_` 3
    // the third entry throws. In a breakdown `failed_` stays set, and the fourth and later calls
    // throw too, until `take` resets it.
    void reach(std::string const& hook) {
        hooks_.push_back(hook);
        if (hooks_.size() == failing_call_) failed_ = true;
        if (failed_ && variant_.breakdown) throw Breakdown();
        if (hooks_.size() == failing_call_) host::fail(kHookError, hook);
    }

    // Runs a step and, if a hook failed in it, checks how the failure was reported and whether the
    // host still works, then normally takes the step again. On each route the final answer must be
    // the expected one.
    void take(Step const& step) {
        std::string answer;
        host_.warnings.clear();
        host::Diagnostic const error = in_array_context([&] { answer = step.take(host_); });
        // Reset before anything runs again, otherwise a breakdown would carry on into the
        // recovery.
        bool const failed = std::exchange(failed_, false);
        // Checked before the recovery, since a later successful run might close what the failure
        // left open.
        EXPECT_THAT(host_.left_open(), IsEmpty());

        if (!failed) {
            EXPECT_EQ(error.id + error.text, "");
        } else if (hooks_[failing_call_ - 1] == "RecognizesName" && !variant_.breakdown) {
            answer = step.take(host_);  // the import was passed over, as a broken one is
        } else if (error.id.empty()) {
            // No error came out, so the step got by without the hook and its first answer stands.
            // A warning must then have told of the failure.
            EXPECT_THAT(host_.warnings, testing::Not(IsEmpty())) << "nobody heard of the failure";
        } else {
            // A breakdown or a failing service factory may come out under another id, so for these
            // the presence of an error is enough.
            if (!variant_.breakdown && hooks_[failing_call_ - 1] != "service factory") {
                EXPECT_EQ(error.id, kHookError);
            }
            // A failure while configuring or destroying can leave no dispatcher to run the steady
            // call on. These extra runs add hook calls, but the count is already past
            // `failing_call_`, so none of them fails.
            if (Gdispatcher::getDispatcher()) {
                EXPECT_EQ(host_.run(kSteadyCall), kSteadyAnswer);
            }
            answer = step.take(host_);
        }
        EXPECT_EQ(answer, step.answer);
    }

    /// Like error_of, and expects that the same array context is the innermost afterwards.
    static host::Diagnostic in_array_context(std::function<void()> const& action) {
        matrix::pushArrayListContext();
        // The marker tells the contexts apart. An empty context left on top by the action fails
        // the first expectation below, and an array left beside the marker fails the second.
        gxArray_tag* const marker = gxCreateDoubleScalar(0);
        host::Diagnostic const error = test::error_of(action);
        EXPECT_FALSE(matrix::isArrayListContextEmpty());
        gxDestroyArray(marker);
        EXPECT_TRUE(matrix::isArrayListContextEmpty());
        matrix::popArrayListContext({}, false);
        return error;
    }

    Variant variant_;
    std::size_t failing_call_;
    std::vector<std::string> hooks_;
    bool failed_ = false;  // in the running step
    // Must stay the last member: its hooks write to `hooks_` and `failed_`, so it has to be built
    // after them and destroyed before them.
    FailingHost host_;
};

// Calls are numbered from 1, so 0 matches none and the walk runs without a failure.
constexpr std::size_t kNoCall = 0;

/// The hook calls are dealt out to this many tests, which can run side by side.
constexpr std::size_t kShares = 4;

struct FailingHooks : testing::TestWithParam<std::tuple<Variant, std::size_t>> {};

TEST_P(FailingHooks, EachFailureIsReportedAndLeavesNothingOpenOrStale) {
    auto const [variant, share] = GetParam();
    // A walk without failures gives the number and names of the calls. Share 0 then fails calls 1,
    // 5, 9 and so on, and share 3 fails 4, 8, 12, so that together the shares cover each call
    // once.
    std::vector<std::string> const hooks = Walk(variant, kNoCall).hooks();
    for (std::size_t call = 1 + share; call <= hooks.size() && !HasFailure(); call += kShares) {
        SCOPED_TRACE("failing call " + std::to_string(call) + ": " + hooks[call - 1]);
        // Up to the failing call both walks must meet the same hooks, or the trace would name the
        // wrong one. `at` throws if the walk ended before that call.
        EXPECT_EQ(Walk(variant, call).hooks().at(call - 1), hooks[call - 1]);
    }
}

// Four variants times four shares make 16 tests.
INSTANTIATE_TEST_SUITE_P(, FailingHooks,
                         testing::Combine(testing::ValuesIn(kVariants),
                                          testing::Range<std::size_t>(0, kShares)));

TEST(FailingHooksScenario, ReachesEveryHook) {
    constexpr char const* kHooks[] = {
        // Libraries and file kinds.
        "open library", "service factory", "getBuiltinFactory", "builtin factory", "initialize",
        "getConstructor", "builtin call", "terminate", "file factory", "load_file", "file call",
        "unload_file",
        // The class system.
        "AttachDispatcher", "DetachDispatcher", "GetTypeIndex", "FindClassIndex", "GetClassName",
        "IsClassType", "GetDominantType", "GetDominantTypeFromClassIds", "FindMethod",
        "FindMethodByName", "FindBuiltinMethod", "AppendMethodsForArgumentTypes", "NoteMethod",
        "ForgetMethod", "FindFunctionForFuncidx", "GetFunctionProducers", "RecognizesName",
        "FindContextFunctionA", "FindContextFunctionB", "FindContextFunctionC", "CallBuiltin",
        "ClearOpaqueLoadModules", "ClearClass",
        // Stacks and listeners.
        "Push", "CreateIterator", "log_function_entry", "breakpoint stop", "NaN check",
        "usage record", "refresh_notification", "function_rebind_notification", "lmUnloaded"};
    std::set<std::string> reached;
    for (Variant const& variant : kVariants) {
        Walk const walk(variant, kNoCall);
        reached.insert(walk.hooks().begin(), walk.hooks().end());
    }
    // Equality works both ways: a listed hook that no variant reaches fails the test, and so does
    // a reached hook that is not listed. A new hook therefore needs both an entry above and a step
    // that calls it.
    EXPECT_EQ(reached, std::set<std::string>(std::begin(kHooks), std::end(kHooks)));
}

}  // namespace
