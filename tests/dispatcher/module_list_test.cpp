#include "handles/GPrivatesTuple.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::UnorderedElementsAre;

struct ModuleListTest : test::WorldTest {
    test::FakeModule* loaded_module() {
        auto* module = new test::FakeModule(dispatcher());
        module->load();
        return module;
    }
    GPrivatesTuple& privates_of(std::string const& folder) {
        return *dispatcher().private_folders.at(intern(upath(folder + "/private")));
    }
};

TEST_F(ModuleListTest, SweepMissesNoModuleThatDeletesItselfOrIsLoadedMeanwhile) {
    run("disp(1)");
    auto* reloaded = loaded_module();
    std::size_t const survivors = dispatcher().load_modules.size();
    std::vector<int> unloaded;
    for (int i = 0; i < 4; ++i) {
        auto* module = loaded_module();
        module->delete_on_unload();
        module->on_unload = [&, i] {
            unloaded.push_back(i);
            reloaded->load();
        };
    }

    dispatcher().cleanupNonBuiltinFcns();
    EXPECT_THAT(unloaded, UnorderedElementsAre(0, 1, 2, 3));
    EXPECT_EQ(dispatcher().load_modules.size(), survivors);
    EXPECT_FALSE(reloaded->is_loaded());
    EXPECT_TRUE(dispatcher().getBuiltinByName(u"disp")->get_LoadModule()->is_loaded());
}

TEST_F(ModuleListTest, SweepFromInsideAnUnloadEnds) {
    for (auto sweep : {&Gdispatcher::cleanupNonBuiltinFcns, &Gdispatcher::cleanupAllFcns}) {
        auto* sweeper = loaded_module();
        auto* other = loaded_module();
        sweeper->on_unload = [this, sweep] { (dispatcher().*sweep)(); };
        sweeper->unload();
        EXPECT_EQ(sweeper->unloads, 1);
        EXPECT_FALSE(other->is_loaded());
    }
}

TEST_F(ModuleListTest, SweepOfModulesWhoseUnloadsLoadEachOtherEnds) {
    struct Case {
        int modules;
        int (*loads)(int unloaded);  ///< the module that an unload loads, or none below 0
        int unloads_above, unloads_at_most;
        int left_loaded;
    };
    static Case const cases[] = {
        // Two in each pass, the first pass and at most sixteen more.
        {2, [](int k) { return 1 - k; }, 2, 2 * 17, 1},
        // One fewer loaded in each pass, twenty passes: it unloads them all.
        {20, [](int k) { return k - 1; }, 20 * 21 / 2 - 1, 20 * 21 / 2, 0},
    };
    for (Case const& c : cases) {
        for (auto sweep : {&Gdispatcher::cleanupNonBuiltinFcns, &Gdispatcher::cleanupAllFcns}) {
            std::vector<test::FakeModule*> modules;
            for (int k = 0; k < c.modules; ++k) modules.push_back(loaded_module());
            int unloads = 0;
            for (int k = 0; k < c.modules; ++k) {
                modules[k]->on_unload = [&unloads, loaded = c.loads(k), &modules] {
                    if (++unloads > 1000) host::fail("test:unload", "unloaded too often");
                    if (loaded >= 0) modules[loaded]->load();
                };
            }
            EXPECT_EQ(error_of([&] { (dispatcher().*sweep)(); }).id, "");
            EXPECT_GT(unloads, c.unloads_above);
            EXPECT_LE(unloads, c.unloads_at_most);
            EXPECT_EQ(std::count_if(modules.begin(), modules.end(),
                                    [](test::FakeModule* module) { return module->is_loaded(); }),
                      c.left_loaded)
                << c.modules;
            for (test::FakeModule* module : modules) module->on_unload = nullptr;
        }
    }
}

TEST_F(ModuleListTest, NewPrivateFolderReachesTheLoadedModulesOfItsParentOnly) {
    for (auto file : {"a/f.g", "a/g.g", "a/unloaded.g", "b/h.g"}) write(file, "1");
    set_path("a:b");
    run("f\ng\nh");
    Gfh_GANTRO_fn* const unloaded = function("a/unloaded.g");

    write("a/private/helper.g");
    refresh();
    EXPECT_EQ(privates_of("a").reference_count(), 2u);
    EXPECT_FALSE(unloaded->get_LoadModule()->is_loaded());
    EXPECT_EQ(file_of(lookup("helper", function("a/f.g"))), "a/private/helper.g");
    EXPECT_EQ(file_of(lookup("helper", function("b/h.g"))), "error");
}

TEST_F(ModuleListTest, ArrivingFactoryClearsOnlyTheIncompletePrivateTables) {
    dispatcher().set_Constructor(intern(u".w"), 0, nullptr, nullptr);
    for (auto file : {"a/f.g", "a/private/p.w", "b/g.g", "b/private/p.g"}) write(file);
    set_path("a:b");
    dispatcher().caching = false;
    ASSERT_EQ(file_of(lookup("p", function("a/f.g"))), "error");
    ASSERT_EQ(file_of(lookup("p", function("b/g.g"))), "b/private/p.g");

    dispatcher().set_Constructor(intern(u".w"), 0, nullptr, &test::FakeFileModule::Create);
    EXPECT_EQ(privates_of("b").state(), PrivateTableState::Filled);
    EXPECT_EQ(file_of(lookup("p", function("a/f.g"))), "a/private/p.w");
}

TEST_F(ModuleListTest, FilledPrivateTableLearnsOfALaterCaseVariant) {
    write("a/f.g");
    write("a/private/helper.g");
    set_path("a");
    Gfunction_handle* const helper = lookup("helper", function("a/f.g"));
    EXPECT_EQ(lookup("HELPER", function("a/f.g"), {}, Gdispatcher::Accept), helper);
}

}  // namespace
