#include <filesystem>

#include "dispatcher/handle_watch.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

using State = PrivateTableState;

/// The folder "a" is on the path, and its function `caller` asks for private ones. Files of the
/// kind ".w", which wins over ".g", pass through `on_create` when their module is made.
struct PrivateTableTest : WorldTest {
    ~PrivateTableTest() override { on_create = nullptr; }

    void prepare(std::vector<std::string> const& private_files) {
        write("a/caller.g");
        for (auto const& name : private_files) write("a/private/" + name);
        dispatcher().set_Constructor(intern(u".w"), 1000, nullptr, Create);
        set_path("a");
        caller = function("a/caller.g");
        caller->get_LoadModule()->load();
    }

    static Glm_file* Create(Gdispatcher* dispatcher, char16_t const* path) {
        bool const wanted = !on_create || on_create(leaf(path));
        return wanted ? FakeFileModule::Create(dispatcher, path) : nullptr;
    }
    static std::string leaf(char16_t const* path) { return std::filesystem::path(path).filename(); }
    static Glm_file* module_of(Gfh_GANTRO_fn* function) {
        return static_cast<Glm_file*>(function->get_LoadModule());
    }
    GPrivatesTuple* table() { return module_of(caller)->get_PrivatesTuple(); }

    std::string hidden(std::string const& name) {
        Gfh_GANTRO_fn* const found = caller->get_hidden(index(name));
        return found ? leaf(found->get_LoadModule()->get_hFullPath()) : "none";
    }
    std::vector<std::string> all_hidden(int funcidx) {
        std::vector<Gfh_GANTRO_fn*> handles = {caller};
        std::vector<char16_t const*> paths = {u"earlier"};
        caller->get_hiddens(funcidx, handles, paths);
        EXPECT_EQ(handles.size(), paths.size());
        std::vector<std::string> files;
        for (char16_t const* path : paths) files.push_back(leaf(path));
        return files;
    }

    static inline std::function<bool(std::string const&)> on_create;
    Gfh_GANTRO_fn* caller = nullptr;
};

TEST_F(PrivateTableTest, TheLatestExtensionWinsButAllFilesAreListed) {
    prepare({"f.g", "f.w", "F.g", "h.g", "notes.txt"});
    EXPECT_EQ(hidden("f"), "f.w");
    EXPECT_EQ(hidden("notes"), "none");
    EXPECT_THAT(all_hidden(index("f")), ElementsAre("earlier", "f.w", "f.g"));
    EXPECT_THAT(all_hidden(0),
                testing::UnorderedElementsAre("earlier", "f.w", "f.g", "F.g", "h.g"));
    EXPECT_THAT(all_hidden(index("other")), ElementsAre("earlier"));
}

TEST_F(PrivateTableTest, AnotherCaseFindsAFileButNeverBeatsItsOwnName) {
    for (char const* name : {"foo", "Foo", "BAR"}) index(name);
    prepare({"Foo.g", "foo.g", "bar.g"});
    EXPECT_EQ(hidden("Foo"), "Foo.g");
    EXPECT_EQ(hidden("foo"), "foo.g");
    EXPECT_EQ(hidden("BAR"), "bar.g");
    EXPECT_EQ(hidden("Bar"), "bar.g");
    EXPECT_EQ(caller->getFunctionInLexicalScope(u"Bar"), nullptr);
    EXPECT_EQ(caller->getFunctionInLexicalScope(u"bar"), function("a/private/bar.g"));
}

TEST_F(PrivateTableTest, LoadedModulesShareTheTableAndTheLastOneDeletesIt) {
    prepare({"f.g"});
    Glm_file* const inner = module_of(caller->get_hidden(index("f")));
    inner->load();
    EXPECT_EQ(inner->get_PrivatesTuple(), table());

    module_of(caller)->clear();
    EXPECT_EQ(caller->get_private(index("f")), nullptr);
    EXPECT_EQ(dispatcher().private_folders.size(), 1u);
    inner->clear();
    EXPECT_THAT(dispatcher().private_folders, IsEmpty());
    EXPECT_EQ(inner->find_PrivatesTuple(false), nullptr);
    delete inner;
}

