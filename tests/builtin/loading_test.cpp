#include <cstdlib>
#include <stdexcept>

#include "dispatcher/FuncidxTuple.hpp"
#include "host/class_system.hpp"
#include "platform/bundles/bundle.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "tests/builtin/library_world.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;

struct LoadingTest : LibraryTest {
    host::Diagnostic error_of_calling(std::string const& name) {
        return error_of([&] { call(builtin(name), 0); });
    }
};

void Fail() { throw std::runtime_error("not now"); }

TEST_F(LoadingTest, FirstCallLoadsTheLibraryAndAReloadRepeatsOnlyItsInitialisation) {
    add_library("lib", {.functions = {Function("f"), Function("p.g", R"("isb2pkgfcn": true)")},
                        .extensions = {R"({"extension": "a"})"}});
    Glm_GANTRO_fn& module = module_of("f");

    EXPECT_EQ(run("f('x')"), "");
    EXPECT_EQ(printed(call(builtin("p.g"), 1)[0].get()), "p.g");
    EXPECT_THAT(take_events(), ElementsAre("open", "make f", "make p.g", "initialize",
                                           "constructor a", "call f x", "call p.g"));
    EXPECT_NE(__qa_get_Constructor(&dispatcher(), intern(u".a")), nullptr);
    EXPECT_FALSE(module.clear());

    module.unload();
    EXPECT_EQ(__qa_get_Constructor(&dispatcher(), intern(u".a")), nullptr);
    run("f");
    EXPECT_THAT(take_events(), ElementsAre("terminate", "initialize", "constructor a", "call f"));
    EXPECT_EQ(module.get_lock_count(), 1);

    stop();
    EXPECT_THAT(take_events(), ElementsAre("terminate"));
}

TEST_F(LoadingTest, EachExtensionIsAskedForOnceWhileTheLibraryChangesTheRegistry) {
    std::pair<char const*, std::function<void()>> const changes[] = {
        {"adds one before",
         [this] { dispatcher().set_Constructor(intern(u".early"), 5, nullptr, nullptr); }},
        {"removes one before", [this] { delete &module_of("g"); }},
    };
    for (auto const& [change, hook] : changes) {
        SCOPED_TRACE(change);
        stop();
        add_library("lib", {.functions = {Function("f")},
                            .extensions = {R"({"extension": "a", "precedence": "0x14"})",
                                           R"({"extension": "b", "precedence": "0x1E"})"}});
        add_library("other", {.functions = {Function("g")},
                              .extensions = {R"({"extension": "o", "precedence": "0xA"})"}});
        Glm_GANTRO_fn& module = module_of("f");
        take_events();

        on("constructor a", hook);
        module.load();
        on("constructor a", nullptr);
        EXPECT_THAT(take_events(),
                    ElementsAre("open", "make f", "initialize", "constructor a", "constructor b"));
        EXPECT_NE(dispatcher().get_Constructor(intern(u".b")), nullptr);
    }
}

TEST_F(LoadingTest, TerminationThatFailsIsNotRepeated) {
    add_library("lib", {.functions = {Function("f")}});
    module_of("f").load();
    take_events();

    on("terminate", Fail);
    EXPECT_THROW(dispatcher().cleanupAllFcns(), std::runtime_error);
    stop();
    EXPECT_THAT(take_events(), ElementsAre("terminate"));
}

TEST_F(LoadingTest, FinalSweepTerminatesALoadedLibraryOnceAndDoesNotUnloadIt) {
    add_library("lib", {.functions = {Function("f")}});
    add_library("unused", {.functions = {Function("g")}});
    run("f");
    take_events();

    dispatcher().cleanupNonBuiltinFcns();
    EXPECT_THAT(take_events(), IsEmpty());
    dispatcher().cleanupAllFcns();
    EXPECT_THAT(take_events(), ElementsAre("terminate"));
    EXPECT_TRUE(module_of("f").is_loaded());
    stop();
    EXPECT_THAT(take_events(), IsEmpty());
}

TEST_F(LoadingTest, EachStepIsTraced) {
    add_library("lib", {.functions = {Function("f"), Function("evalin")}, .startup = "f"});
    enable_log(kBuiltinLog, 0x10);

    module_of("f").load();
    module_of("f").unload();
    std::string const lib = location("lib");
    EXPECT_THAT(
        log, ElementsAre("loading " + lib, "initializing: " + lib, "iterating constructors: " + lib,
                         "setting up rc: " + lib, "unload_gf: " + lib, "terminating: " + lib));
}

