#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Files = std::vector<std::string>;

struct ClearingTest : test::WorldTest {
    ClearingTest() {
        for (auto const& file : files) write(file, "1");
        set_path("a:b");
    }

    /// Loads all the files, and answers those that `action` unloads.
    Files cleared_by(std::function<void()> const& action) {
        for (auto const& file : files) function(file)->get_LoadModule()->load();
        action();
        Files cleared;
        for (auto const& file : files) {
            if (gdIsClear(function(file))) cleared.push_back(file);
        }
        return cleared;
    }
    Files cleared_by_name(char const* name) {
        return cleared_by([name] { gdClearFunctionsByName(name); });
    }

    test::FakeModule* loaded_module(std::u16string const& path,
                                    GANTRO_FunctionType kind = FunctionType_Gex) {
        auto* module = new test::FakeModule(dispatcher(), path, kind);
        module->load();
        return module;
    }

    Files const files = {"a/f.g", "b/f.g", "b/F.g", "a/g.g", "a/@C/m.g", "a/+p/h.g"};
};

TEST_F(ClearingTest, NameClearsTheFilesThatItDenotes) {
    std::pair<char const*, Files> const rows[] = {
        {"f", {"a/f.g", "b/f.g", "b/F.g"}},
        {"g.G", {"a/g.g"}},
        {"a/f", {"a/f.g"}},
        {"C/m", {"a/@C/m.g"}},
        {"C", {"a/@C/m.g"}},
        {"p.h", {"a/+p/h.g"}},
        {"f.txt", {}},
        {"f>f", {}},
        {"", {}},
        {nullptr, files},
    };
    for (auto const& [name, expected] : rows) {
        EXPECT_EQ(cleared_by_name(name), expected) << (name ? name : "null");
    }
}

TEST_F(ClearingTest, NameOfAModuleWithoutAFileIsCompletedByImports) {
    auto* caller = loaded_module(u"%caller")->add("caller");
    auto* exact = loaded_module(u"q.x");
    auto* starred = loaded_module(u"p.h");
    auto* literal = loaded_module(u"x");
    write("a/+q/x.g", "1");
    refresh();
    caller->add_import(intern("q.x"));
    caller->add_star_based_import(intern("p.*"));
    test::Running const running(caller);

    gdClearFunctionsByName("x");
    EXPECT_FALSE(exact->is_loaded());
    EXPECT_FALSE(literal->is_loaded());
    EXPECT_TRUE(starred->is_loaded());
    gdClearFunctionsByName("h");
    EXPECT_FALSE(starred->is_loaded());
}

TEST_F(ClearingTest, LockedModuleStaysAndRunningModuleGoesAfterwards) {
    Gfh_GANTRO_fn* const locked = function("a/f.g");
    Gfh_GANTRO_fn* const running = function("a/g.g");
    gdLockFunction(locked);
    {
        test::Running const frame(running);
        EXPECT_THAT(cleared_by_name(nullptr),
                    ElementsAre("b/f.g", "b/F.g", "a/@C/m.g", "a/+p/h.g"));
        EXPECT_FALSE(gdClearFunction(locked));
        EXPECT_FALSE(gdClearFunction(running));
    }
    EXPECT_TRUE(gdIsClear(running));
    gdUnlockFunction(locked);
    EXPECT_FALSE(gdIsClear(locked));
    EXPECT_TRUE(gdClearFunction(locked));
}

TEST_F(ClearingTest, ClearingAllMakesThreePassesAndSparesFilelessModules) {
    auto* fileless = loaded_module(u"%eval");
    std::vector<test::FakeModule*> chain{loaded_module(u"chain")};
    for (int link = 0; link < 3; ++link) {
        test::FakeModule* held = chain.back();
        held->increment_lock_count();
        chain.push_back(loaded_module(u"chain"));
        chain.back()->on_unload = [held] { held->decrement_lock_count(); };
    }
    gdClearFunctionsByName(static_cast<char16_t const*>(nullptr));
    EXPECT_TRUE(fileless->is_loaded());
    EXPECT_TRUE(chain[0]->is_loaded());
    EXPECT_FALSE(chain[1]->is_loaded());
}

TEST_F(ClearingTest, SweepSkipsNoModuleWhenUnloadingDeletesOrMakesOthers) {
    auto* bystander = loaded_module(u"bystander", FunctionType_None);
    auto* first = loaded_module(u"first");
    first->delete_on_unload();
    auto* second = loaded_module(u"second");
    auto* third = loaded_module(u"third");
    auto* doomed = loaded_module(u"doomed");
    auto* last = loaded_module(u"last");
    test::FakeModule* newcomer = nullptr;
    third->on_unload = [&] {
        delete bystander;
        delete doomed;
        newcomer = loaded_module(u"newcomer");
    };
    EXPECT_THAT(cleared_by([] { gdClearFunctionsByFunctionType(FunctionType_Gex); }), IsEmpty());
    for (auto* module : {second, third, last, newcomer}) EXPECT_EQ(module->unloads, 1);
}

