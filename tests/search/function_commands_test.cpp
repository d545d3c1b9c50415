#include <algorithm>

#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "platform/arrays/array_lists.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/scripted_host.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using Command = void (*)(int, gxArray_tag**, int, gxArray_tag**);
using Texts = std::vector<std::string>;

struct FunctionCommandsTest : test::WorldTest {
    std::string answer(Command command, Texts const& texts = {}) {
        return test::printed(call(command, 0, texts)[0].get());
    }
};

TEST_F(FunctionCommandsTest, RefuseWrongCounts) {
    struct Row {
        Command command;
        int max_outputs;
        std::size_t max_inputs;
    };
    Command const reset_usage = [](int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
        gdClearRUVOProcessed(nout, outs, nin, ins);
    };
    for (Row row : {Row{gdGLockFcn, 0, 0},
                    {gdGUnLockFcn, 0, 1},
                    {gdGIsLockedFcn, 1, 1},
                    {gdInMem, 3, 2},
                    {gdFullGfilename, 1, 1},
                    {reset_usage, 0, 0}}) {
        Texts const too_many(row.max_inputs + 1, "x");
        EXPECT_EQ(error_of([&] { call(row.command, row.max_outputs + 1, too_many); }).id,
                  "GANTRO:maxlhs");
        EXPECT_EQ(error_of([&] { call(row.command, row.max_outputs, too_many); }).id,
                  "GANTRO:maxrhs");
        EXPECT_EQ(error_of([&] { row.command(0, nullptr, -1, nullptr); }).id, "GANTRO:minrhs");
    }
    EXPECT_EQ(error_of("builtin").id, "GANTRO:minrhs");
}

TEST_F(FunctionCommandsTest, RefuseArgumentsThatAreNoText) {
    for (char const* statement : {"gunlock(1)", "gislocked(1)", "builtin(1)", "inmem(1)"}) {
        EXPECT_EQ(error_of(statement).id, "GANTRO:string:MustBeStringScalarOrCharacterVector");
    }
}

TEST_F(FunctionCommandsTest, BuiltinCallPassesOverOverloads) {
    write("a/@double/plus.g", "'overload'");
    write("a/f.g", "1");
    set_path("a");
    EXPECT_EQ(run("plus(1, 2)\nbuiltin('plus', 1, 2)\nf"), "overload\n3\n1");

    for (std::string const& name : Texts{"f", "never_seen", "é", std::string("disp\0x", 6)}) {
        EXPECT_EQ(error_of([&] { call(gdBuiltinAsBuiltinFcn, 0, {name}); }).id,
                  "GANTRO:dispatcher:CannotFindBuiltinFunction");
    }
    EXPECT_EQ(dispatcher().get_sfuncname_to_funcidx(u"never_seen"), 0);
    EXPECT_EQ(error_of("builtin('')").id, "GANTRO:dispatcher:invalidFunctionName");
}

TEST_F(FunctionCommandsTest, LoadedFunctionsAreListedByKind) {
    for (char const* file : {"a/f.g", "a/g.g", "a/idle.g", "a/@C/C.g"}) write(file, "1");
    set_path("a");
    run("g\nf");
    function("a/idle.g");
    auto const add_module = [&](std::u16string const& path, GANTRO_FunctionType kind) {
        auto* module = new test::FakeModule(dispatcher(), path, kind);
        module->load();
        return module;
    };
    add_module(u"/x/empty.g", FunctionType_CodeFile);
    (new test::FakeFileModule(dispatcher(), u"%typed"))->load();
    add_module(u"/x/native.gexv64", FunctionType_Gex)->add("native");
    auto* classes = add_module(u"/x/C.g", FunctionType_Redirect);
    classes->add("C", {}, {.typeidx = class_index("C")})->set_static(true);
    classes->add("method", {}, {.typeidx = class_index("C")});

    test::Arrays lists = call(gdInMem, 3, {"-COMPLETENAMES"});
    EXPECT_EQ(test::printed(lists[0].get()), "g\nf");
    EXPECT_EQ(gxGetN(lists[0].get()), 1u);
    EXPECT_EQ(test::printed(lists[1].get()), "native");
    EXPECT_EQ(test::printed(lists[2].get()), "C");

    lists = call(gdInMem, 3, {"other", "-completenames"});
    EXPECT_EQ(test::printed(lists[0].get()), path("a/g.g") + "\n" + path("a/f.g"));
    EXPECT_EQ(gxGetChars(gxGetCell(lists[1].get(), 0)), u"");
    EXPECT_EQ(test::printed(lists[2].get()), "C");
}