TEST_F(LoadingTest, LoadAfterAFactoryThrewCompletesTheRemainingHandles) {
    add_library("lib", {.functions = {Function("a"), Function("b"), Function("c")}});

    on("make b", Fail);
    EXPECT_EQ(error_of_calling("c").text, "not now");
    EXPECT_FALSE(module_of("c").is_loaded());
    EXPECT_THAT(take_events(), ElementsAre("open", "make a", "make b"));

    on("make b", nullptr);
    run("c");
    EXPECT_THAT(take_events(), ElementsAre("make b", "make c", "initialize", "call c"));
}

TEST_F(LoadingTest, BuiltinWithoutCodeFailsEveryLoadOfItsLibrary) {
    add_library("absent", {.functions = {Function("f"), Function("absent")}});
    add_library("hollow", {.functions = {Function("hollow")}});

    for (std::string const name : {"absent", "hollow", "absent", "hollow"}) {
        host::Diagnostic const error = error_of_calling(name);
        EXPECT_THAT(error.text, HasSubstr(location(name)));
        EXPECT_EQ(error.id, "GANTRO:dispatcher:loadLibrary");
        EXPECT_FALSE(module_of(name).is_loaded());
    }
}

TEST_F(LoadingTest, InitialisationMayFailButALogicErrorInItIsFatal) {
    add_library("lib", {.functions = {Function("f")}});

    on("initialize", Fail);
    EXPECT_EQ(error_of_calling("f").text, "not now");
    EXPECT_THAT(take_events(), Not(testing::Contains("terminate")));
    EXPECT_EQ(module_of("f").get_lock_count(), 0);

    on("initialize", [] { throw std::invalid_argument("bad table"); });
    tq_set_diag_terminate(false);
    EXPECT_DEATH(run("f"), HasSubstr("Error initializing builtin module " + location("lib") +
                                     ".\nReason: bad table\n"));
}

TEST_F(LoadingTest, LibraryThatCannotBeOpenedFailsToLoad) {
    write("garbage.so", "no library");
    add_bundle("lib", path("garbage.so"), Manifest{.functions = {Function("f")}}.text("lib"));
    std::string const failure = "Failed to load bundle #[0-9]+: [^\n]*/lib/lib";

    setenv("BVE_INSTALL", "1", 1);
    EXPECT_THAT(
        error_of_calling("f").text,
        MatchesRegex(failure +
                     "\nDetails: this error normally caused by library mismatch or missing from "
                     "the dependency chain of the named library. \nYou can use ldd on linux or "
                     "Dependency Walker on windows for investigation."));
    setenv("BVE_INSTALL", "", 1);
    EXPECT_THAT(error_of_calling("f").text, MatchesRegex(failure));
    EXPECT_THAT(ktLastLibraryError(), HasSubstr(location("lib")));
}

TEST_F(LoadingTest, WrongServicesStopTheProcessUnlessTheSwitchSaysToCarryOn) {
    add_library("lib", {.functions = {Function("f")}});
    start();
    auto const sound = services.front();
    auto const foreign = cppmicroservices::MakeService<std::string, std::string>;
    std::string const not_one = "Each build module should only have one service. Error in ";
    struct Case {
        std::vector<cppmicroservices::ServiceFactory> services;
        std::string message;
        bool loads;
    };
    Case const cases[] = {
        {{}, not_one + location("lib"), false},
        {{foreign}, "Error loading library " + location("lib"), false},
        {{sound, foreign}, not_one + location("lib"), true},
    };
    for (Case const& offered : cases) {
        services = offered.services;
        tq_set_diag_terminate(true);
        EXPECT_DEATH(run("f"), HasSubstr(offered.message));
        tq_set_diag_terminate(false);
        EXPECT_EQ(error_of_calling("f").text, offered.loads ? "" : offered.message);
        EXPECT_EQ(module_of("f").is_loaded(), offered.loads);
    }
}

TEST_F(LoadingTest, MissingConstructorFailsTheLoadAndNamesItsSymbol) {
    std::string const extension(100, 'z');
    add_library("lib", {.functions = {Function("f")},
                        .extensions = {R"({"extension": "a"})",
                                       R"({"extension": ")" + extension + R"("})"}});

    host::Diagnostic const error = error_of_calling("f");
    EXPECT_EQ(error.id, "GANTRO:dispatcher:findSymbolInLibrary");
    EXPECT_THAT(error.text, testing::ContainsRegex("__constructor_lm_z{62}[^z]"));
    EXPECT_THAT(error.text, HasSubstr(root.path("lib/lib")));
    EXPECT_EQ(__qa_get_Constructor(&dispatcher(), intern(u".a")), nullptr);
}