TEST_F(PrivateTableTest, AHandleThatGoesEmptiesTheTable) {
    prepare({"f.g", "h.g"});
    delete module_of(caller->get_hidden(index("f")));
    EXPECT_EQ(table()->state(), State::Empty);
    EXPECT_EQ(table()->find(index("h")), nullptr);
    EXPECT_EQ(hidden("f"), "f.g");
}

TEST_F(PrivateTableTest, AResetForgetsWhatTheTableHeld) {
    prepare({"f.g"});
    module_of(caller->get_hidden(index("f")))->load();
    module_of(caller)->detach_PrivatesTuple();
    module_of(caller)->attach_PrivatesTuple(true);
    EXPECT_EQ(table()->state(), State::Empty);
    EXPECT_EQ(table()->find(index("f")), nullptr);
}

TEST_F(PrivateTableTest, AFillStartsAgainWhenThePathChangesUnderIt) {
    prepare({"a.w", "m.w", "z.w"});
    std::vector<std::string> made;
    on_create = [&](std::string const& file) {
        made.push_back(file);
        if (made.size() == 2) {
            remove("a/private/" + made[0]);
            write("a/private/late.g");
            dispatcher().GetMainSearchPathManager().Refresh(true);
        }
        return true;
    };
    EXPECT_EQ(hidden("late"), "late.g");
    EXPECT_EQ(hidden(made.at(0).substr(0, 1)), "none");

    // The dropped handle must no longer point at the table.
    delete module_of(function("a/private/" + made[0]));
    EXPECT_EQ(table()->state(), State::Filled);
}

TEST_F(PrivateTableTest, AFillThatStartsAgainLetsGoOfTheHandlesThatItDrops) {
    prepare({"f.w", "f.g"});
    write("b/other.g");
    // The first pass enters "f.g", and is spoiled by a change that does not touch the table.
    int attempts = 0;
    on_create = [&](std::string const&) {
        if (++attempts == 1) set_path("a:b");
        return attempts > 1;
    };
    EXPECT_EQ(hidden("f"), "f.w");

    delete module_of(function("a/private/f.g"));
    EXPECT_EQ(table()->state(), State::Filled);
}

TEST_F(PrivateTableTest, AFillSurvivesBeingReenteredClearedAndAbandoned) {
    prepare({"a.w", "m.w", "z.w"});
    Glm_file* const module = module_of(caller);
    int made = 0;
    on_create = [&](std::string const& file) {
        if (++made == 1) {
            EXPECT_EQ(hidden(file.substr(0, 1)), "none");
            EXPECT_EQ(table()->state(), State::Filling);
        }
        if (made == 2) dispatcher().clear_Privates(false);
        if (made == 3) module->clear();
        return true;
    };
    Gfh_GANTRO_fn* const found = module->get_private(index("a"));
    EXPECT_EQ(found, function("a/private/a.w"));
    EXPECT_THAT(dispatcher().private_folders, IsEmpty());
}

TEST_F(PrivateTableTest, AFillThatAHookClearsEveryTimeEndsPastItsBoundLeftToBeFilledAgain) {
    prepare({"f.w", "h.g"});
    int declined = 0;
    // The kind declines "f.w", so that every pass asks it again.
    on_create = [&](std::string const& file) {
        if (file != "f.w") return true;
        if (++declined > 1000) host::fail("test:create", "asked too often");
        dispatcher().clear_Privates(false);
        return false;
    };
    EXPECT_EQ(hidden("h"), "h.g");
    EXPECT_EQ(declined, static_cast<int>(kMaxRestartsAfterLoss) + 1);
    EXPECT_EQ(table()->state(), State::Empty);
}

TEST_F(PrivateTableTest, AFileThatFailsHidesNoOtherAndIsTriedAgainByName) {
    prepare({"a.w", "bad.w", "bad.g", "z.w", "last.g"});
    int attempts = 0;
    on_create = [&](std::string const& file) {
        if (file != "bad.w") return true;
        if (attempts == 0) dispatcher().clear_Privates(false);
        if (++attempts <= 2) host::fail("test:create", file);
        return true;
    };
    EXPECT_EQ(error_of([&] { hidden("last"); }).id, "test:create");
    EXPECT_EQ(hidden("a") + hidden("z") + hidden("last"), "a.wz.wlast.g");
    EXPECT_EQ(attempts, 1);

    EXPECT_EQ(error_of([&] { hidden("bad"); }).id, "test:create");
    EXPECT_EQ(hidden("bad"), "bad.w");
    EXPECT_TRUE(table()->is_ready());
}

