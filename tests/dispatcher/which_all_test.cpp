/*
 * Checks the list of everything a name can mean: its order, its filters by extension, class and
 * argument types, and how it copes with deletions and path changes during the search. The helper
 * `all` runs one search and turns the entries into short texts. Tests script the class system
 * through `classes`, where `functions` answers by name index, `produced` holds what producers
 * give, and callbacks run in mid-search. The lists `handles` and `paths` run in parallel and must
 * stay equal in length.
 */
#include "dispatcher/which_all.hpp"

#include "tests/support/scripted_host.hpp"

namespace {

using Brennvik::PathManagement::FilenameMatchingPolicy;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr char kBuiltin[] = "GANTRO built-in function";

struct Request {
    std::string name;
    char16_t const* extension = nullptr;
    bool has_folder_part = false;
    int class_index = 0;
    GArgumentTypeIndexes const* argument_types = nullptr;
    bool skip_methods = false;
};

struct WhichAllTest : test::ScriptedWorldTest {
    /// The paths listed, relative where they can be; those without a handle end in "?".
    std::vector<std::string> all(Request const& request) {
        std::string const extension = request.extension ? test::narrow(request.extension) : "";
        // The search appends to lists that may already hold entries. This seed stands for such an
        // entry, so the loop below starts at 1.
        handles.assign(1, nullptr);
        paths.assign(1, u"the caller's own");
        FindAllFunctionsOnPath(&dispatcher(), dispatcher().GetCurrentPath(), index(request.name),
                               index(request.name + (extension.size() > 1 ? extension : "")),
                               request.extension, request.class_index, request.argument_types,
                               FilenameMatchingPolicy::CaseInsensitive, request.has_folder_part,
                               handles, paths, request.skip_methods);
        EXPECT_EQ(handles.size(), paths.size());

        std::vector<std::string> texts;
        for (std::size_t i = 1; i < paths.size(); ++i) {
            std::string text = test::narrow(paths[i]);
            if (text.starts_with(path())) text.erase(0, path().size() + 1);
            texts.push_back(handles[i] ? text : text + "?");
        }
        return texts;
    }

    Gfh_GANTRO_fn* file_function(std::string const& file) {
        return (new test::FakeFileModule(dispatcher(), upath(file)))->main;
    }