struct ScriptedCommandsTest : test::ScriptedWorldTest {};

TEST_F(ScriptedCommandsTest, ConstructorsAreListedWhileTheClassSystemDeletesModules) {
    for (char const* file : {"a/@C/C.g", "a/@D/D.g"}) write(file, "1");
    set_path("a");
    std::vector<test::FakeModule*> modules;
    for (char const* name : {"C", "D"}) {
        auto* module = new test::FakeModule(dispatcher(), u"/x/" + test::wide(name) + u".g",
                                            FunctionType_Redirect);
        module->load();
        module->add(name, {}, {.typeidx = class_index(name)})->set_static(true);
        modules.push_back(module);
    }
    bool deleted = false;
    classes->on_class_question = [&] {
        if (!std::exchange(deleted, true)) delete modules.front();
    };

    test::Arrays const lists = call(gdInMem, 3);
    classes->on_class_question = nullptr;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(test::printed(lists[2].get()), "D");
}

TEST_F(FunctionCommandsTest, AskingWhetherAFunctionIsLoadedLeavesNoTrace) {
    write("a/f.g", "1");
    set_path("a");
    EXPECT_EQ(answer(gdInMem, {"-isloaded", "f"}), "false");
    EXPECT_EQ(dispatcher().cache_lookup(index("f"), {}), nullptr);
    EXPECT_TRUE(dispatcher().caching);
    run("f");
    EXPECT_EQ(answer(gdInMem, {"-isloaded", "f"}), "true");
    for (char const* arguments : {"'-isloaded'", "'-isloaded', 1", "'-isloaded', 'F'"}) {
        EXPECT_EQ(run(std::string("inmem(") + arguments + ")"), "false") << arguments;
    }
}

TEST_F(FunctionCommandsTest, UsageResetReachesEveryHandle) {
    auto* module = new test::FakeModule(dispatcher());
    Gfh_GANTRO_fn* const functions[] = {module->add("f"), module->add("g")};
    for (auto* function : functions) function->setRUVOProcessed(true);
    call(gdClearRUVOProcessed, 0);
    for (auto* function : functions) EXPECT_FALSE(function->isRUVOProcessed());
}

TEST_F(FunctionCommandsTest, LeakCommandLeavesAnArrayBehind) {
    matrix::pushArrayListContext();
    EXPECT_EQ(call(BuiltinGenerateGxArrayLeak, 0)[0], nullptr);
    EXPECT_FALSE(matrix::isArrayListContextEmpty());
    EXPECT_EQ(console.str(),
              "This feature deliberately creates an gxArray leak for testing purposes.\n");
    EXPECT_EQ(test::printed(call(BuiltinGenerateGxArrayLeak, 1, {"ignored"})[0].get()), "1");
    matrix::popArrayListContext({}, false);
}

TEST_F(FunctionCommandsTest, RunningFileIsNamedByItsStemPathOrClass) {
    write("v1.0/@Shape/area.g");
    set_path("v1.0");
    struct Row {
        std::string file, stem, full_path, class_name;
    };
    for (Row const& row : {Row{"/x/f.g", "f", "/x/f", ""},
                           {"/x.y/plain", "plain", "/x.y/plain", ""},
                           {"/x/@A/@B/private/m.g", "m", "/x/@A/@B/private/m", "A.B"},
                           {"/@A/x@y/@B/@m.g", "@m", "/@A/x@y/@B/@m", "A.B"},
                           {path("v1.0/@Shape/area.g"), "area", path("v1.0/@Shape/area"), "Shape"},
                           {"%typed", "", "", ""}}) {
        SCOPED_TRACE(row.file);
        test::Running const running(
            (new test::FakeFileModule(dispatcher(), test::wide(row.file)))->main);
        EXPECT_EQ(answer(gdFullGfilename), row.stem);
        EXPECT_EQ(answer(gdFullGfilename, {"FullPath"}), row.stem);
        EXPECT_EQ(answer(gdFullGfilename, {"fullpath"}), row.full_path);
        EXPECT_EQ(answer(gdFullGfilename, {"class"}), row.class_name);
    }
}

