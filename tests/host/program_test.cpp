// The real program, run by a shell.
#include <boost/algorithm/string/replace.hpp>
#include <fstream>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/support/temp_folder.hpp"

namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

std::string shell_word(std::string const& word) {
    return "'" + boost::replace_all_copy(word, "'", "'\\''") + "'";
}

std::string contents(std::string const& file) {
    return (std::ostringstream() << std::ifstream(file).rdbuf()).str();
}

struct ProgramTest : testing::Test {
    /// Starts the program in `folder`, reading from the pipe that this answers.
    FILE* start(std::string const& arguments, std::string const& folder) {
        std::string const command = "cd " + shell_word(folder) + " && " + shell_word(BVG_HOST) +
                                    " >" + shell_word(work.path("out")) + " 2>" +
                                    shell_word(work.path("err")) + " " + arguments;
        return popen(command.c_str(), "w");
    }

    int finish(FILE* pipe) {
        int const status = pclose(pipe);
        err = contents(work.path("err"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int run(std::string const& arguments, std::string const& input = {}) {
        FILE* const pipe = start(arguments, work.path());
        std::fputs(input.c_str(), pipe);
        int const status = finish(pipe);
        out = contents(work.path("out"));
        return status;
    }

    test::TempFolder const work;
    std::string out;
    std::string err;
};

TEST_F(ProgramTest, TourGivesItsExpectedOutput) {
    std::string const examples = std::filesystem::canonical(BVG_EXAMPLES);
    EXPECT_EQ(finish(start("tour.g 2>&1", examples)), 0);
    EXPECT_EQ(boost::replace_all_copy(contents(work.path("out")), examples, "<examples>"),
              contents(examples + "/tour.expected"));
}

TEST_F(ProgramTest, FailedStatementIsReportedAndTheNextOneRuns) {
    work.write("a/f.g", "'from a'");
    work.write("b/f.g", "'from b'");
    work.write("b/forever.g", "forever");

    EXPECT_EQ(run("--path a:b", "f\ngantropath('b:a')\nF\nf(\nforever\nf"), 1);
    EXPECT_EQ(out, "from a\nfrom b\n");
    EXPECT_THAT(err, MatchesRegex("error: GANTRO:dispatcher:InexactCaseMatch: [^\n]+\n"
                                  "error: host:syntax: <stdin>:4: [^\n]+\n"
                                  "error: host:tooDeep: [^\n]+\n"));
}

TEST_F(ProgramTest, WarningIsNoFailure) {
    work.write("script.g", "# nothing fails\n\nplus(1, 2)\n");

    EXPECT_EQ(run("--path missing script.g"), 0);
    EXPECT_EQ(out, "3\n");
    EXPECT_THAT(err, MatchesRegex("warning: GANTRO:[A-Za-z:]+: [^\n]*missing[^\n]*\n"));
}

TEST_F(ProgramTest, ReadsByteOrderMarksAndCarriageReturns) {
    work.write("a/f.g", "\xEF\xBB\xBF# main\r\ng\r\nfunction g\r\n'local'\r\n");

    EXPECT_EQ(run("--path a",
                  "\xEF\xBB\xBF"
                  "f\r\n\r\n"),
              0);
    EXPECT_EQ(out, "local\n");
}

TEST_F(ProgramTest, RelativeFolderNeedsAWorkingFolderThatCanBeNamed) {
    work.make_folder("caf\xE9");
    FILE* const pipe = start("--path .", work.path("caf\xE9"));
    std::fputs("disp(gantropath)", pipe);

    EXPECT_EQ(finish(pipe), 0);
    EXPECT_EQ(contents(work.path("out")), "\n");
    EXPECT_THAT(err, StartsWith("warning: GANTRO:gpath:InvalidFolderName"));
}

TEST_F(ProgramTest, AnswersEachStatementAtOnceAndRefreshesOnlyWhenTold) {
    work.write("a/f.g", "'old'");
    ASSERT_EQ(mkfifo(work.path("out").c_str(), 0600), 0);
    FILE* const pipe = start("--path a", work.path());
    std::ifstream answers(work.path("out"));
    auto const ask = [&](char const* statements) {
        std::fputs(statements, pipe);
        std::fflush(pipe);
        std::string answer;
        std::getline(answers, answer);
        return answer;
    };

    EXPECT_EQ(ask("f\n"), "old");
    work.write("a/f.g", "'newer'");
    EXPECT_EQ(ask("f\n"), "old");
    EXPECT_EQ(ask("rehash\nf\n"), "newer");
    EXPECT_EQ(finish(pipe), 0);
}

TEST_F(ProgramTest, ThreadPoolRefusesOnlyThePathCommands) {
    work.write("a/f.g", "feval('plus', 1, 2)");

    EXPECT_EQ(run("--thread-pool --path a", "gantropath('a')\nrehash\nf"), 1);
    EXPECT_EQ(out, "3\n");
    EXPECT_THAT(err, MatchesRegex("(error: corvane:threadpool:DisallowedBuiltin: [^\n]+\n){2}"));
}

TEST_F(ProgramTest, RootOptionChoosesTheInstallation) {
    work.make_folder("root/toolbox/lang");
    std::filesystem::create_symlink(BVG_BUILT_ROOT "/bin", work.path("root/bin"));

    EXPECT_EQ(run("--root root", "disp(gantropath)"), 0);
    EXPECT_EQ(out, work.path("root/toolbox/lang") + "\n");
}

TEST_F(ProgramTest, DescribesItself) {
    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(out, "bvg-host " BVG_VERSION "\n");
    EXPECT_EQ(run("--help"), 0);
    EXPECT_THAT(out, StartsWith("Usage: bvg-host [--root DIR]"));
}

TEST_F(ProgramTest, SaysWhyItCannotRun) {
    work.write("script.g", "1");
    work.write("broken/bin/tarvix64/builtins/x.so");
    work.write("broken/bin/tarvix64/builtins/x.json", "{");
    std::pair<char const*, char const*> const cases[] = {
        {"--thread", "--thread"},
        {"--root", "Usage:"},
        {"script.g script.g", "Usage:"},
        {"missing.g", "cannot read missing.g"},
        {".", "cannot read ."},
        {"--root . script.g", "no bundles in ./bin/tarvix64/builtins"},
        {"--root broken script.g", "a manifest there is broken"},
        {"script.g >/dev/full", "cannot write"},
    };
    for (auto const& [arguments, complaint] : cases) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_THAT(err, HasSubstr(complaint));
    }
}

}  // namespace
