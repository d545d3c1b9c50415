#include "dispatcher/checkers.hpp"
#include "dispatcher/scopes.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;

struct PathCandidateTest : test::ScriptedWorldTest {
    PathCandidateTest() { work.make_folder("b"); }

    Gfh_GANTRO_fn* candidate(std::string_view name) {
        return dispatcher().helper_for_lookup_T(index(name));
    }

    /// How many collections it takes to answer the name.
    int searches_for(std::string_view name) {
        classes->path_searches = 0;
        candidate(name);
        return classes->path_searches;
    }
};

TEST_F(PathCandidateTest, ClassSystemBeatsConstructorBeatsRegisteredFunctionBeatsFile) {
    for (char const* file : {"a/C.g", "a/private/C.g", "a/+p/C.g", "a/@double/C.g"}) write(file);
    set_path("a:b");
    EXPECT_EQ(file_of(candidate("C")), "a/C.g");

    auto* module = new test::FakeModule(dispatcher());
    Gfh_GANTRO_fn* const registered = module->add("C");
    EXPECT_EQ(candidate("C"), registered);

    write("b/@C/C.g");
    refresh();
    EXPECT_EQ(file_of(candidate("C")), "b/@C/C.g");

    Gfh_GANTRO_fn* const own = module->add("C", {}, {.is_public = false});
    classes->functions[index("C")] = own;
    dispatcher().clear_FuncidxTuple("C");
    EXPECT_EQ(candidate("C"), own);
}

TEST_F(PathCandidateTest, BuiltinStandsAtItsFoldersPlaceOrElseLast) {
    write("a/disp.g");
    root.write("toolbox/lang/disp.g", "# only help");

    std::pair<std::string, std::string> const cases[] = {
        {"a:" + lang, "a/disp.g"}, {lang + ":a", "builtin"}, {"a", "a/disp.g"},
        {"b:" + lang, "builtin"},  {"b", "builtin"},
    };
    for (auto const& [folders, expected] : cases) {
        set_path(folders);
        EXPECT_EQ(file_of(candidate("disp")), expected) << folders;
    }
}

TEST_F(PathCandidateTest, ExactCaseBeatsAnEarlierFileOfAnotherCase) {
    for (char const* file : {"a/Name.g", "b/name.g", "b/NAME.g", "a/other.G"}) write(file);
    set_path("a:b");
    EXPECT_EQ(file_of(candidate("name")), "b/name.g");
    EXPECT_EQ(file_of(candidate("nAme")), "a/Name.g");
    EXPECT_EQ(file_of(candidate("other")), "a/other.G");

    auto* module = new test::FakeFileModule(dispatcher(), upath("elsewhere/nAME.g"));
    classes->functions[index("NAME")] = module->main;
    EXPECT_EQ(file_of(candidate("NAME")), "b/NAME.g");
}

TEST_F(PathCandidateTest, FileThatGivesNoFunctionIsPassedOver) {
    write("a/f.x");
    write("b/f.g");
    dispatcher().set_Constructor(
        intern(u".x"), 1, nullptr,
        [](Gdispatcher*, char16_t const*) -> Glm_file* { return nullptr; });
    set_path("a:b");

    EXPECT_EQ(file_of(candidate("f")), "b/f.g");
}

TEST_F(PathCandidateTest, AnswerIsKeptUnlessItIsADottedNameThatWasNotFound) {
    write("a/f.g");
    write("a/p.g");
    write("a/p.f.g");
    set_path("a");
    for (char const* name : {"f", "missing", "p.f"}) EXPECT_GT(searches_for(name), 0) << name;

    EXPECT_EQ(searches_for("f"), 0);
    EXPECT_EQ(searches_for("missing"), 0);
    EXPECT_GT(searches_for("p.f"), 0);
    EXPECT_EQ(candidate("p.f"), nullptr);
}

TEST_F(PathCandidateTest, NameWithAFolderPartFollowsThePath) {
    write("a/lib/f.g");
    write("b/lib/f.g");
    EXPECT_EQ(candidate("lib/f"), nullptr);

    for (std::string const folder : {"a/lib", "b/lib"}) {
        set_path(folder);
        EXPECT_EQ(file_of(lookup("lib/f", nullptr, {}, Gdispatcher::Accept)), folder + "/f.g");
    }
}