TEST_F(FunctionCommandsTest, RunningFileIsThatOfTheNearestCodeFunction) {
    write("a/f.g", "feval('gfilename', 1)");
    set_path("a");
    EXPECT_EQ(run("f"), "f");
    EXPECT_EQ(answer(gdFullGfilename, {"fullpath"}), "");
}

TEST_F(FunctionCommandsTest, CommandsWithoutACurrentDispatcherHaveNoCaller) {
    // Without a text they act on the caller, of which there is none; a text names no loaded module.
    struct Row {
        Command command;
        Texts texts;
        char const* id;
        char const* word;
    };
    constexpr char kNoCaller[] = "GANTRO:dispatcher:glockContext";
    Row const rows[] = {{gdGLockFcn, {}, kNoCaller, "GLOCK"},
                        {gdGUnLockFcn, {}, kNoCaller, "GUNLOCK"},
                        {gdGIsLockedFcn, {}, kNoCaller, "GISLOCKED"},
                        {gdGUnLockFcn, {"a/f.g"}, "GANTRO:dispatcher:glockNotLocked", "a/f.g"}};
    write("a/f.g");
    Gfh_GANTRO_fn* const f = function("a/f.g");
    test::Running const running(f);
    gdLockFunction(f);
    test::WithoutACurrentDispatcher([&] {
        for (Row const& row : rows) {
            SCOPED_TRACE(row.word);
            auto const error = error_of([&] { call(row.command, 0, row.texts); });
            EXPECT_EQ(error.id, row.id);
            EXPECT_THAT(error.text, testing::HasSubstr(row.word));
        }
        EXPECT_EQ(answer(gdGIsLockedFcn, {"a/f.g"}), "false");
        EXPECT_EQ(answer(gdFullGfilename), "");
    });
    EXPECT_EQ(f->get_LoadModule()->get_lock_count(), 1);
    EXPECT_EQ(answer(gdGIsLockedFcn, {"a/f.g"}), "true");
}

TEST_F(FunctionCommandsTest, CommandsWithoutACurrentDispatcherListMarkAndCallNothing) {
    write("a/f.g", "1");
    set_path("a");
    run("f");
    Gfh_GANTRO_fn* const marked = (new test::FakeModule(dispatcher()))->add("marked");
    marked->setRUVOProcessed(true);
    std::pair<char const*, std::function<bool()>> const rows[] = {
        {"loaded functions",
         [this] {
             auto const lists = call(gdInMem, 3, {"-completenames"});
             return std::ranges::all_of(lists, [](auto const& list) {
                 return gxGetM(list.get()) == 0 && gxGetN(list.get()) == 1;
             });
         }},
        {"whether one is loaded",
         [this] {
             return answer(gdInMem, {"-isloaded", "f"}) == "false";
         }},
        {"usage reset",
         [this, marked] {
             call(gdClearRUVOProcessed, 0);
             return marked->isRUVOProcessed();
         }},
        {"builtin call",
         [this] {
             return error_of([&] {
                        call(gdBuiltinAsBuiltinFcn, 1, {"disp", "x"});
                    }).id == "GANTRO:dispatcher:CannotFindBuiltinFunction";
         }},
    };
    test::WithoutACurrentDispatcher([&] {
        for (auto const& [what, answers_none] : rows) EXPECT_TRUE(answers_none()) << what;
    });
    EXPECT_EQ(answer(gdInMem, {"-isloaded", "f"}), "true");
}

}  // namespace
