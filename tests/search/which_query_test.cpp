#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/storage/working_folder.hpp"
#include "tests/search/running.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/scripted_host.hpp"
#include "tests/support/world.hpp"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Files = std::vector<std::string>;

/// A query whose replaceable steps are lambdas.
struct CustomQuery : gdWhichInfo {
    CustomQuery(char16_t const* name, bool all)
        : gdWhichInfo(Gdispatcher::getDispatcher(), name, 0, all, nullptr, false) {}

    using gdWhichInfo::append;
    void fill_special() override { special(); }
    int get_iTypeidxC(Gfh_GANTRO_fn*) const override { return types.dominant; }
    GArgumentTypeIndexes const* get_pGArgumentTypeIndexes() const override {
        asking_types();
        return &types;
    }
    bool filter_says_erase(Gfh_GANTRO_fn*, char16_t const* path, bool, int) override {
        erasing();
        return path == unwanted;
    }

    std::function<void()> special = [] {};
    std::function<void()> asking_types = [] {};  ///< just before the path is searched
    std::function<void()> erasing = [] {};
    GArgumentTypeIndexes types;
    char16_t const* unwanted = nullptr;
};

/// Which queries, in a fixture of either world.
template <class World>
struct WhichQueries : World {
    Files files_of(gdWhichInfo& query) {
        char16_t const* best = query.find();
        auto const& paths = query.candidate_paths();
        EXPECT_EQ(best, paths.empty() ? nullptr : paths.front());
        EXPECT_EQ(query.candidate_functions().size(), paths.size());
        std::string const root = this->path();
        Files files;
        for (char16_t const* candidate : paths) {
            std::string const file = test::narrow(candidate);
            files.push_back(file.starts_with(root) ? file.substr(root.size() + 1) : file);
        }
        return files;
    }

    Files which(std::string const& name, bool all = false, Gfh_GANTRO_fn* context = nullptr) {
        std::u16string const text = test::wide(name);
        gdWhichInfo query(&this->dispatcher(), text.c_str(), 0, all, context, false);
        return files_of(query);
    }
    Files which_all(std::string const& name) { return which(name, true); }
};

struct WhichTest : WhichQueries<test::WorldTest> {
    void write_all(Files const& files) {
        for (auto const& file : files) write(file, "1");
    }
};

TEST_F(WhichTest, NamesTheFileThatACallRuns) {
    write_all({"a/first.g", "b/first.g", "a/Cased.g", "b/cased.g", "a/@double/meth.g", "b/meth.g",
               "a/Shape.g", "b/@Shape/Shape.g", "a/private/hidden.g", "b/hidden.g", "a/local.g",
               "a/exact.g", "b/+p/exact.g", "b/+q/starred.g", "a/starred.g", "b/+q/hidden.g"});
    write("a/caller.g", "import p.exact\nimport q.*\n1\nfunction local\n1");
    set_path("a:b");
    struct Row {
        char const *name, *at_prompt, *in_caller;
    };
    for (Row row : {Row{"first", "a/first.g", "a/first.g"},
                    {"cased", "b/cased.g", "b/cased.g"},
                    {"meth", "b/meth.g", "b/meth.g"},
                    {"Shape", "b/@Shape/Shape.g", "b/@Shape/Shape.g"},
                    {"hidden", "b/hidden.g", "a/private/hidden.g"},
                    {"local", "a/local.g", "a/caller.g"},
                    {"exact", "a/exact.g", "b/+p/exact.g"},
                    {"starred", "a/starred.g", "b/+q/starred.g"},
                    {"p.exact", "b/+p/exact.g", "b/+p/exact.g"}}) {
        SCOPED_TRACE(row.name);
        auto const called_file = [&](Gfh_GANTRO_fn* caller) {
            char16_t const *file, *short_path, *comment;
            lookup(row.name, caller)->as_gantro_fn()->get_which(file, short_path, comment);
            return test::narrow(file);
        };
        auto const found_file = [&] {
            Gfh_GANTRO_fn* found = nullptr;
            char16_t const *file = nullptr, *short_path, *comment;
            if (gdFind(test::wide(row.name).c_str(), &found, false)) {
                found->get_which(file, short_path, comment);
            }
            return test::narrow(file);
        };
        EXPECT_EQ(found_file(), path(row.at_prompt));
        EXPECT_EQ(called_file(nullptr), path(row.at_prompt));
        test::Running const running(function("a/caller.g"));
        EXPECT_EQ(found_file(), path(row.in_caller));
        EXPECT_EQ(called_file(function("a/caller.g")), path(row.in_caller));
    }
}