TEST_F(PrivateTableTest, AFillPassesOnTheFirstOfItsErrors) {
    prepare({"a.w", "z.w"});
    int attempts = 0;
    on_create = [&](std::string const& file) -> bool {
        host::fail(++attempts == 1 ? "test:first" : "test:later", file);
    };
    EXPECT_EQ(error_of([&] { hidden("z"); }).id, "test:first");
    EXPECT_EQ(attempts, 2);
}

TEST_F(PrivateTableTest, AFileWithoutAHandleLeavesTheTableIncompleteOnlyWithCachingOff) {
    prepare({"f.w"});
    on_create = [](auto&) { return false; };
    for (bool caching : {false, true}) {
        dispatcher().caching = caching;
        dispatcher().clear_Privates(true);
        EXPECT_EQ(hidden("f"), "none");
        EXPECT_EQ(table()->state(), caching ? State::Filled : State::FilledIncomplete);
    }
}

TEST_F(PrivateTableTest, AFilePassedOverWithCachingOffIsFoundOnceItIsOn) {
    prepare({"f.w"});
    on_create = [&](auto&) { return dispatcher().caching; };
    dispatcher().caching = false;
    EXPECT_EQ(hidden("f"), "none");
    dispatcher().caching = true;
    EXPECT_THAT(all_hidden(index("f")), ElementsAre("earlier", "f.w"));
    EXPECT_EQ(hidden("f"), "f.w");
}

TEST_F(PrivateTableTest, AFailedFileIsNotGivenUpByAnAttemptWithCachingOff) {
    prepare({"f.w"});
    on_create = [&](auto&) {
        if (dispatcher().caching) host::fail("test:create", "no library");
        return false;
    };
    for (bool caching : {true, false, true}) {
        dispatcher().caching = caching;
        EXPECT_EQ(error_of([&] { hidden("f"); }).id, caching ? "test:create" : "");
    }
}

TEST_F(PrivateTableTest, AFillWhileAFunctionIsBeingMadeDoesNotHideItForGood) {
    write("a/f.g");
    prepare({"f.g"});
    lookup("f");
    std::string seen;
    dispatcher().takeOwnershipOfPathNotification(new Rebinds([&] { seen = hidden("f"); }));

    function("a/private/f.g");
    ASSERT_EQ(seen, "none");
    EXPECT_EQ(hidden("f"), "f.g");
    stop();
}

TEST_F(PrivateTableTest, TheTestHookSwapsInATableAsItStands) {
    write("b/g.g");
    write("b/private/h.g");
    prepare({"f.g"});
    module_of(caller)->__qa_set_PrivatesTuple(table());
    EXPECT_EQ(table()->state(), State::Empty);

    module_of(caller)->__qa_set_PrivatesTuple(
        module_of(function("b/g.g"))->find_PrivatesTuple(true));
    EXPECT_EQ(hidden("h"), "none");
    EXPECT_THAT(dispatcher().private_folders,
                ElementsAre(testing::Key(intern(upath("b/private")))));
}

TEST_F(PrivateTableTest, AFunctionThatAHookDeletesWhileTheFolderIsListedIsLeftOut) {
    prepare({"f.w", "f.g"});
    Gfh_GANTRO_fn* doomed = function("a/private/f.w");
    dispatcher().cache_add(index("f"), {}, doomed);
    // The module of f.g is made after f.w is listed, and its new function tells what was cached.
    dispatcher().takeOwnershipOfPathNotification(new Rebinds([&] {
        if (doomed) delete std::exchange(doomed, nullptr)->get_LoadModule();
    }));

    std::vector<Gfh_GANTRO_fn*> handles;
    std::vector<char16_t const*> paths;
    caller->get_hiddens(index("f"), handles, paths);
    ASSERT_EQ(doomed, nullptr);
    ASSERT_EQ(handles.size(), paths.size());
    std::vector<std::string> files;
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(handles[i]->get_LoadModule()->get_hFullPath(), paths[i]);
        files.push_back(leaf(paths[i]));
    }
    EXPECT_THAT(files, testing::Contains("f.g"));
}

}  // namespace
}  // namespace test
