#include <filesystem>

#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/arrays/classes.hpp"
#include "search/function_kinds.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::AllOf;
using testing::HasSubstr;

constexpr char kCannotFind[] = "GANTRO:dispatcher:cannotFindFunction";

struct FinderTest : test::WorldTest {
    FinderTest() {
        write("a/f.g", "'f'\nfunction helper\n'helper'");
        write("a/helper.g", "'on the path'");
        write("a/+p/h.g", "'p.h'");
        write("a/+p/@C/m.g", "'m'");
        write("off/loose.g", "'old'");
        set_path("a");
    }
    ~FinderTest() override { making = nullptr; }

    /// The file and the name of a function.
    std::string described(Gfh_GANTRO_fn const* found) const {
        return found ? file_of(found) + ">" + found->get_hfuncname() : "(null)";
    }
    std::string find_quietly(std::string const& text) {
        return described(gdFindFunctionFromUserSpecifiedName(test::wide(text).c_str()));
    }
    Gfh_GANTRO_fn* find(std::string const& text, bool accept_full_path = false) {
        return gdFindFunction(&dispatcher(), test::wide(text), accept_full_path);
    }
    host::Diagnostic failure(std::string const& text, bool accept_full_path = false) {
        return error_of([&] { find(text, accept_full_path); });
    }

    /// A redirect to "a/lost.t", whose file kind does what `making` says and declines the file.
    test::FakeRedirect* redirect_to_declining_kind() {
        dispatcher().set_Constructor(intern(u".t"), 1, nullptr,
                                     [](Gdispatcher*, char16_t const*) -> Glm_file* {
                                         making();
                                         return nullptr;
                                     });
        auto* const redirect = new test::FakeRedirect(dispatcher(), index("lost"));
        redirect->method.full_path = upath("a/lost.t");
        return redirect;
    }

    static inline std::function<void()> making;
};

TEST_F(FinderTest, BothFindersResolveNamesPathsAndLocalFunctions) {
    std::pair<char const*, char const*> const rows[] = {
        {"f", "a/f.g>f"},      {"a/f.g", "a/f.g>f"},
        {"f>", "a/f.g>f"},     {"f>helper", "a/f.g>helper"},
        {"p.h", "a/+p/h.g>h"}, {"disp", "builtin>disp"},
    };
    for (auto const& [text, expected] : rows) {
        EXPECT_EQ(find_quietly(text), expected);
        EXPECT_EQ(described(find(text)), expected);
    }
}

TEST_F(FinderTest, OneFinderAnswersNullWhereTheOtherRaises) {
    std::pair<std::string, char const*> const rows[] = {
        {"missing", kCannotFind},
        {"", kCannotFind},
        {"f*", kCannotFind},
        {">helper", kCannotFind},
        {"f>missing", kCannotFind},
        {"disp>disp", kCannotFind},
        {path("off/loose.g"), kCannotFind},
        {std::string(4352, 'x').append(">f"), kCannotFind},
        {std::string(4353, 'x').append(">f"), "GANTRO:dispatcher:directoryNameTooLong"},
        {std::string(4353, '%'), "GANTRO:dispatcher:directoryNameTooLong"},
    };
    for (auto const& [text, id] : rows) {
        EXPECT_EQ(find_quietly(text), "(null)") << text.substr(0, 20);
        EXPECT_EQ(failure(text).id, id) << text.substr(0, 20);
    }
    EXPECT_THAT(failure("a/f.g>missing").text, AllOf(HasSubstr("missing"), HasSubstr("a/f.g")));
    EXPECT_EQ(gdFindFunctionFromUserSpecifiedName(nullptr), nullptr);
    EXPECT_EQ(error_of([&] { gdFindFunction(&dispatcher(), nullptr, true); }).id, kCannotFind);
}

