#include "g_dispatcher2/function_api.hpp"

#include <dlfcn.h>
#include <functional>
#include <tuple>

#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/file_queries.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using Brennvik::Dispatcher::IsValidFunctionName;

struct FunctionApiTest : test::WorldTest {};

template <class Signature>
void ExpectBareName(char const* name, Signature* function) {
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), reinterpret_cast<void*>(function)) << name;
}

/// The optional signature picks one of several overloads.
#define EXPECT_BARE_NAME(name, ...) ExpectBareName<__VA_ARGS__>(#name, name)

TEST(PlainExportsTest, AreBoundByTheirBareNames) {
    EXPECT_BARE_NAME(gdAcquireGantroFunction, Gfh_GANTRO_fn * (char const*));
    EXPECT_BARE_NAME(gdAcquireGantroFunctionInDir, );
    EXPECT_BARE_NAME(gdAcquireGantroFunctionInPath, );
    EXPECT_BARE_NAME(gdClearFunction, );
    EXPECT_BARE_NAME(gdClearFunctionsByFunctionType, );
    EXPECT_BARE_NAME(gdClearFunctionsByName, void(char const*));
    EXPECT_BARE_NAME(gdClearFunctionsByTimestamp, );
    EXPECT_BARE_NAME(gdClearOpaqueLoadModules, );
    EXPECT_BARE_NAME(gdDoGantroFcnCall, );
    EXPECT_BARE_NAME(gdDoesGantroFcnOfTypeExist, bool(char const*, GANTRO_FunctionType));
    EXPECT_BARE_NAME(gdFindFirstFileName, bool(char const*, bool, char*));
    EXPECT_BARE_NAME(gdFindFirstFileNameMaybeIgnoringDynamicMethods,
                     bool(char16_t const*, bool, char16_t*, bool));
    EXPECT_BARE_NAME(gdFindFunctionFromUserSpecifiedName, );
    EXPECT_BARE_NAME(gdGetCurrentBuiltinFcnName, char const*());
    EXPECT_BARE_NAME(gdGetCurrentGGexfileTag, );
    EXPECT_BARE_NAME(gdGetGexFunctionName, );
    EXPECT_BARE_NAME(gdGetObjTagIndex, );
    EXPECT_BARE_NAME(gdInAGexFile, );
    EXPECT_BARE_NAME(gdIsClear, );
    EXPECT_BARE_NAME(gdIsCurrentFunctionLocked, );
    EXPECT_BARE_NAME(gdIsGantroFile, gdFileTypeCode(char16_t const*, char16_t*, bool));
    EXPECT_BARE_NAME(gdIsIntFcn, bool(char const*));
    EXPECT_BARE_NAME(gdIsValidFuncName, );
    EXPECT_BARE_NAME(gdLockCurrentFunction, );
    EXPECT_BARE_NAME(gdLockFunction, );
    EXPECT_BARE_NAME(gdRefreshAtPrompt, );
    EXPECT_BARE_NAME(gdRefreshCaches, );
    EXPECT_BARE_NAME(gdUnlockCurrentFunction, );
    EXPECT_BARE_NAME(gdUnlockFunction, );
    EXPECT_BARE_NAME(qa_gdAcquireGantroFunction_helper, );
    EXPECT_BARE_NAME(qa_gdDestroyFunction, );
}

