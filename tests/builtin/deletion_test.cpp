// Builtins and their modules that go before their dispatcher does.
#include "dispatcher/BuiltinFolderTable.hpp"
#include "g_dispatcher2/builtin_info.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "platform/arrays/classes.hpp"
#include "tests/builtin/library_world.hpp"
#include "tests/support/fake_module.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Key;

constexpr char kPackageFunction[] = R"("isb2pkgfcn": true)";

struct DeletionTest : LibraryTest {};

TEST_F(DeletionTest, ModuleTakesItsFunctionsAndExtensionsWithIt) {
    add_library("lib", {.functions = {Function("p.a", kPackageFunction), Function("f", "", "maths"),
                                      Function("p.b", kPackageFunction)},
                        .extensions = {R"({"extension": "a"})"}});
    add_library("other", {.functions = {Function("g", "", "maths")}});

    delete &module_of("f");
    for (char const* name : {"p.a", "f", "p.b"}) EXPECT_EQ(builtin(name), nullptr) << name;
    EXPECT_FALSE(dispatcher().is_builtin_function(u"f"));
    EXPECT_THAT(dispatcher().builtin_folders->handles.at(intern(u"maths")),
                ElementsAre(builtin("g")));
    EXPECT_THAT(*dispatcher().GetExtensionStrings(), IsEmpty());
}

TEST_F(DeletionTest, ALibraryThatIsBeingDeletedIsNoLongerListed) {
    struct Deleter : gdPathNotification {
        void function_rebind_notification(Gfh_GANTRO_fn*) override {
            auto const& modules = Gdispatcher::getDispatcher()->load_modules;
            if (std::ranges::count(modules, doomed) > 0) delete std::exchange(doomed, nullptr);
        }
        Glm_GANTRO_fn* doomed = nullptr;
    };
    add_library("lib", {.functions = {Function("p.a", kPackageFunction), Function("f")}});
    auto* const deleter = new Deleter;
    dispatcher().takeOwnershipOfPathNotification(deleter);
    Glm_GANTRO_fn* const library = deleter->doomed = &module_of("f");

    delete library;
    EXPECT_EQ(deleter->doomed, library);
    EXPECT_EQ(builtin("p.a"), nullptr);
}

TEST_F(DeletionTest, ModuleTakesItsClassesAndPackagesWithItHandedOutOrNot) {
    add_library("lib",
                {.functions = {Function("f")}, .classes = {"p.C", "q.C"}, .packages = {"p", "q"}});
    add_library("other", {.classes = {"Kept"}});
    Glm_GANTRO_fn& module = module_of("f");
    gxDestroyArray(gxCreateClassArray("p.C"));

    module.delete_on_unload();
    module.unload();
    EXPECT_THAT(g_dispatcher::builtin::GetBuiltinClassNames(&dispatcher()), ElementsAre("Kept"));
    EXPECT_EQ(gxGetN(g_dispatcher::builtin::GetBuiltinInfosArray(&dispatcher()).get()), 1u);
}

TEST_F(DeletionTest, DestroyedPackageFunctionLeavesTheGuidMap) {
    add_library("lib", {.functions = {Function("p.a", kPackageFunction),
                                      Function("p.b", kPackageFunction)}});

    EXPECT_TRUE(qa_gdDestroyFunction(builtin("p.a")));
    module_of("p.b").load();
    EXPECT_THAT(*package_functions, ElementsAre(Key("p.b")));
}

TEST_F(DeletionTest, HandleThatAFactoryDestroysLeavesTheOthersTheirCode) {
    struct Case {
        char const* event;
        char const* destroyed;
        std::vector<std::string> made;
    };
    Case const cases[] = {
        {"make a", "c", {"make a", "make b"}},
        {"make b", "b", {"make a", "make b", "make c"}},
        {"make b", "a", {"make a", "make b", "make c"}},
    };
    for (auto const& [event, destroyed, made] : cases) {
        stop();
        add_library("lib", {.functions = {Function("a"), Function("b"), Function("c")}});
        on(event, [this, name = destroyed] {
            Gfh_GANTRO_fn* const victim = builtin(name);
            ASSERT_NE(victim, nullptr) << "a factory is called once";
            EXPECT_TRUE(qa_gdDestroyFunction(victim));
        });
        take_events();

        module_of("a").load();
        on(event, nullptr);
        std::vector<std::string> expected = made;
        expected.insert(expected.begin(), "open");
        expected.push_back("initialize");
        EXPECT_EQ(take_events(), expected) << event;
        EXPECT_EQ(builtin(destroyed), nullptr);
        for (std::string const name : {"a", "b", "c"}) {
            if (name == destroyed) continue;
            EXPECT_EQ(printed(call(builtin(name), 1)[0].get()), name) << event;
        }
    }
}

TEST_F(DeletionTest, DestroyedMethodGivesWayToTheNextInPriority) {
    auto const method = [](std::string const& priority) {
        return Function(
            "m", R"("type": "char", "priority": )" + priority + R"(, "guid": ")" + priority + '"');
    };
    add_library("lib", {.functions = {method("1"), method("3"), method("2")}});

    for (int const priority : {3, 2, 1}) {
        Gfh_GANTRO_fn* const best = lookup("m", nullptr, {"char"})->as_gantro_fn();
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->get_priority(), priority);
        EXPECT_TRUE(qa_gdDestroyFunction(best));
    }
    EXPECT_TRUE(lookup("m", nullptr, {"char"})->is_error());
}

TEST_F(DeletionTest, ModuleTakesAllItsExtensionsWithItWhileAHookRemovesOthers) {
    add_library("lib", {.functions = {Function("f")},
                        .extensions = {R"({"extension": "a", "precedence": "0x14"})",
                                       R"({"extension": "b", "precedence": "0x1E"})"}});
    add_library("other", {.functions = {Function("g")},
                          .extensions = {R"({"extension": "o", "precedence": "0xA"})"}});
    ASSERT_THAT(*dispatcher().GetExtensionStrings(), ElementsAre(u".o", u".a", u".b"));
    // A cached function hears of the first change of the registry, and its hook deletes the
    // library whose extension comes first.
    FakeFunction* const cached = (new FakeModule(dispatcher()))->add("cached");
    dispatcher().cache_add(index("cached"), {}, cached);
    Glm_GANTRO_fn* other = &module_of("g");
    struct DeleteOnRebind : gdPathNotification {
        explicit DeleteOnRebind(Glm_GANTRO_fn*& module) : module(module) {}
        void function_rebind_notification(Gfh_GANTRO_fn*) override {
            delete std::exchange(module, nullptr);
        }
        Glm_GANTRO_fn*& module;
    };
    dispatcher().takeOwnershipOfPathNotification(new DeleteOnRebind(other));

    delete &module_of("f");
    EXPECT_EQ(other, nullptr);
    EXPECT_THAT(*dispatcher().GetExtensionStrings(), IsEmpty());
    EXPECT_THAT(dispatcher().extensions, ElementsAre(nullptr));
}

}  // namespace
}  // namespace test
