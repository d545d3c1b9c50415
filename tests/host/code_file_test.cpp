#include "g_dispatcher2/function_api.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::HasSubstr;

struct CodeFileTest : test::WorldTest {};

TEST_F(CodeFileTest, OnlyTheLastStatementGetsTheOutputs) {
    write("a/f.g", "disp('first')\n'dropped'\nplus(1, 2)\n# done");
    write("a/quiet.g", "disp('quiet')");
    write("a/empty.g");
    set_path("a");

    EXPECT_EQ(run("plus(f('ignored'), 1)"), "first\n4");
    EXPECT_EQ(run("quiet\nempty"), "quiet");
    EXPECT_EQ(error_of("disp(quiet)").id, "GANTRO:maxlhs");
    EXPECT_EQ(error_of("disp(empty)").id, "GANTRO:legacy_two_part:unassignedOutputs");
}

TEST_F(CodeFileTest, LocalFunctionComesFirstAndIsSeenOnlyInItsFile) {
    write("a/f.g", "disp(which('g', '-all'))\nh\nfunction g\n'local'\nfunction h\nfeval('g')");
    write("a/private/g.g", "'private'");
    set_path("a");

    EXPECT_EQ(run("f"), path("a/f.g") + "\n" + path("a/private/g.g") + "\nlocal");
    EXPECT_EQ(error_of("h").id, "GANTRO:UndefinedFunction");
}

TEST_F(CodeFileTest, EveryFunctionSeesTheImportsOfItsFileAndNoOthers) {
    write("a/+p/x.g", "1");
    write("a/+q/y.g", "2");
    write("a/f.g", "import p.x\nplus(y, g)\nfunction g\nimport q.*\nx");
    write("a/other.g", "x");
    set_path("a");

    EXPECT_EQ(file_of(lookup("x", function("a/f.g"))), "a/+p/x.g") << "before the first call";
    EXPECT_EQ(run("f"), "3");
    EXPECT_EQ(error_of("import p.x\nother").id, "GANTRO:UndefinedFunction");
}

TEST_F(CodeFileTest, ReloadReplacesLocalFunctionsAndImports) {
    write("a/+p/x.g", "'imported'");
    write("a/x.g", "'plain'");
    write("a/g.g", "'on the path'");
    write("a/f.g", "import p.x\ndisp(x)\ng\nfunction g\n'local'");
    set_path("a");
    EXPECT_EQ(run("f"), "imported\nlocal");
    Gfunction_handle* const held = lookup("g", function("a/f.g"));

    write("a/f.g", "disp(x)\ng");
    refresh();
    EXPECT_EQ(error_of([&] { call(held, 0); }).id, "host:removedFunction");
    EXPECT_EQ(run("f"), "plain\non the path");
    EXPECT_EQ(gdFindFunctionFromUserSpecifiedName(u"f>g"), nullptr);

    write("a/f.g", "g\nfunction g\n'local again'");
    refresh();
    EXPECT_EQ(test::printed(call(held, 1)[0].get()), "local again");
}

TEST_F(CodeFileTest, RunningLocalFunctionMayClearItsFile) {
    write("a/f.g", "g\nfunction g\nclear('f')\nh\nfunction h\n'still here'");
    set_path("a");

    EXPECT_EQ(run("f"), "still here");
    EXPECT_TRUE(gdIsClear(function("a/f.g")));
}

TEST_F(CodeFileTest, FileThatCannotBeLoadedFailsUntilItIsMended) {
    write("a/f.g", "disp('must not run')\n\nf(");
    set_path("a");
    host::Diagnostic const error = error_of("f");
    EXPECT_EQ(error.id, "host:syntax");
    EXPECT_THAT(error.text, HasSubstr(path("a/f.g:3:")));
    EXPECT_EQ(console.str(), "");

    remove("a/f.g");
    EXPECT_EQ(error_of("f").id, "host:unreadableFile");
    write("a/f.g", "'mended'");
    EXPECT_EQ(run("f"), "mended");
}

}  // namespace