TEST_F(ClearingTest, RefreshClearsChangedFilesAndSeesNewOnes) {
    int edits = 0;
    for (auto* refresh_call : {gdClearFunctionsByTimestamp, gdRefreshCaches, gdRefreshAtPrompt}) {
        std::string const name = "new" + std::to_string(++edits);
        auto const edit_and_refresh = [&] {
            write("a/g.g", "'" + name + "'");
            write("b/" + name + ".g", "1");
            refresh_call();
        };
        EXPECT_THAT(cleared_by(edit_and_refresh), ElementsAre("a/g.g"));
        EXPECT_EQ(lookup(name)->is_error(), refresh_call == gdClearFunctionsByTimestamp);
    }
}

TEST_F(ClearingTest, DroppingOpaqueModulesEmptiesTheCaches) {
    lookup("f");
    ASSERT_NE(dispatcher().cache_lookup(index("f"), {}), nullptr);
    gdClearOpaqueLoadModules();
    EXPECT_EQ(dispatcher().cache_lookup(index("f"), {}), nullptr);
}

TEST_F(ClearingTest, DestroyingDeletesAHandleExactlyOnce) {
    auto* module = loaded_module(u"module");
    auto* f = module->add("f");
    auto* dropped_on_unload = module->add("g");
    auto* last = module->add("h");

    gdLockFunction(f);
    EXPECT_FALSE(qa_gdDestroyFunction(f));
    gdUnlockFunction(f);
    EXPECT_TRUE(qa_gdDestroyFunction(f));
    EXPECT_THAT(module->get_FunctionHandles(), ElementsAre(dropped_on_unload, last));

    module->load();
    module->on_unload = [&] { delete std::exchange(dropped_on_unload, nullptr); };
    EXPECT_TRUE(qa_gdDestroyFunction(dropped_on_unload));
    EXPECT_THAT(module->get_FunctionHandles(), ElementsAre(last));

    module->load();
    module->delete_on_unload();
    std::size_t const modules = dispatcher().load_modules.size();
    EXPECT_TRUE(qa_gdDestroyFunction(last));
    EXPECT_EQ(dispatcher().load_modules.size(), modules - 1);
}

TEST_F(ClearingTest, NothingIsClearedWithoutACurrentDispatcher) {
    test::FakeModule* const native = loaded_module(u"native");
    std::pair<char const*, std::function<void()>> const clears[] = {
        {"by kind",
         [] {
             gdClearFunctionsByFunctionType(FunctionType_CodeFile);
             gdClearFunctionsByFunctionType(FunctionType_Gex);
         }},
        {"by time stamp", gdClearFunctionsByTimestamp},
        {"by name",
         [] {
             gdClearFunctionsByName(u"f");
             gdClearFunctionsByName("a/g");
         }},
        {"all",
         [] {
             gdClearFunctionsByName(static_cast<char const*>(nullptr));
             gdClearFunctionsByName(static_cast<char16_t const*>(nullptr));
         }},
        {"the opaque modules", gdClearOpaqueLoadModules},
        {"the published changes of a folder",
         [this] { call(gdPublishFileOrFolderChanges, 0, {"a/+p/@New"}); }},
    };
    auto const clear_all = [&] {
        write("a/g.g", "'edited'");
        lookup("f");
        test::WithoutACurrentDispatcher([&] {
            for (auto const& [what, clear] : clears) {
                EXPECT_EQ(error_of(clear).id, "") << what;
            }
        });
    };
    EXPECT_THAT(cleared_by(clear_all), IsEmpty());
    EXPECT_TRUE(native->is_loaded());
    EXPECT_NE(dispatcher().cache_lookup(index("f"), {}), nullptr) << "the caches are kept";
}

TEST_F(ClearingTest, RefreshWithoutACurrentDispatcherReadsThePathAndClearsNothing) {
    std::pair<char const*, std::function<void()>> const refreshes[] = {
        {"refresh", gdRefreshCaches},
        {"refresh at the prompt", gdRefreshAtPrompt},
        {"refresh command", [this] { call(gdRehashFcn, 0); }},
        {"refresh command for the user's folders", [this] { call(gdRehashFcn, 0, {"path"}); }},
        {"refresh command for the toolboxes", [this] { call(gdRehashFcn, 0, {"toolbox"}); }},
    };
    int edits = 0;
    for (auto const& [what, refresh_call] : refreshes) {
        SCOPED_TRACE(what);
        std::string const name = "new" + std::to_string(++edits);
        auto const edit_and_refresh = [&] {
            write("a/g.g", "'" + name + "'");
            write("b/" + name + ".g", "1");
            test::DispatcherPutAside const aside;
            refresh_call();
        };
        EXPECT_THAT(cleared_by(edit_and_refresh), IsEmpty());
        EXPECT_FALSE(lookup(name)->is_error()) << "the path was read again";
    }
}

}  // namespace