TEST_F(PathCandidateTest, WithCachingOffNothingIsKeptAndTheClassSystemIsNotAsked) {
    write("a/f.g");
    set_path("a");
    {
        CachingOffScope const off(dispatcher());
        EXPECT_EQ(searches_for("f"), 0);
        EXPECT_EQ(file_of(candidate("f")), "a/f.g");
    }
    EXPECT_EQ(searches_for("f"), 1);
}

TEST_F(PathCandidateTest, PathThatChangesDuringTheSearchGivesTheAnswerOfTheNewPath) {
    for (char const* file : {"a/f.g", "b/f.g", "a/g.g", "b/G.g", "a/disp.g"}) write(file);

    struct Case {
        std::string name, new_path, expected;
    } const cases[] = {
        {"f", "b:a", "b/f.g"}, {"g", "b", "b/G.g"}, {"disp", lang + ":a", "builtin"}};
    for (Case const& each : cases) {
        set_path("a:b");
        classes->on_path_search = [&] { set_path(each.new_path); };
        EXPECT_EQ(file_of(candidate(each.name)), each.expected);
        classes->on_path_search = nullptr;
    }
}

/// Files ".t" are made by a file kind whose factory first calls `making`.
struct PathCandidateWithFileKindTest : PathCandidateTest {
    PathCandidateWithFileKindTest() {
        dispatcher().set_Constructor(
            intern(u".t"), 1, nullptr,
            [](Gdispatcher* dispatcher, char16_t const* path) -> Glm_file* {
                if (making) making();
                return new test::FakeFileModule(*dispatcher, path);
            });
    }
    ~PathCandidateWithFileKindTest() override { making = nullptr; }

    /// Has the next factory call delete the module.
    void delete_on_making(Glm_GANTRO_fn* module) {
        making = [this, module] {
            if (!std::exchange(deleted, true)) delete module;
        };
    }

    static inline std::function<void()> making;
    bool deleted = false;
};

TEST_F(PathCandidateWithFileKindTest, CandidateThatAHookDeletesDuringTheSearchIsNotAnswered) {
    write("a/f.t");
    set_path("a");
    auto* const registered = new test::FakeModule(dispatcher());
    registered->add("f");
    delete_on_making(registered);

    EXPECT_EQ(file_of(candidate("f")), "a/f.t");
    EXPECT_TRUE(deleted);
}

TEST_F(PathCandidateWithFileKindTest, CandidateThatTheTestOfLetterCaseDeletesIsNotRead) {
    auto* const redirect = new test::FakeRedirect(dispatcher(), index("p.f"));
    redirect->method.full_path = upath("a/+p/F.t");
    auto* const later = new test::FakeModule(dispatcher());
    later->add("p.f");
    delete_on_making(later);

    EXPECT_EQ(candidate("p.f"), redirect);
    EXPECT_TRUE(deleted);
}

TEST_F(PathCandidateTest, RegisteredHandlesAreCopiedWhenTheyPassBothCheckers) {
    Gfh_GANTRO_fn* const builtin = dispatcher().getBuiltinByName(u"disp");
    auto* module = new test::FakeModule(dispatcher());
    Gfh_GANTRO_fn* const method = module->add("disp", {}, {.typeidx = 6});
    Gfh_GANTRO_fn* const plain = module->add("disp");
    std::vector<Gfh_GANTRO_fn*> out;

    EXPECT_EQ(dispatcher().__qa_copy_Builtins(out, index("disp"), 6), nullptr);
    EXPECT_EQ(dispatcher().__qa_copy_Builtins(out, index("disp"), 0), builtin);
    EXPECT_EQ(
        dispatcher().copy_Publics(out, index("disp"), NoFunctionTypeChecker(), NonBuiltinChecker()),
        method);
    EXPECT_THAT(out, ElementsAre(builtin, method, plain));
}

}  // namespace
