#include <cstdlib>

#include "g_dispatcher2/commands.hpp"
#include "platform/arrays/string_array.hpp"
#include "platform/errors/raise.hpp"
#include "platform/search_path/path_events.hpp"
#include "platform/settings/switches.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::ElementsAre;
using testing::Field;

struct PathCommandTest : test::WorldTest {
    PathCommandTest() {
        write("a/f.g", "'from a'");
        write("b/f.g", "'from b'");
        set("a");
    }

    void set(std::string const& text) { call(gdFullGantropathFcn, 0, {text}); }
    void set_from(gxArray_tag* owned) {
        matrix::unique_gxarray_ptr const input(owned);
        gdFullGantropathFcn(0, nullptr, 1, &owned);
    }
    std::string get() { return test::narrow(gxGetChars(call(gdFullGantropathFcn, 1)[0].get())); }
};

TEST_F(PathCommandTest, ListsThePlainFoldersUnderAHeading) {
    write("b/private/g.g");
    set("b:a");
    call(gdFullGantropathFcn, 0);
    set("");
    call(gdFullGantropathFcn, 0);

    EXPECT_EQ(console.str(),
              "\n\t\tGANTROPATH\n\n\t" + path("b") + "\n\t" + path("a") + "\n\n\t\tGANTROPATH\n\n");
}

TEST_F(PathCommandTest, PathOfTheContextIsShownAndSetWhileNoDispatcherIsCurrent) {
    EXPECT_EQ(run("f"), "from a");
    {
        test::DispatcherPutAside const aside;
        EXPECT_EQ(gxGetChars(call(gdFullGantropathFcn, 1, {"b"})[0].get()), upath("a"));
        call(gdFullGantropathFcn, 0);
    }
    EXPECT_EQ(console.str(), "\n\t\tGANTROPATH\n\n\t" + path("b") + "\n");
    EXPECT_EQ(run("f"), "from b");
}

TEST_F(PathCommandTest, AnswersTheOldPathAndSetsTheNewOne) {
    EXPECT_EQ(run("f"), "from a");

    auto const outputs = call(gdFullGantropathFcn, 1, {"file://" + path("b") + ":./a/"});

    EXPECT_EQ(gxGetChars(outputs[0].get()), upath("a"));
    EXPECT_EQ(get(), path("b") + ":" + path("a"));
    EXPECT_EQ(run("f"), "from b");
}

TEST_F(PathCommandTest, TakesAStringScalarOrAnyEmptyText) {
    set_from(Brennvik::String::createString({1, 1, {u"b"}}));
    EXPECT_EQ(get(), path("b"));
    set_from(gxCreateCharMatrix(0, 3));
    EXPECT_EQ(get(), "");
}

TEST_F(PathCommandTest, WrongArgumentsAreRefused) {
    EXPECT_EQ(error_of([&] { call(gdFullGantropathFcn, 2); }).id, "GANTRO:maxlhs");
    EXPECT_EQ(error_of([&] { call(gdFullGantropathFcn, 0, {"a", "b"}); }).id, "GANTRO:maxrhs");
    EXPECT_EQ(error_of([] { gdFullGantropathFcn(0, nullptr, -1, nullptr); }).id, "GANTRO:minrhs");
    for (gxArray_tag* input : {gxCreateDoubleScalar(1), gxCreateCharMatrix(2, 2),
                               Brennvik::String::createString({1, 1, {std::nullopt}})}) {
        EXPECT_EQ(error_of([&] { set_from(input); }).id,
                  "GANTRO:string:MustBeStringScalarOrCharacterVector");
    }
    EXPECT_EQ(get(), path("a"));
}

TEST_F(PathCommandTest, WarnsOfBadTextsAndThenOfBadFolders) {
    set_from(gxCreateString(u"none:b:\xD800"));

    EXPECT_EQ(get(), path("b"));
    EXPECT_THAT(warnings,
                ElementsAre(Field(&host::Diagnostic::id, "GANTRO:gpath:InvalidFolderName"),
                            Field(&host::Diagnostic::id, "GANTRO:gpath:CannotReadFolder")));
}

TEST_F(PathCommandTest, FeatureKeepsAFolderThatHasBecomeInaccessible) {
    remove("a");
    qkSetFeature("InaccessibleFolders", true);
    set("b:a");
    qkSetFeature("InaccessibleFolders", false);
    EXPECT_EQ(get(), path("b") + ":" + path("a"));

    set("b:a");
    EXPECT_EQ(get(), path("b"));
}

TEST_F(PathCommandTest, RefusalsOfThePathManagerBecomeErrors) {
    std::string nested;
    auto const connection = dispatcher()
                                .GetPerGVMEventManager()
                                ->subscribe<Brennvik::PathManagement::PathWillBeChangedEvent>(
                                    [&](auto const&) { nested = error_of([&] { set("a"); }).id; });
    set("b");
    EXPECT_EQ(nested, "GANTRO:gpath:UnableToModifyGantropath");

    qkSetStandaloneMode(true);
    EXPECT_EQ(error_of([&] { set("none:a"); }).id, "GANTRO:gpath:PathAlterationNotSupported");
    EXPECT_EQ(get(), path("b"));
    EXPECT_THAT(warnings, testing::IsEmpty());
}

TEST_F(PathCommandTest, UnexpectedExceptionIsRaisedWithItsTypeName) {
    auto const failing_with = [&](auto exception) {
        matrix::setWarningHandler([=](auto const&, auto const&) { throw exception; });
        return error_of([&] { set("none"); });
    };

    auto const error = failing_with(std::range_error("disk"));

    EXPECT_EQ(error.id, "GANTRO:gpath:UnableToModifyGantropath");
    EXPECT_EQ(error.text, "Unexpected exception caught: std::range_error");
    EXPECT_EQ(failing_with(7).text, "Unexpected exception caught: int");
    EXPECT_EQ(failing_with(std::bad_alloc()).id, "GANTRO:legacy_two_part:nomem");
}

// The switch cannot be turned back, so it is turned in a child process.
TEST_F(PathCommandTest, DisabledCommandStillAnswersButDoesNotSet) {
    auto const refuses = [&] {
        Brennvik::Dispatcher::DisableGantropath();
        return error_of([&] { set("b"); }).id == "GANTRO:dispatcher:gantropathIsDisabled" &&
               get() == path("a");
    };
    EXPECT_EXIT(std::_Exit(refuses() ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
