#include <thread>

#include "host/nesting.hpp"
#include "platform/arrays/array_lists.hpp"
#include "platform/console/console.hpp"
#include "tests/support/world.hpp"

namespace {

struct InterpreterTest : test::DeferredWorldTest {};

TEST_F(InterpreterTest, HostsBuiltinsRefuseBadArguments) {
    std::pair<char const*, char const*> const statements[] = {
        {"which", "GANTRO:minrhs"},
        {"which('f', '-some')", "host:badArgument"},
        {"clear(1)", "GANTRO:string:MustBeStringScalarOrCharacterVector"},
        {"feval", "GANTRO:minrhs"},
        {"feval('')", "GANTRO:dispatcher:invalidFunctionName"},
        {"feval('a/f')", "host:badArgument"},
        {"feval('./', 1, 2)", "GANTRO:UndefinedFunction"},
        {"evalin('caller', '1')", "host:badArgument"},
        {"disp(1, 2)", "GANTRO:maxrhs"},
        {"object('double')", "host:unknownClass"},
        {"object('')", "host:unknownClass"},
        {"plus(1, 'a')", "host:badArgument"},
        {"function f", "host:syntax"},
    };
    for (auto const& [statement, id] : statements)
        EXPECT_EQ(error_of(statement).id, id) << statement;
}

TEST_F(InterpreterTest, LibraryCommandsAnswerUnderTheirNames) {
    write("a/f.g", "glock\ndisp(gislocked)\ngunlock\ngfilename");
    EXPECT_EQ(run("disp(gantropath)"), root.path("toolbox/lang"));
    EXPECT_EQ(run("gantropath('a')\nrehash\nresetusage\nf\nfilemarker"), "true\nf\n>");
    EXPECT_EQ(run("builtinproperty('plus', 'toolbox_loc')"), "lang");
    EXPECT_THAT(run("builtininfo"), testing::HasSubstr("name: publishchanges\nattributes:\n  "));
}

TEST_F(InterpreterTest, WhichBeginsWithTheFileThatACallRuns) {
    for (char const* file : {"a/f.g", "a/private/f.g", "a/+p/g.g", "b/+p/g.g", "b/+p/+q/g.g"}) {
        write(file, "1");
    }
    set_path("b:a");

    EXPECT_EQ(run("which('f', '-all')"), path("a/f.g") + "\n" + path("a/private/f.g"));
    EXPECT_EQ(run("which('f.g')"), path("a/f.g"));
    EXPECT_EQ(run("which('p.g')"), path("b/+p/g.g"));
    EXPECT_EQ(run("which('p.g', '-all')"), path("b/+p/g.g") + "\n" + path("a/+p/g.g"));
    EXPECT_EQ(run("import p.*\nwhich('q.g')"), path("b/+p/+q/g.g"));
}

TEST_F(InterpreterTest, FevalSeesItsCallersScopeAndEvalinTheTopLevel) {
    write("a/f.g", "disp(feval('g'))\nevalin('base', 'g')");
    write("a/private/g.g", "'private'");
    write("a/g.g", "'on the path'");
    for (bool const stacks : {true, false}) {
        stop();
        options.stacks = stacks;
        set_path("a");
        EXPECT_EQ(run("f"), "private\non the path");
    }
}

TEST_F(InterpreterTest, StartUpFunctionMayBeTheFirstCodeFileToRun) {
    add_bundle("extra", BVG_BUILT_ROOT "/bin/tarvix64/builtins/lang.so", R"({
        "bvbuiltin_path": "extra.so", "bvbuiltin_module": "extra", "bvbuiltin_component": "",
        "bvbuiltins": {"call_rc_file": "begin", "extensions": [], "cls_reg": [], "pkg_reg": [],
            "fcn_reg": [{"fcnname": "add", "dominant_types": [
                {"guid": "plus", "isb2pkgfcn": false}]}]}})");
    write("a/begin.g", "disp('started')\n'a value that nobody wants'");
    set_path("a");

    EXPECT_EQ(run("add(1, 2)\nadd(3, 4)"), "started\n3\n7");
}

TEST_F(InterpreterTest, RunawayCallsFailAndLeaveNoFrames) {
    write("a/direct.g", "direct");
    write("a/+p/deep.g", "plus(1, plus(1, feval('p.deep')))");
    write("a/top.g", "evalin('base', 'top')");
    set_path("a");
    auto const chain = [](std::string const& name) {
        std::string statement = name + "(";
        for (int i = 0; i < 2 * host::NestingLevel::kLimit; ++i) statement += "'" + name + "',";
        return statement + "'filemarker')";
    };

    std::string const statements[] = {"direct", "p.deep", "top", chain("feval"), chain("builtin")};
    for (std::string const& statement : statements) {
        EXPECT_EQ(error_of(statement).id, "host:tooDeep") << statement.substr(0, 20);
        EXPECT_EQ(dispatcher().GetCurrentlyExecutingFunction(), nullptr);
    }
    EXPECT_EQ(run("plus(1, 2)"), "3");
}

TEST_F(InterpreterTest, EachStatementFreesWhatItLeftBehind) {
    run("plus(1, 2)");  // starts the host, whose own arrays stay on the outer list
    matrix::pushArrayListContext();
    EXPECT_EQ(run("leakarray"),
              "This feature deliberately creates an gxArray leak for testing purposes.");
    EXPECT_EQ(error_of("plus(leakarray('x'), 'a')").id, "host:badArgument");
    EXPECT_TRUE(matrix::isArrayListContextEmpty());
    matrix::popArrayListContext({}, false);
}

TEST_F(InterpreterTest, EachThreadRunsAnInterpreterOfItsOwn) {
    constexpr int kThreads = 8;
    std::vector<std::ostringstream> outputs(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        std::string const folder = std::to_string(i);
        write(folder + "/@C/m.g", "p.f");
        write(folder + "/+p/f.g", "plus(0, " + folder + ")");
        threads.emplace_back([&output = outputs[i], folder = path(folder)] {
            velmar::jvr::Context context;
            velmar::jvr::ActiveContext const active(&context);
            services::io::SetConsole(&output);
            host::Interpreter own;
            own.set_path(folder);
            for (char const* line : {"m(object('C'))", "clear", "rehash", "p.f"})
                own.run(line, "", 1);
        });
    }
    threads.clear();

    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(outputs[i].str(), std::to_string(i) + "\n" + std::to_string(i) + "\n");
    }
}

TEST(Errors, ErrorWithoutAnIdentifierGetsTheHosts) {
    host::Diagnostic const error = test::error_of([] { throw std::runtime_error("broken"); });
    EXPECT_EQ(error.id, "host:unexpected");
    EXPECT_EQ(error.text, "broken");
}

}  // namespace