TEST_F(FinderTest, RunningFileIsAskedFirstForABareName) {
    test::Running const running(function("a/f.g"));
    EXPECT_EQ(find_quietly("helper"), "a/f.g>helper");
    EXPECT_EQ(find_quietly("helper.g"), "a/helper.g>helper");
    EXPECT_EQ(find_quietly("disp"), "builtin>disp");
}

TEST_F(FinderTest, RedirectWithoutATargetIsRefusedOnlyByTheQuietFinder) {
    auto* module = new test::FakeModule(dispatcher(), u"nowhere", FunctionType_Redirect);
    Gfh_GANTRO_fn* redirect = module->add("lost");
    EXPECT_EQ(find_quietly("lost"), "(null)");
    EXPECT_EQ(find("lost"), redirect);
}

TEST_F(FinderTest, RedirectThatItsFileKindDeletesIsNotAnswered) {
    auto* const redirect = redirect_to_declining_kind();
    making = [redirect] { delete redirect->get_LoadModule(); };

    EXPECT_EQ(gdResolveRedirect(dispatcher(), redirect), nullptr);
}

// A kind that makes and drops a module of its own as it declines leaves the redirect as it was.
TEST_F(FinderTest, RedirectWhoseTargetsKindDeclinesIsAnsweredItself) {
    auto* const redirect = redirect_to_declining_kind();
    std::function<void()> const declines[] = {
        [] {}, [this] { delete new test::FakeFileModule(dispatcher(), u"%looked at"); }};
    for (auto const& decline : declines) {
        making = decline;
        EXPECT_EQ(gdResolveRedirect(dispatcher(), redirect), redirect);
    }
}

TEST_F(FinderTest, FullPathNeedsAnExistingFileWithAValidNameAndAnExtension) {
    write("off/not-valid.g");
    EXPECT_EQ(described(find(path("off/loose.g"), true)), "off/loose.g>loose");
    EXPECT_EQ(described(find("file://" + path("off/loose.g"), true)), "off/loose.g>loose");
    EXPECT_EQ(failure(path("off/loose"), true).id, "GANTRO:dispatcher:extensionRequired");
    for (std::string const& text : {path("off/absent.g"), path("off/not-valid.g"),
                                    std::string("off/loose.g"), std::string("ftp://h/loose.g")}) {
        EXPECT_EQ(failure(text, true).id, kCannotFind) << text;
    }
}

TEST_F(FinderTest, FullPathMeansItsFileRatherThanOneWhosePathEndsAlike) {
    std::string const mirror = "mirror" + path();
    for (char const* file : {"/off/loose.g", "/a/f.g", "/gone/lost.g", "/link/shared.g"}) {
        write(mirror + file);
    }
    std::filesystem::create_directory_symlink(path(mirror + "/link"), path("link"));
    set_path(mirror + "/off:" + mirror + "/a:" + mirror + "/gone:" + mirror + "/link:a");

    EXPECT_EQ(file_of(find(path("off/loose.g"), true)), "off/loose.g");
    EXPECT_EQ(file_of(find(path("a/f.g"), true)), "a/f.g");
    // Where no other file has that path, the text is a partial path like any other.
    for (std::string const file : {"gone/lost.g", "link/shared.g"}) {
        EXPECT_EQ(file_of(find(path(file), true)), mirror + "/" + file);
    }
}

TEST_F(FinderTest, FullPathWhoseFileKindDeletesThePathsAnswerAsksThePathAgain) {
    static std::function<Glm_file*(Gdispatcher*, char16_t const*)> making;
    dispatcher().set_Constructor(
        intern(u".t"), 1, nullptr,
        [](Gdispatcher* dispatcher, char16_t const* path) { return making(dispatcher, path); });
    std::string const mirror = "mirror" + path();
    write(mirror + "/off/x.t");
    write("off/x.t");
    set_path(mirror + "/off");
    bool deleted = false;
    making = [&](Gdispatcher* dispatcher, char16_t const* file) -> Glm_file* {
        if (test::narrow(file) != path("off/x.t"))
            return new test::FakeFileModule(*dispatcher, file);
        if (!std::exchange(deleted, true)) delete function(mirror + "/off/x.t")->get_LoadModule();
        return nullptr;
    };

    EXPECT_EQ(file_of(find(path("off/x.t"), true)), mirror + "/off/x.t");
    EXPECT_TRUE(deleted);
    making = nullptr;
}