    std::vector<Gfh_GANTRO_fn*> handles;
    std::vector<char16_t const*> paths;
};

TEST_F(WhichAllTest, ListsPrivateFunctionsThenMethodsThenConstructorsThenFunctions) {
    for (char const* file : {"a/disp.g", "a/@disp/disp.g", "a/@Shape/disp.g", "a/+p/disp.g",
                             "b/Disp.g", "b/@double/disp.g", "b/private/disp.g"}) {
        write(file);
    }
    set_path("a:" + lang + ":b");
    (new test::FakeModule(dispatcher(), u"%registered"))->add("disp");
    // The null entry must be skipped without leaving a gap in the list.
    classes->produced = {nullptr, file_function("produced/disp.g")};
    classes->functions[index("disp")] = file_function("own/disp.g");

    EXPECT_THAT(all({"disp"}),
                ElementsAre("b/private/disp.g", "b/@double/disp.g", "produced/disp.g",
                            "a/@Shape/disp.g", "own/disp.g", "a/@disp/disp.g", "%registered",
                            "a/disp.g", kBuiltin, "b/Disp.g"));
    // Leaving out methods also drops the produced function and %registered, while the constructor
    // in a/@disp stays.
    EXPECT_THAT(all({.name = "disp", .has_folder_part = true, .skip_methods = true}),
                ElementsAre("b/private/disp.g", "own/disp.g", "a/@disp/disp.g", "a/disp.g",
                            kBuiltin, "b/Disp.g"));

    GArgumentTypeIndexes const shape{class_index("Shape"), class_index("Shape")};
    set_path("a");
    // With argument types only the method of Shape is left among the methods, and the type given
    // twice lists it once.
    EXPECT_THAT(all({.name = "disp", .argument_types = &shape}),
                ElementsAre("a/@Shape/disp.g", "own/disp.g", "a/@disp/disp.g", "%registered",
                            "a/disp.g", kBuiltin));
}

// With toolbox/lang on the path the builtin takes that folder's turn, between a and b. Without it
// the builtin comes after even the plain function a/m.g.
TEST_F(WhichAllTest, BuiltinMethodStandsAtItsFoldersPlaceOrElseLast) {
    restart_with_builtin_method("m");
    for (char const* file : {"a/@double/m.g", "a/m.g", "b/@double/m.g"}) write(file);

    set_path("a:" + lang + ":b");
    EXPECT_THAT(all({"m"}), ElementsAre("a/@double/m.g", kBuiltin, "b/@double/m.g", "a/m.g"));
    set_path("a:b");
    EXPECT_THAT(all({"m"}), ElementsAre("a/@double/m.g", "b/@double/m.g", "a/m.g", kBuiltin));
}

TEST_F(WhichAllTest, ExtensionKeepsToItsFilesAndShowsHelpFiles) {
    for (char const* file : {"a/disp.g", "a/disp.txt", "a/disp"}) write(file);
    root.write("toolbox/lang/disp.g");
    set_path("a:" + lang);
    (new test::FakeModule(dispatcher(), u"%registered"))->add("disp");
    classes->produced = {file_function("x/disp.G"), file_function("x/disp.w"),
                         (new test::FakeModule(dispatcher()))->add("fileless")};
    classes->functions[index("disp")] = file_function("own/disp.g");

    // x/disp.G fits ".g" because case is ignored, while x/disp.w and the functions without a file
    // drop out. The help file is listed by its own path in place of the builtin.
    EXPECT_THAT(all({"disp", u".g"}),
                ElementsAre("x/disp.G", "own/disp.g", "a/disp.g", lang + "/disp.g"));
    EXPECT_THAT(all({"disp", u".txt"}), ElementsAre("a/disp.txt?"));
    EXPECT_THAT(all({"disp", u"."}), ElementsAre("a/disp?"));
}

TEST_F(WhichAllTest, ClassFolderInTheRequestQualifiesTheNameForTheClassSystem) {
    write("a/+p/@C/other.g");
    set_path("a");
    classes->functions[index("p.C")] = file_function("x/constructor.g");
    classes->functions[index("p.C.m")] = file_function("x/method.g");
    int const typeidx = class_index("p.C");

    // The class index turns `c` into the constructor p.C, whatever the case, and `m` into the
    // method p.C.m.
    EXPECT_THAT(all({"c", nullptr, true, typeidx}), ElementsAre("x/constructor.g"));
    EXPECT_THAT(all({"m", nullptr, true, typeidx}), ElementsAre("x/method.g"));
    EXPECT_THAT(all({"m", u".w", true, typeidx}), IsEmpty());
}

TEST_F(WhichAllTest, ProducersAreNotAskedAgainForANameThatHasNone) {
    all({"f"});
    all({"f"});
    // That a name has no producers is remembered, so the second listing does not ask again. New
    // producers come into view once the name's entry is cleared.
    EXPECT_EQ(classes->producer_questions, 1);

    classes->produced = {file_function("x/f.g")};
    dispatcher().clear_FuncidxTuple("f");
    all({"f"});
    EXPECT_THAT(all({"f"}), ElementsAre("x/f.g"));
}

TEST_F(WhichAllTest, AProducedConstructorThatTheClassSystemDeletesAsItIsNamedIsNotListed) {
    write("a/@Shape/Shape.g");
    set_path("a");
    std::vector<std::string> const listed = all({"Shape"});
    // A constructor under another name, whose class's name the class system is asked for.
    auto* const module = new test::FakeModule(dispatcher());
    Gfh_GANTRO_fn* const constructor =
        module->add("make_shape", {}, {.typeidx = class_index("Shape")});
    constructor->set_static(true);
    // The first listing left Shape remembered as a name without producers, which would keep the
    // scripted constructor from being asked for.
    dispatcher().clear_FuncidxTuple("Shape");
    classes->produced = {constructor};
    // Asked once the producers have been, as the produced function is weighed.
    classes->on_class_name = [&] {
        if (classes->producer_questions == 0 || classes->produced.empty()) return;
        // Emptied before the delete, so the class system cannot hand out the dead pointer again.
        classes->produced.clear();
        delete module;
    };

    ASSERT_NE(class_index("Shape"), 0);
    EXPECT_EQ(all({"Shape"}), listed);
    // Shows that the callback did run, without which an equal list would prove nothing.
    EXPECT_TRUE(classes->produced.empty());
    classes->on_class_name = nullptr;
}

TEST_F(WhichAllTest, PathChangeStartsTheListAgainAHundredTimesAtMost) {
    write("a/private/f.g");
    write("a/f.g");
    write("b/f.g");
    set_path("a");

    classes->on_path_search = [&] { set_path("b"); };
    EXPECT_THAT(all({"f"}), ElementsAre("b/f.g"));

    classes->path_searches = 0;
    // The path is b at this point, so the first search switches to a, the second back to b, and so
    // on. Each search changes the path, and only the limit can end it.
    classes->on_path_search = [&] { set_path(classes->path_searches % 2 ? "a" : "b"); };
    EXPECT_EQ(error_of([&] { all({"f"}); }).id, "GANTRO:dispatcher:pathChangeLimitReached");
    EXPECT_EQ(classes->path_searches, 100);
    // A failed search takes back its own entries and leaves the caller's.
    EXPECT_EQ(handles.size(), 1u);
    EXPECT_EQ(paths.size(), 1u);
}

}  // namespace