TEST_F(WhichTest, AllPutsTheBestFirstAndKeepsTheOrderOfTheRest) {
    write_all({"a/@double/f.g", "a/@Shape/f.g", "a/f.g", "b/f.g", "a/@double/only.g"});
    set_path("a:b");
    EXPECT_THAT(which_all("f"), ElementsAre("a/f.g", "a/@double/f.g", "a/@Shape/f.g", "b/f.g"));
    EXPECT_THAT(which("only"), ElementsAre("a/@double/only.g"));
    EXPECT_EQ(gdFind(u"only", nullptr, true), nullptr);
}

TEST_F(WhichTest, OtherLetterCaseCountsOnlyWithoutAnExactName) {
    write_all({"a/Name.g", "b/name.g", "c/NAME.g", "d/name.G"});
    set_path("a:b:c:d");
    EXPECT_THAT(which_all("name"), ElementsAre("b/name.g"));
    EXPECT_THAT(which_all("name.G"), ElementsAre("d/name.G"));
    EXPECT_THAT(which("nAmE"), ElementsAre("a/Name.g"));
    EXPECT_THAT(which_all("nAmE"), ElementsAre("a/Name.g", "b/name.g", "c/NAME.g", "d/name.G"));
}

TEST_F(WhichTest, FolderPartAndExtensionNarrowTheSearch) {
    write_all({"a/f.g", "ab/f.g", "b/f.g", "b/f.txt", "b/f", "b/@Shape/f.g", "b/+p/f.g",
               "b/private/f.g"});
    set_path("a:ab:b");
    std::pair<std::string, char const*> const rows[] = {
        {"b/f", "b/f.g"},
        {"./b/f.g", "b/f.g"},
        {path("ab/f"), "ab/f.g"},
        {"@Shape/f", "b/@Shape/f.g"},
        {"Shape/f", "b/@Shape/f.g"},
        {"+p/f", "b/+p/f.g"},
        {"b/+p/f.g", "b/+p/f.g"},
        {"private/f", "b/private/f.g"},
        {"f.txt", "b/f.txt"},
        {"f.", "b/f"},
    };
    for (auto const& [name, file] : rows) EXPECT_THAT(which(name), ElementsAre(file)) << name;
    EXPECT_THAT(which("c/f"), IsEmpty());
    EXPECT_THAT(which("f.TXT"), IsEmpty());

    Gfh_GANTRO_fn* handle = function("a/f.g");
    EXPECT_NE(gdFind(u"f.txt", &handle, false), nullptr);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(WhichTest, RefusesBlanksAtTheEndsAndPunctuationBeforeACodeExtension) {
    write_all({"a/f.g", "a/f .g", "a/f-.g", "a/f_.g", "a/f-.txt"});
    set_path("a");
    for (char const* name : {"", " f", "f ", "f-.g", "f-.G", "f>f", "*"}) {
        EXPECT_THAT(which_all(name), IsEmpty()) << name;
    }
    EXPECT_EQ(gdFind(nullptr, nullptr, false), nullptr);
    EXPECT_THAT(which("f_.g"), ElementsAre("a/f_.g"));
    EXPECT_THAT(which("f-.txt"), ElementsAre("a/f-.txt"));
}

TEST_F(WhichTest, PrivateFilesShowOnlyToThoseWhoSeeOrAskForThem) {
    write_all({"a/caller.g", "a/private/f.g", "a/private/peer.g", "a/private/notes.v1.txt"});
    set_path("a");
    EXPECT_THAT(which("f"), IsEmpty());
    EXPECT_THAT(which_all("f"), ElementsAre("a/private/f.g"));
    for (char const* context : {"a/caller.g", "a/private/peer.g"}) {
        EXPECT_THAT(which("f.g", false, function(context)), ElementsAre("a/private/f.g"));
        EXPECT_THAT(which("notes.v1.txt", false, function(context)),
                    ElementsAre("a/private/notes.v1.txt"));
    }
    dispatcher().GetCurrentWorkingFolder().SetLocation(
        Brennvik::PathManagement::GetIRIFromString(upath("a/private")));
    EXPECT_THAT(which("f"), ElementsAre("a/private/f.g"));
}

TEST_F(WhichTest, ListsOneBuiltinForEachClass) {
    Gfh_GANTRO_fn* const disp = lookup("disp")->as_gantro_fn();
    Gfh_GANTRO_fn* const plain = lookup("feval")->as_gantro_fn();
    Gfh_GANTRO_fn* const method = lookup("which")->as_gantro_fn();
    Gfh_GANTRO_fn* const twin = lookup("clear")->as_gantro_fn();
    method->set_typeidx(500);
    twin->set_typeidx(500);
    CustomQuery query(u"nothing", true);
    query.special = [&] {
        for (auto* builtin : {method, disp, plain, twin}) query.append(builtin, u"built-in");
    };
    query.find();
    EXPECT_THAT(query.candidate_functions(), ElementsAre(disp, method));
}

TEST_F(WhichTest, RedirectStandsForItsTargetAndKeepsItsOwnPath) {
    struct Redirect : test::FakeFunction {
        using FakeFunction::FakeFunction;
        bool get_which(char16_t const*& path, char16_t const*&, char16_t const*&) const override {
            path = target;
            return true;
        }
        char16_t const* target = nullptr;
    };
    write_all({"a/f.g", "b/f.g", "b/other.g"});
    set_path("a:b");
    auto* module = new test::FakeModule(dispatcher(), u"redirects", FunctionType_Redirect);
    auto const with_redirects = [&](char16_t const* name, Files const& targets) {
        CustomQuery query(name, true);
        query.special = [&] {
            for (auto const& target : targets) {
                auto* redirect = new Redirect(module, index("r"), {.is_public = false});
                redirect->target = intern(upath(target));
                query.append(redirect, u"redirect");
            }
        };
        return files_of(query);
    };
    EXPECT_THAT(with_redirects(u"f", {"b/f.g", "b/f.g"}), ElementsAre("redirect", "a/f.g"));
    EXPECT_THAT(with_redirects(u"a/f", {"b/f.g", "a/f.g"}), ElementsAre("redirect"));
    EXPECT_THAT(with_redirects(u"f.g", {"b/other.g", "b/f.w"}), ElementsAre("a/f.g", "b/f.g"));
}

TEST_F(WhichTest, DerivedQueryChoosesMethodsAndErasesCandidates) {
    write_all({"a/f.g", "b/f.g", "a/@double/f.g", "a/@Shape/f.g"});
    set_path("a:b");
    CustomQuery query(u"f", true);
    query.types = {class_index("Shape"), class_index("Shape")};
    query.unwanted = intern(upath("a/f.g"));
    EXPECT_THAT(files_of(query), ElementsAre("a/@Shape/f.g", "b/f.g"));
}

TEST_F(WhichTest, TheEmptyNameOfADerivedQueryIsSearchedOnThePathOnce) {
    /// Leaves the name index 0, which every file carries.
    struct EveryName : CustomQuery {
        using CustomQuery::CustomQuery;
        bool set_iFuncidx() override { return true; }
    };
    write_all(
        {"a/private/p.g", "a/@double/twice.g", "a/@Shape/area.g", "a/f.g", "b/g.g", "b/notes.txt"});
    set_path("a:b");
    // In no file, and under a name of its own.
    (new test::FakeModule(dispatcher()))->add("registered");
    auto const found = [&](bool all) {
        EveryName query(u"*", all);
        query.special = [&] { query.append(function("b/g.g"), intern(upath("b/g.g"))); };
        return files_of(query);
    };
    EXPECT_THAT(found(true), ElementsAre("b/g.g", "a/private/p.g", "a/@double/twice.g",
                                         "a/@Shape/area.g", "a/f.g"));
    EXPECT_THAT(found(false), ElementsAre("b/g.g"));
}

TEST_F(WhichTest, StartsAgainWhenThePathChangesMeanwhile) {
    write_all({"a/f.g", "b/f.g", "b/@double/f.g"});
    set_path("a");
    CustomQuery query(u"f", false);
    int passes = 0;
    query.special = [&] {
        if (++passes > 1) return;
        query.append(function("a/f.g"), intern(upath("a/f.g")));
        set_path("b");
    };
    EXPECT_THAT(files_of(query), ElementsAre("b/f.g"));
    EXPECT_EQ(passes, 2);
}

TEST_F(WhichTest, AHandleThatAHookDeletesDuringThePassIsNeverRead) {
    struct Case {
        char16_t const* name;
        std::function<void()> CustomQuery::*hook;
        char const* deleted;
        Files found;
    };
    Case const cases[] = {
        {u"f", &CustomQuery::erasing, "b/f.g", {"a/f.g", "b/f.g"}},
        {u"+p/g", &CustomQuery::asking_types, "a/+p/g.g", {"a/+p/g.g"}},
    };
    write_all({"a/f.g", "b/f.g", "a/+p/g.g"});
    set_path("a:b");
    for (Case const& c : cases) {
        CustomQuery query(c.name, true);
        bool deleted = false;
        query.*c.hook = [&] {
            if (!std::exchange(deleted, true)) delete function(c.deleted)->get_LoadModule();
        };

        EXPECT_EQ(files_of(query), c.found);
        std::vector<std::string> functions;
        for (Gfh_GANTRO_fn const* function : query.candidate_functions()) {
            functions.push_back(file_of(function));
        }
        EXPECT_EQ(functions, c.found);
        EXPECT_TRUE(deleted);
    }
}

/// A derived query that runs its steps itself, outside any collection of its own.
struct OwnStepsQuery : CustomQuery {
    using CustomQuery::CustomQuery;
    char16_t const* find() override {
        if (!set_hPartial() || !set_iFuncidx() || !set_pfhgf_context()) return nullptr;
        fill_imports();
        fill_special();
        fill_hidden_and_non_contextual();
        filter();
        return paths_.empty() ? nullptr : paths_.front();
    }
};

TEST_F(WhichTest, AQueryThatRunsItsOwnStepsInsideALookupAnswersAsAtTheTopLevel) {
    /// Its erase filter deletes the module of "d/h.g" once.
    struct Query : OwnStepsQuery {
        explicit Query(World& world) : OwnStepsQuery(u"h", false) {
            erasing = [&world, deleted = false]() mutable {
                if (!std::exchange(deleted, true)) delete world.function("d/h.g")->get_LoadModule();
            };
        }
    };
    // The kind of "a/f.x" asks the query, during the lookup of "f", and declines the file.
    static WhichTest* current = nullptr;
    static std::vector<Files> answers;
    answers.clear();
    current = this;
    dispatcher().set_Constructor(intern(u".x"), 1, nullptr,
                                 [](Gdispatcher*, char16_t const*) -> Glm_file* {
                                     if (answers.size() > 1000)
                                         throw std::runtime_error("asked too often");
                                     Query query(*current);
                                     answers.push_back(current->files_of(query));
                                     return nullptr;
                                 });
    write_all({"a/f.x", "c/h.g", "d/h.g"});
    set_path("a:c:d");

    Query query(*this);
    Files const at_top = files_of(query);
    EXPECT_THAT(at_top, ElementsAre("c/h.g"));
    EXPECT_EQ(file_of(lookup("f")), "error");
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), at_top);
    EXPECT_EQ(answers.size(), 1u);
    current = nullptr;
}