TEST_F(FinderTest, FindingALoadedFileAgainDoesNotHideItsEdit) {
    Gfh_GANTRO_fn* loose = find(path("off/loose.g"), true);
    EXPECT_EQ(test::printed(call(loose, 1)[0].get()), "old");
    write("off/loose.g", "'edited'");
    EXPECT_EQ(find(path("off/loose.g"), true), loose);
    gdRefreshCaches();
    EXPECT_EQ(test::printed(call(loose, 1)[0].get()), "edited");
}

TEST_F(FinderTest, FolderOfAHandleClassIsTheLastResort) {
    // The doubled separator keeps the which query from matching the folder.
    EXPECT_EQ(find_quietly("a//+p/@C/m"), "(null)");
    gxDefineClass("p.C", class_index("p.C"), "handle");
    EXPECT_EQ(find_quietly("a//+p/@C/m"), "a/+p/@C/m.g>m");
    EXPECT_EQ(described(find("a//+p/@C/m.g")), "a/+p/@C/m.g>m");
    for (char const* text : {"off/+p/@C/m", "a//+p/@C/m.w", "/@x/+p/@C/m"}) {
        EXPECT_EQ(find_quietly(text), "(null)") << text;
    }
    dispatcher().caching = false;
    EXPECT_EQ(find_quietly("a//+p/@C/m"), "(null)");
}

TEST_F(FinderTest, AcquiringLocksWhatALookupFinds) {
    Gfh_GANTRO_fn* f = function("a/f.g");
    EXPECT_EQ(qa_gdAcquireGantroFunction_helper(&dispatcher(), "f"), f);
    EXPECT_EQ(f->get_LoadModule()->get_lock_count(), 0);
    EXPECT_EQ(gdAcquireGantroFunction(u"f"), f);
    EXPECT_EQ(f->get_LoadModule()->get_lock_count(), 1);

    EXPECT_EQ(gdAcquireGantroFunction("missing"), nullptr);
    EXPECT_EQ(gdAcquireGantroFunction(static_cast<char const*>(nullptr)), nullptr);
    EXPECT_EQ(gdAcquireGantroFunction(static_cast<char16_t const*>(nullptr)), nullptr);
    EXPECT_EQ(error_of([] { gdAcquireGantroFunction("F"); }).id,
              "GANTRO:dispatcher:InexactCaseMatch");
    EXPECT_EQ(error_of([] { gdAcquireGantroFunction(""); }).id,
              "GANTRO:dispatcher:invalidFunctionName");
}

TEST_F(FinderTest, AcquiringInAFolderOrPathFindsNothingForTheEmptyName) {
    auto const current = dispatcher().GetCurrentPath();
    std::pair<char16_t const*, char const*> const rows[] = {
        {u"f", "a/f.g"}, {u"F", "a/f.g"}, {u"missing", "(null)"}, {u"", "(null)"}};
    for (auto const& [name, file] : rows) {
        auto const& folder = current->GetEntries().front();
        EXPECT_EQ(file_of(gdAcquireGantroFunctionInDir(&dispatcher(), folder, name)), file);
        EXPECT_EQ(file_of(gdAcquireGantroFunctionInPath(&dispatcher(), *current, name)), file);
    }
    EXPECT_TRUE(gdClearFunction(function("a/f.g"))) << "it is not locked";
}