TEST_F(FunctionApiTest, NamesAreValidByTheirPartsOrAsBuiltins) {
    auto* module = new test::FakeModule(dispatcher());
    for (char const* name : {"/", "./", ">", ">=", "a/b", "a>b"}) {
        dispatcher().add_Builtin(module->add(name, {}, {.is_public = false}), nullptr);
    }
    struct Row {
        char const* name;
        bool builtin, valid;
    };
    for (Row row : {Row{"disp", true, true},
                    {"+", true, true},
                    {"/", true, true},
                    {"./", true, true},
                    {">", true, true},
                    {">=", true, true},
                    {"a/b", false, false},
                    {"a>b", false, false},
                    {"no.such.function", false, true},
                    {"a..b", false, false},
                    {"a.", false, false},
                    {"1a", false, false},
                    {"é", false, false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gdIsIntFcn(row.name), row.builtin);
        EXPECT_EQ(gdIsIntFcn(test::wide(row.name)), row.builtin);
        EXPECT_EQ(gdIsValidFuncName(row.name), row.valid);
        EXPECT_EQ(IsValidFunctionName(test::wide(row.name)), row.valid);
    }
    EXPECT_EQ(error_of([] { gdIsIntFcn(""); }).id, "GANTRO:dispatcher:invalidFunctionName");
    for (std::u16string const& name : {std::u16string(), std::u16string(u"disp\0 x", 7)}) {
        EXPECT_FALSE(gdIsIntFcn(name));
        EXPECT_FALSE(IsValidFunctionName(name));
    }
}

TEST_F(FunctionApiTest, TagsAreTheIndicesOfClasses) {
    write("a/@Shape/area.g", "1\nfunction local\n1");
    set_path("a");
    int const shape = class_index("Shape");
    EXPECT_EQ(gdGetObjTagIndex("Shape"), shape);
    EXPECT_EQ(gdGetObjTagIndex("missing"), 0);
    EXPECT_EQ(gdGetObjTagIndex(nullptr), 0);
    EXPECT_EQ(error_of([] { gdGetObjTagIndex(""); }).id, "GANTRO:dispatcher:invalidFunctionName");

    EXPECT_EQ(gdGetCurrentGGexfileTag(&dispatcher()), 0);
    test::Running const running(gdFindFunction(&dispatcher(), u"@Shape/area>local", false));
    EXPECT_EQ(gdGetCurrentGGexfileTag(&dispatcher()), shape);
}

TEST_F(FunctionApiTest, NamesAreNoBuiltinsAndTagNoClassWithoutACurrentDispatcher) {
    write("a/@Shape/Shape.g", "1");
    set_path("a");
    dispatcher().add_Builtin((new test::FakeModule(dispatcher()))->add(">="), nullptr);
    std::pair<char const*, std::function<bool()>> const answers_none[] = {
        {"builtin", [] { return !gdIsIntFcn("disp") && !gdIsIntFcn(u"disp"); }},
        {"builtin named by a symbol", [] { return !gdIsIntFcn(">="); }},
        {"valid by its parts",
         [] { return gdIsValidFuncName("disp") && IsValidFunctionName(u"p.f"); }},
        {"valid as a builtin",
         [] { return !gdIsValidFuncName(">=") && !IsValidFunctionName(u">="); }},
        {"tag", [] { return gdGetObjTagIndex("Shape") == 0; }},
    };
    test::WithoutACurrentDispatcher([&] {
        for (auto const& [what, answer] : answers_none) EXPECT_TRUE(answer()) << what;
    });
    EXPECT_TRUE(gdIsValidFuncName(">="));
    EXPECT_EQ(gdGetObjTagIndex("Shape"), class_index("Shape"));
}

TEST_F(FunctionApiTest, EmptyNamesAreRefusedAlikeWithAndWithoutACurrentDispatcher) {
    std::pair<char const*, std::function<void()>> const refusals[] = {
        {"builtin", [] { gdIsIntFcn(""); }},
        {"valid", [] { gdIsValidFuncName(""); }},
        {"tag", [] { gdGetObjTagIndex(""); }},
        {"acquiring", [] { gdAcquireGantroFunction(""); }},
        {"acquiring by a UTF-16 name", [] { gdAcquireGantroFunction(u""); }},
        {"builtin call", [this] { call(gdBuiltinAsBuiltinFcn, 0, {""}); }},
    };
    host::Diagnostic const refused = error_of([] { gdIsIntFcn(""); });
    EXPECT_EQ(refused.id, "GANTRO:dispatcher:invalidFunctionName");
    auto const expect_refused = [&] {
        for (auto const& [what, call] : refusals) {
            host::Diagnostic const error = error_of(call);
            EXPECT_EQ(std::tie(error.id, error.text), std::tie(refused.id, refused.text)) << what;
        }
    };
    expect_refused();
    test::WithoutACurrentDispatcher(expect_refused);
}

TEST_F(FunctionApiTest, RunningBuiltinAndNativeExtensionAreNamed) {
    EXPECT_EQ(gdGetCurrentBuiltinFcnName(), nullptr);
    EXPECT_FALSE(gdInAGexFile());
    EXPECT_EQ(gdGetGexFunctionName(), nullptr);

    auto* native = new test::FakeModule(dispatcher(), u"native", FunctionType_Gex);
    test::Running const in_extension(native->add("fast"));
    EXPECT_EQ(gdGetCurrentBuiltinFcnName(), nullptr);

    test::Running const in_disp(lookup("disp")->as_gantro_fn());
    EXPECT_STREQ(gdGetCurrentBuiltinFcnName(), "disp");
    EXPECT_TRUE(gdInAGexFile());
    EXPECT_STREQ(gdGetGexFunctionName(), "fast");

    test::Running const in_builtin(lookup("builtin")->as_gantro_fn());
    EXPECT_EQ(gdGetCurrentBuiltinFcnName(), nullptr);

    test::Running const at_prompt(dispatcher().empty_context_function);
    EXPECT_STREQ(gdGetCurrentBuiltinFcnName(), "__empty_context_function");
}

TEST_F(FunctionApiTest, CurrentFunctionCallsAnswerNothingWithoutACurrentDispatcher) {
    auto* native = new test::FakeModule(dispatcher(), u"native", FunctionType_Gex);
    Gfh_GANTRO_fn* const fast = native->add("fast");
    test::Running const running(fast);
    gdLockCurrentFunction();

    std::pair<char const*, std::function<bool()>> const answers_nothing[] = {
        {"lock", [] { return gdLockCurrentFunction(), true; }},
        {"unlock", [] { return gdUnlockCurrentFunction(), true; }},
        {"is locked", [] { return !gdIsCurrentFunctionLocked(); }},
        {"in a native extension", [] { return !gdInAGexFile(); }},
        {"native extension's name", [] { return gdGetGexFunctionName() == nullptr; }},
        {"builtin's name", [] { return gdGetCurrentBuiltinFcnName() == nullptr; }},
    };
    velmar::jvr::Context without_dispatcher;
    for (velmar::jvr::Context* context :
         {&without_dispatcher, static_cast<velmar::jvr::Context*>(nullptr)}) {
        velmar::jvr::ActiveContext const active(context);
        for (auto const& [call, answer] : answers_nothing) {
            EXPECT_TRUE(answer()) << call;
            EXPECT_EQ(native->get_lock_count(), 1) << call;
        }
    }
    EXPECT_TRUE(gdIsCurrentFunctionLocked());
}

TEST_F(FunctionApiTest, CallGivesTemporariesAndLeavesVariablesAlone) {
    constexpr auto kVariableScope = static_cast<gxScope>(1);
    Gprotected_gxArray const variable(gxCreateDoubleScalar(7));
    gxSetArrayScope(variable.get(), kVariableScope);
    auto* module = new test::FakeModule(dispatcher());
    Gfh_GANTRO_fn* f = module->add("f", [&](int nout, gxArray_tag** outs, int, gxArray_tag**) {
        EXPECT_EQ(outs[0], nullptr);
        outs[0] = gxCreateDoubleScalar(1);
        if (nout == 2) outs[1] = variable.get();
    });

    for (int nout : {0, 2}) {
        gxArray_tag* outs[] = {variable.get(), nullptr};
        gdDoGantroFcnCall(nout, outs, 0, nullptr, f);
        Gprotected_gxArray const first(outs[0]), second(outs[1]);
        EXPECT_EQ(gxGetArrayScope(first.get()), gxSCOPE_TEMPORARY);
        if (nout < 2) continue;
        EXPECT_EQ(gxGetScalar(second.get()), 7);
        EXPECT_EQ(gxGetArrayScope(second.get()), gxSCOPE_TEMPORARY);
        EXPECT_EQ(gxGetArrayScope(variable.get()), kVariableScope);
    }
}

}  // namespace