TEST_F(WhichTest, AQueryOfItsOwnWhoseFilterDeletesEveryTimeStopsFilteringAgainPastItsBound) {
    constexpr int kFolders = 20;
    std::vector<std::string> files;
    for (int i = 0; i < kFolders; ++i) files.push_back("d" + std::to_string(100 + i) + "/h.g");
    write_all(files);
    std::string folders;
    for (std::string const& file : files) folders += file.substr(0, 4) + ":";
    set_path(folders);

    OwnStepsQuery query(u"h", true);
    int erased = 0;
    // Each call deletes the module of the last candidate that lives.
    query.erasing = [&] {
        ++erased;
        for (auto file = files.rbegin(); file != files.rend(); ++file) {
            auto const module = dispatcher().file_modules.find(intern(upath(*file)));
            if (module == dispatcher().file_modules.end()) continue;
            delete module->second;
            return;
        }
    };
    // Sixteen passes give up at their first candidate, and the last passes over what goes.
    int const given_up = static_cast<int>(kMaxRestartsAfterLoss);
    EXPECT_THAT(files_of(query), ElementsAre(files[0], files[1]));
    EXPECT_EQ(erased, given_up + 2);
}

TEST_F(WhichTest, AQueryWhoseContextGoesWhileItsPrivateFilesAreMadeAnswersAsWithoutOne) {
    write_all({"a/caller.g", "a/private/f.g"});
    set_path("a");
    Gfh_GANTRO_fn* context = function("a/caller.g");
    // Cached under the name, so that the function made for the private file tells the host.
    dispatcher().cache_add(index("f"), {}, context);
    struct Rebinds : gdPathNotification {
        void function_rebind_notification(Gfh_GANTRO_fn*) override {
            if (*context) delete std::exchange(*context, nullptr)->get_LoadModule();
        }
        Gfh_GANTRO_fn** context;
    };
    auto* const notification = new Rebinds;
    notification->context = &context;
    dispatcher().takeOwnershipOfPathNotification(notification);

    EXPECT_THAT(which("f.g", false, context), IsEmpty());
    EXPECT_EQ(context, nullptr);
    EXPECT_THAT(which("f.g", false, function("a/caller.g")), ElementsAre("a/private/f.g"));
}

struct WhichWithClassesTest : WhichQueries<test::ScriptedWorldTest> {};

TEST_F(WhichWithClassesTest, AQueryWhoseContextTheClassSystemDeletesAnswersAsWithoutOne) {
    for (char const* file : {"a/private/f.g", "b/f.g", "b/+p/f.g", "c/newcomer.g", "c/private/f.g"})
        write(file, "1");
    write("a/caller.g", "import p.f\n1");
    set_path("a:b:c");
    // The class system is asked for the import, and for the name of a file; a new module may
    // then take the freed place of the context's.
    for (char const* name : {"f", "f.g"}) {
        SCOPED_TRACE(name);
        Gfh_GANTRO_fn* context = function("a/caller.g");
        context->get_LoadModule()->load();
        classes->on_path_search = [&] {
            if (!context) return;
            delete std::exchange(context, nullptr)->get_LoadModule();
            function("c/newcomer.g")->get_LoadModule()->load();
        };
        Files const answer = which(name, false, context);
        classes->on_path_search = nullptr;

        EXPECT_EQ(context, nullptr);
        EXPECT_EQ(answer, which(name));
        delete function("c/newcomer.g")->get_LoadModule();
    }
}

}  // namespace