TEST_F(LoadingTest, StartUpFunctionRunsAfterEveryLoadAndItsErrorLeavesTheModuleLoaded) {
    add_library("lib", {.functions = {Function("f"), Function("boot"), Function("evalin")},
                        .startup = "boot"});
    std::string const startup = "call evalin base boot lasterr";

    run("f\nf");
    EXPECT_THAT(take_events(), ElementsAre("open", "make f", "make boot", "make evalin",
                                           "initialize", startup, "call f", "call f"));

    module_of("f").unload();
    on(startup, Fail);
    EXPECT_EQ(error_of_calling("f").text, "not now");
    EXPECT_TRUE(module_of("f").is_loaded());
    EXPECT_TRUE(dispatcher().caching);
}

TEST_F(LoadingTest, StartUpFunctionRunsOnItsOwnDispatcherWhenNoneIsCurrent) {
    add_library("lib", {.functions = {Function("f"), Function("evalin")}, .startup = "f"});
    Glm_GANTRO_fn& module = module_of("f");

    Gdispatcher::setDispatcher(nullptr);
    module.load();
    EXPECT_EQ(take_events().back(), "call evalin base f lasterr");
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);
}

TEST_F(LoadingTest, StartUpFunctionIsFoundAndRunOnTheCurrentDispatcher) {
    add_library("lib", {.functions = {Function("f"), Function("evalin")}, .startup = "boot"});
    add_library("extra", {.functions = {Function("boot")}});
    run("f");
    take_events();

    // The other dispatcher reads the same libraries but "extra", so it has no "boot" of its own.
    host::ClassSystem classes;
    _namehash_context names;
    Gdispatcher other(classes, interpreter().services().events, nullptr, nullptr, &names, nullptr,
                      nullptr);
    char16_t const* excluded[] = {u"extra.xml", nullptr};
    other.ConfigureGCOSAndBuiltin(excluded, root.upath("bin").c_str());
    ASSERT_EQ(Gdispatcher::getDispatcher(), &dispatcher());
    Glm_GANTRO_fn& module =
        *RecordOf(other, other.set_sfuncname_to_funcidx(u"f")).publics.front()->get_LoadModule();

    module.load();
    EXPECT_TRUE(module.is_loaded());
    EXPECT_EQ(take_events().back(), "call evalin base boot lasterr");
    EXPECT_EQ(Gdispatcher::getDispatcher(), &dispatcher());
    EXPECT_TRUE(dispatcher().caching);
}

// Without an active context its own dispatcher cannot become current, and a search without one
// finds nothing: the start-up function is not found, and the library loads once one is active.
TEST_F(LoadingTest, StartUpFunctionIsNotFoundWhenNoContextIsActive) {
    add_library("lib", {.functions = {Function("f"), Function("evalin")}, .startup = "f"});
    Glm_GANTRO_fn& module = module_of("f");

    host::Diagnostic error;
    {
        velmar::jvr::ActiveContext const none(nullptr);
        error = error_of([&] { module.load(); });
    }
    EXPECT_EQ(error.id, "GANTRO:dispatcher:loadLibrary");
    EXPECT_THAT(error.text, HasSubstr(root.path("lib/lib")));
    EXPECT_FALSE(module.is_loaded());
    EXPECT_TRUE(dispatcher().caching);

    module.load();
    EXPECT_EQ(take_events().back(), "call evalin base f lasterr");
}

TEST_F(LoadingTest, MissingStartUpFunctionWarnsAndFailsTheLoad) {
    add_library("lib", {.functions = {Function("f")}, .startup = "nowhere"});

    host::Diagnostic const error = error_of_calling("f");
    EXPECT_EQ(error.id, "GANTRO:dispatcher:loadLibrary");
    EXPECT_THAT(error.text, testing::AllOf(HasSubstr("nowhere"), HasSubstr(root.path("lib/lib"))));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].id, error.id);
    EXPECT_EQ(warnings[0].text, error.text);
    EXPECT_FALSE(module_of("f").is_loaded());
    EXPECT_TRUE(dispatcher().caching);

    take_events();
    stop();
    EXPECT_THAT(take_events(), IsEmpty());
}

}  // namespace
}  // namespace test