TEST_F(FinderTest, AcquiringInAFolderOrPathSearchesForTheDispatcherGivenWhenNoneIsCurrent) {
    auto const current = dispatcher().GetCurrentPath();
    auto const& folder = current->GetEntries().front();
    test::DispatcherPutAside const aside;
    EXPECT_EQ(file_of(gdAcquireGantroFunctionInDir(&dispatcher(), folder, u"f")), "a/f.g");
    EXPECT_EQ(file_of(gdAcquireGantroFunctionInPath(&dispatcher(), *current, u"f")), "a/f.g");
    EXPECT_EQ(Gdispatcher::getDispatcher(), nullptr);

    velmar::jvr::ActiveContext const none(nullptr);
    EXPECT_EQ(gdAcquireGantroFunctionInDir(&dispatcher(), folder, u"f"), nullptr);
    EXPECT_EQ(gdAcquireGantroFunctionInPath(&dispatcher(), *current, u"f"), nullptr);
}

TEST_F(FinderTest, KindOfAFunctionIsThatOfItsModule) {
    EXPECT_TRUE(gdDoesGantroFcnOfTypeExist("f", FunctionType_CodeFile));
    EXPECT_FALSE(gdDoesGantroFcnOfTypeExist("f", FunctionType_None));
    EXPECT_TRUE(gdDoesGantroFcnOfTypeExist(u"disp", FunctionType_Builtin));
    EXPECT_TRUE(gdDoesGantroFcnOfTypeExist("missing", FunctionType_None));
    EXPECT_FALSE(gdDoesGantroFcnOfTypeExist("", FunctionType_None));
    EXPECT_FALSE(gdDoesGantroFcnOfTypeExist(static_cast<char const*>(nullptr), FunctionType_None));

    write("a/broken.g", "'unterminated");
    gdFunctionCallProtectedDispatcher const frame(function("a/broken.g"), false, &dispatcher(),
                                                  true);
    EXPECT_EQ(error_of([] { gdDoesGantroFcnOfTypeExist(u"f", FunctionType_CodeFile); }).id,
              "host:syntax");
    EXPECT_FALSE(gdDoesGantroFcnOfTypeExist("f", FunctionType_CodeFile));
}

TEST_F(FinderTest, NothingIsFoundOrAcquiredWithoutACurrentDispatcher) {
    Gfh_GANTRO_fn* const f = function("a/f.g");
    test::Running const running(f);
    std::pair<char const*, std::function<bool()>> const finds_nothing[] = {
        {"a name", [] { return !gdFindFunctionFromUserSpecifiedName(u"f"); }},
        {"a local function of the running file",
         [] { return !gdFindFunctionFromUserSpecifiedName(u"helper"); }},
        {"a local function of a named file",
         [] { return !gdFindFunctionFromUserSpecifiedName(u"f>helper"); }},
        {"a package function", [] { return !gdFindFunctionFromUserSpecifiedName(u"p.h"); }},
        {"acquiring", [] { return !gdAcquireGantroFunction("f"); }},
        {"acquiring by a UTF-16 name", [] { return !gdAcquireGantroFunction(u"f"); }},
        {"a function of its kind",
         [] {
             return !gdDoesGantroFcnOfTypeExist(u"f", FunctionType_CodeFile) &&
                    !gdDoesGantroFcnOfTypeExist("disp", FunctionType_Builtin);
         }},
        {"no function, which is of no kind",
         [] {
             return gdDoesGantroFcnOfTypeExist(u"f", FunctionType_None) &&
                    gdDoesGantroFcnOfTypeExist("disp", FunctionType_None);
         }},
        {"the which query",
         [f] {
             Gfh_GANTRO_fn* found = f;
             return !gdFind(u"f", &found, false) && !found && !gdFind(u"f", nullptr, true);
         }},
    };
    test::WithoutACurrentDispatcher([&] {
        for (auto const& [what, finds] : finds_nothing) EXPECT_TRUE(finds()) << what;
    });
    EXPECT_EQ(f->get_LoadModule()->get_lock_count(), 0) << "nothing was acquired";
    EXPECT_EQ(gdFindFunctionFromUserSpecifiedName(u"helper"),
              f->get_LoadModule()->findWithinFileFunction("helper"));
}

}  // namespace
