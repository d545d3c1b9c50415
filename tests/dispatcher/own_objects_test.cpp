// Hosts whose hooks make and drop objects of their own, which the library never held: every road
// answers as for a host that makes nothing, and asks its hooks no more often. And a host that
// deletes what a search holds every time it is asked, which the search stops asking.
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/which_all.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/components/components.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using Brennvik::PathManagement::FilenameMatchingPolicy;

/// What the host does of its own in its hook.
enum class Deed {
    DeclineFile,               // the ".x" kind makes a module, looks at it, drops it, answers null
    DeclineThroughAnError,     // the same, through an error of its own that it catches
    WrapMethods,               // the class system wraps each method it answers, dropping the last
    AskThroughAScratchHandle,  // the class system makes a handle to ask it, and drops it
    ClearAnotherOnRebind,      // the rebind hook deletes a module that nothing else knows
};

/// The last two are asked only of some hosts: the which-all finder for arguments of class
/// "double", and a which query of the host's own kind.
enum class Road {
    Lookup,
    LookupThroughComponents,
    Find,
    WhichAll,
    PrivateList,
    WhichAllForDoubles,
    HostsWhichQuery
};

constexpr Road kRoads[] = {Road::Lookup, Road::LookupThroughComponents, Road::Find, Road::WhichAll,
                           Road::PrivateList};

/// More calls than any road makes; a host that is asked this often stops the test.
constexpr int kTooManyCalls = 100;

/// Asks a name along each road, of a host whose ".x" kind is the fixture's `make_file`.
struct RoadsTest : test::ScriptedWorldTest {
    RoadsTest() {
        dispatcher().set_Constructor(
            intern(u".x"), 1, nullptr,
            [](Gdispatcher* dispatcher, char16_t const* path) -> Glm_file* {
                ++current->factory_calls;
                return current->make_file(*dispatcher, path);
            });
        current = this;
        write("app/caller.g", "1");
    }
    ~RoadsTest() override { current = nullptr; }

    virtual Glm_file* make_file(Gdispatcher& dispatcher, char16_t const* path) = 0;
    /// Called by the host's own which query as it filters a candidate.
    virtual void erasing(Gfh_GANTRO_fn* /*function*/) {}

    /// A host's which query, which erases the functions of private modules.
    struct HostsQuery : gdWhichInfo {
        HostsQuery(RoadsTest& test, char16_t const* name)
            : gdWhichInfo(&test.dispatcher(), name, 0, false, nullptr, false), test(test) {}
        bool filter_says_erase(Gfh_GANTRO_fn* function, char16_t const*, bool, int) override {
            bool const erase = function && function->get_LoadModule()->is_private();
            test.erasing(function);
            return erase;
        }
        RoadsTest& test;
    };

    /// Counts a call of one of the host's hooks, and stops the test at too many.
    void count_call() {
        if (++calls > kTooManyCalls) throw std::runtime_error("the host was asked too often");
    }

    /// The files that a name stands for, on the path and in the caller's private folder.
    void write_files(std::string const& name) {
        for (char const* folder : {"a/", "app/private/"}) write(folder + name + ".x");
        for (char const* folder : {"b/", "app/private/"}) write(folder + name + ".g", "'b'");
    }

    /// What the road answers for the name: the files of its candidates, the first one first.
    std::vector<std::string> ask(Road road, std::string const& name) {
        std::vector<Gfh_GANTRO_fn*> handles;
        std::vector<char16_t const*> paths;
        switch (road) {
            case Road::Lookup:
                return {file_of(lookup(name))};
            case Road::LookupThroughComponents: {
                Brennvik::GantroComponents::ComponentFeature::Set(true);
                std::string file = file_of(lookup(name));
                Brennvik::GantroComponents::ComponentFeature::Set(false);
                return {file};
            }
            case Road::Find: {
                Gfh_GANTRO_fn* found = nullptr;
                gdFind(test::wide(name).c_str(), &found, false);
                return {file_of(found)};
            }
            case Road::WhichAll:
            case Road::WhichAllForDoubles: {
                int const doubles = class_index("double");
                GArgumentTypeIndexes const types{doubles, doubles};
                FindAllFunctionsOnPath(
                    &dispatcher(), dispatcher().GetCurrentPath(), index(name), index(name), nullptr,
                    0, road == Road::WhichAll ? nullptr : &types,
                    FilenameMatchingPolicy::CaseInsensitive, false, handles, paths, false);
                break;
            }
            case Road::PrivateList:
                function("app/caller.g")->get_hiddens(index(name), handles, paths);
                break;
            case Road::HostsWhichQuery: {
                std::u16string const text = test::wide(name);
                HostsQuery query(*this, text.c_str());
                query.find();
                handles = query.candidate_functions();
                break;
            }
        }
        std::vector<std::string> files;
        for (Gfh_GANTRO_fn const* function : handles) files.push_back(file_of(function));
        return files;
    }

    static inline RoadsTest* current = nullptr;
    int factory_calls = 0;
    int calls = 0;
};

struct OwnObjectsTest : RoadsTest, testing::WithParamInterface<std::tuple<Deed, Road>> {
    OwnObjectsTest() {
        listen_for_rebinds();
        on_rebind = [this](Gfh_GANTRO_fn*) { take_turn(Deed::ClearAnotherOnRebind); };
        classes->on_find_method = [this](ErrorRaiser&) -> Gfh_GANTRO_fn* {
            take_turn(Deed::WrapMethods);
            if (deed() != Deed::WrapMethods) return nullptr;
            return acting ? own->get_FunctionHandles().front() : method;
        };
        own->add("own", {}, {.is_public = false});
        classes->on_path_search = [this] { take_turn(Deed::AskThroughAScratchHandle); };
    }

    Deed deed() const { return std::get<0>(GetParam()); }
    Road road() const { return std::get<1>(GetParam()); }

    /// How the host's hooks were called while the road answered.
    struct Outcome {
        std::vector<std::string> files;
        int factory_calls = 0;
        int method_searches = 0;
        int path_searches = 0;
        int rebinds = 0;
    };

    Outcome outcome_of(std::string const& name) {
        // A cached answer whose name gets a new function makes the host hear of a rebind. It is
        // one for other arguments, which the road does not find in the cache.
        int const other = class_index("double");
        dispatcher().cache_add(index(name), {other, other}, stand_in);
        factory_calls = 0;
        classes->method_searches = classes->path_searches = 0;
        rebound.clear();
        Outcome outcome;
        outcome.files = ask(road(), name);
        outcome.factory_calls = factory_calls;
        outcome.method_searches = classes->method_searches;
        outcome.path_searches = classes->path_searches;
        outcome.rebinds = static_cast<int>(rebound.size());
        return outcome;
    }

    /// Declines every file, and does the host's own deed when it is the file kind's.
    Glm_file* make_file(Gdispatcher& dispatcher, char16_t const* path) override {
        count_call();
        if (acting && deed() == Deed::DeclineFile)
            delete new test::FakeFileModule(dispatcher, u"%looked at");
        if (acting && deed() == Deed::DeclineThroughAnError) {
            try {
                std::unique_ptr<Glm_file> const looked_at(
                    new test::FakeFileModule(dispatcher, path));
                throw std::runtime_error("not a file of this kind");
            } catch (std::runtime_error const&) {
            }
        }
        return nullptr;
    }

    /// Does the host's own deed when it is this class-system or rebind hook's turn.
    void take_turn(Deed hook) {
        count_call();
        if (!acting || hook != deed()) return;
        if (hook == Deed::AskThroughAScratchHandle) {
            auto* const scratch = new test::FakeModule(dispatcher());
            scratch->add("scratch", {}, {.is_public = false});
            delete scratch;
        } else {  // wraps a method, or has the rebind hook delete its own module
            delete std::exchange(own, new test::FakeModule(dispatcher()));
            own->add("own", {}, {.is_public = false});
        }
    }

    Gfh_GANTRO_fn* const stand_in = unlisted_function("stand_in");
    Gfh_GANTRO_fn* const method = unlisted_function("method");  ///< wrapped by the host that acts
    test::FakeModule* own = new test::FakeModule(dispatcher());
    bool acting = false;
};

TEST_P(OwnObjectsTest, AnswersAsForAHostThatMakesNothing) {
    write_files("plain");
    write_files("acted");
    set_path("a:b:app");
    Outcome const plain = outcome_of("plain");
    acting = true;
    Outcome const acted = outcome_of("acted");

    ASSERT_FALSE(plain.files.empty());
    std::vector<std::string> expected = plain.files;
    for (std::string& file : expected) {
        if (auto const at = file.find("plain"); at != std::string::npos)
            file.replace(at, 5, "acted");
    }
    EXPECT_EQ(acted.files, expected);
    EXPECT_EQ(acted.factory_calls, plain.factory_calls);
    EXPECT_EQ(acted.method_searches, plain.method_searches);
    EXPECT_EQ(acted.path_searches, plain.path_searches);
    EXPECT_EQ(acted.rebinds, plain.rebinds);
}

INSTANTIATE_TEST_SUITE_P(
    , OwnObjectsTest,
    testing::Combine(testing::Values(Deed::DeclineFile, Deed::DeclineThroughAnError,
                                     Deed::WrapMethods, Deed::AskThroughAScratchHandle,
                                     Deed::ClearAnotherOnRebind),
                     testing::ValuesIn(kRoads)));

/// Deletes the module of the first file named "f.g" that it finds.
void DeleteTheFirstFG(Gdispatcher& dispatcher) {
    for (Glm_GANTRO_fn* module : dispatcher.load_modules) {
        if (std::u16string_view(module->get_hFullPath()).ends_with(u"/f.g")) {
            delete module;
            return;
        }
    }
}

/// A host whose ".x" kind deletes, on every call, the module of an "f.g" that the search holds:
/// past its bound the search answers from what still lives, and blames no change of the path.
struct DeletedOnEveryCallTest : RoadsTest, testing::WithParamInterface<Road> {
    Glm_file* make_file(Gdispatcher& dispatcher, char16_t const* /*path*/) override {
        count_call();
        DeleteTheFirstFG(dispatcher);
        return nullptr;
    }
};

TEST_P(DeletedOnEveryCallTest, AnswersFromWhatLivesWithinTheBound) {
    write_files("f");
    set_path("b:a");

    std::vector<std::string> files;
    EXPECT_NO_THROW(files = ask(GetParam(), "f"));
    EXPECT_GT(factory_calls, 1);
    EXPECT_LE(factory_calls, static_cast<int>(kMaxRestartsAfterLoss) + 1);

    // A lookup answers that nothing is defined, `gdFind` finds nothing, the which-all finder lists
    // only the file that is no function, and the private folder has no function left.
    bool const looked_up =
        GetParam() == Road::Lookup || GetParam() == Road::LookupThroughComponents;
    std::vector<std::string> expected = {looked_up ? "error" : "(null)"};
    if (GetParam() == Road::PrivateList) expected.clear();
    EXPECT_EQ(files, expected);
    if (looked_up) {
        Gfh_error& answer = RecordOf(dispatcher(), index("f")).fh_error;
        EXPECT_EQ(error_of([&] { call(&answer, 0); }).id, "GANTRO:UndefinedFunction");
    }
}

INSTANTIATE_TEST_SUITE_P(, DeletedOnEveryCallTest, testing::ValuesIn(kRoads));

/// What a host deletes on every pass of a search, at the moment when the search holds it.
enum class Hold {
    MethodAsItIsWeighed,         // the package function that the method search answers
    OwnCandidateAsItIsWeighed,   // the same, answered as the class system's own candidate
    FileAsItsKindIsAsked,        // the module of "a/f.x", which drops itself when asked its kind
    WrappedMethod,               // the class system's wrapper of a method, replaced as it is listed
    FileAsTheQueryErasesIt,      // "b/f.g", as the host's own which query filters it
    ConflictingDefinition,       // "one/f.g", as the component "two" is searched
    CalleeOfNestedUsageLogging,  // the function of a lookup that another's usage logging makes
};

struct HeldCase {
    char const* name;
    Hold hold;
    Road road;
    std::vector<std::string> files;  ///< what the road answers from what lives

    friend void PrintTo(HeldCase const& held, std::ostream* out) { *out << held.name; }
};

/// A host that deletes, on every pass of a search, what the search holds across one of its hooks:
/// past its bound the search answers from what still lives. The package function that its class
/// system answers stands for "c/f.x", whose file kind deletes it as that file is weighed; the
/// class system answers a new one once it has gone.
struct DeletedWhileHeldTest : RoadsTest, testing::WithParamInterface<HeldCase> {
    DeletedWhileHeldTest() {
        write("b/f.g", "'b'");
        write("c/f.x");
        set_path("b");
        switch (GetParam().hold) {
            case Hold::MethodAsItIsWeighed:
                classes->on_find_method = [this](ErrorRaiser&) { return package_function(); };
                break;
            case Hold::OwnCandidateAsItIsWeighed:
                classes->on_path_search = [this] {
                    classes->functions[index("f")] = package_function();
                };
                break;
            case Hold::FileAsItsKindIsAsked:
                write("a/f.x");
                set_path("a:b");
                break;
            case Hold::WrappedMethod:
                classes->on_append_methods = [this](std::vector<Gfh_GANTRO_fn*>& handles) {
                    count_call();
                    handles.push_back(wrapper->get_FunctionHandles().front());
                    delete std::exchange(wrapper, new test::FakeModule(dispatcher()));
                    ++deletions;
                    handles.push_back(wrapper->add("f", {}, {.is_public = false}));
                };
                wrapper->add("f", {}, {.is_public = false});
                break;
            case Hold::FileAsTheQueryErasesIt:
                write("d/f.g", "'d'");
                set_path("b:d");
                break;
            case Hold::ConflictingDefinition:
                set_path("app");
                for (char const* file : {"one/f.g", "two/f.x", "three/f.g"}) {
                    write(file, "1");
                    std::string const folder(file, std::string_view(file).find('/'));
                    Brennvik::GantroComponents::GetCurrentComponentRegistry().Register(
                        {test::wide(folder),
                         {},
                         {Brennvik::PathManagement::GetIRIFromString(upath(folder))},
                         {}});
                }
                break;
            case Hold::CalleeOfNestedUsageLogging:
                hosts_stack = dispatcher().execution_stack;
                dispatcher().execution_stack = std::make_shared<Stack>(*this);
                break;
        }
    }
    ~DeletedWhileHeldTest() override {
        if (hosts_stack) dispatcher().execution_stack = hosts_stack;
    }

    Gfh_GANTRO_fn* package_function() {
        if (!redirect) {
            redirect = new test::FakeRedirect(dispatcher(), index("f"));
            redirect->method.full_path = upath("c/f.x");
        }
        return redirect;
    }

    Glm_file* make_file(Gdispatcher& dispatcher, char16_t const* path) override {
        count_call();
        std::u16string_view const file = path;
        if (file == upath("c/f.x") && redirect) {
            delete std::exchange(redirect, nullptr)->get_LoadModule();
            classes->functions.clear();
            ++deletions;
        } else if (file == upath("two/f.x")) {
            delete_module_of("one/f.g");
        } else if (file == upath("a/f.x")) {
            return new DroppedWhenAsked(dispatcher, path, deletions);
        }
        return nullptr;
    }

    void erasing(Gfh_GANTRO_fn* function) override {
        count_call();
        if (GetParam().hold == Hold::FileAsTheQueryErasesIt && file_of(function) == "b/f.g")
            delete_module_of("b/f.g");
    }

    void delete_module_of(std::string_view file) {
        for (Glm_GANTRO_fn* module : dispatcher().load_modules) {
            if (module->get_hFullPath() == upath(file)) {
                delete module;
                ++deletions;
                return;
            }
        }
    }

    /// A module that looks at its file when it is asked its kind, finds that it is none of its
    /// kind, and drops itself.
    struct DroppedWhenAsked : test::FakeFileModule {
        DroppedWhenAsked(Gdispatcher& dispatcher, char16_t const* path, int& deletions)
            : FakeFileModule(dispatcher, path), deletions(deletions) {}
        GANTRO_FunctionType get_FunctionType() const override {
            ++deletions;
            delete this;
            return FunctionType_None;
        }
        int& deletions;
    };

    /// Asked by the usage logging of a lookup, it looks "f" up for the caller; asked by that
    /// lookup's own usage logging, it deletes the function found.
    struct Stack : IQueryableExecutionStack {
        explicit Stack(DeletedWhileHeldTest& test) : test(test) {}
        std::unique_ptr<IExecutionStackIterator> CreateIterator(Mode, int) const override {
            return nullptr;
        }
        bool SuppressesUsageLogging() const override {
            test.count_call();
            if (depth == 0) {
                ++depth;
                test.nested = test.file_of(test.lookup("f", test.function("app/caller.g")));
                --depth;
            } else if (test.deletions == 0) {
                test.delete_module_of("b/f.g");
            }
            return false;
        }
        DeletedWhileHeldTest& test;
        mutable int depth = 0;
    };

    test::FakeRedirect* redirect = nullptr;
    test::FakeModule* wrapper = new test::FakeModule(dispatcher());
    std::shared_ptr<IQueryableExecutionStack> hosts_stack;
    std::string nested;
    int deletions = 0;
};

TEST_P(DeletedWhileHeldTest, AnswersFromWhatLivesWithinTheBound) {
    std::vector<std::string> files;
    EXPECT_NO_THROW(files = ask(GetParam().road, "f"));
    EXPECT_EQ(files, GetParam().files);
    EXPECT_GE(deletions, 1);
    EXPECT_LE(deletions, static_cast<int>(kMaxRestartsAfterLoss) + 1);
    if (GetParam().hold == Hold::CalleeOfNestedUsageLogging) {
        EXPECT_EQ(nested, "b/f.g");
    }
}

HeldCase const kHeldCases[] = {
    {"MethodAsItIsWeighed", Hold::MethodAsItIsWeighed, Road::Lookup, {"b/f.g"}},
    {"OwnCandidateAsItIsWeighed", Hold::OwnCandidateAsItIsWeighed, Road::Lookup, {"b/f.g"}},
    {"OwnCandidateAsTheWhichQueryWeighsIt", Hold::OwnCandidateAsItIsWeighed, Road::Find, {"b/f.g"}},
    {"OwnCandidateAsAHostsQueryWeighsIt",
     Hold::OwnCandidateAsItIsWeighed,
     Road::HostsWhichQuery,
     {"b/f.g"}},
    {"FileAsTheQueryErasesIt", Hold::FileAsTheQueryErasesIt, Road::HostsWhichQuery, {"d/f.g"}},
    {"FileAsItsKindIsAsked", Hold::FileAsItsKindIsAsked, Road::Lookup, {"b/f.g"}},
    {"WrappedMethod", Hold::WrappedMethod, Road::WhichAllForDoubles, {"%fake", "b/f.g"}},
    {"ConflictingDefinition",
     Hold::ConflictingDefinition,
     Road::LookupThroughComponents,
     {"three/f.g"}},
    {"CalleeOfNestedUsageLogging", Hold::CalleeOfNestedUsageLogging, Road::Lookup, {"b/f.g"}},
};

INSTANTIATE_TEST_SUITE_P(, DeletedWhileHeldTest, testing::ValuesIn(kHeldCases),
                         [](auto const& info) { return std::string(info.param.name); });

/// What a file kind of the caller's private folder deletes as it makes a module.
enum class Spoiler {
    HeldFile,    // on every call, the module of "f.g", which the private table holds
    EarlierOwn,  // the module that it made before, if idle: it keeps one of its own at a time
};

/// How the caller comes to need a private function.
enum class Asking { Lookup, LookupThroughComponents, Call };

/// A caller in "app", whose private folder holds files of a kind that deletes, as it makes a
/// module, one that the private table holds: the table's fill, which that spoils every time, stops
/// starting again past its bound and answers from what lives.
struct PrivateFillTest : RoadsTest, testing::WithParamInterface<std::tuple<Spoiler, Asking>> {
    Spoiler spoiler() const { return std::get<0>(GetParam()); }
    Asking asking() const { return std::get<1>(GetParam()); }

    Glm_file* make_file(Gdispatcher& dispatcher, char16_t const* path) override {
        count_call();
        if (spoiler() == Spoiler::HeldFile) {
            DeleteTheFirstFG(dispatcher);
            return nullptr;
        }
        if (own && own->get_use_count() == 0 && own->get_lock_count() == 0) delete own;
        own = new test::FakeFileModule(dispatcher, path);
        own->main->on_call = [this, file = file_of(own->main)](auto...) { ran = file; };
        return own;
    }

    /// The file of the function that the caller's lookup of the name answers, or the one that
    /// its call runs, or the error that the call raises.
    std::string answer(std::string const& name) {
        write("app/caller.g", name);
        Gfh_GANTRO_fn* const caller = function("app/caller.g");
        Brennvik::GantroComponents::ComponentFeature::Set(asking() ==
                                                          Asking::LookupThroughComponents);
        std::string const answer = asking() == Asking::Call ? error_of([&] { call(caller, 0); }).id
                                                            : file_of(lookup(name, caller));
        Brennvik::GantroComponents::ComponentFeature::Set(false);
        return answer.empty() ? ran : answer;
    }

    test::FakeFileModule* own = nullptr;
    std::string ran;
};

TEST_P(PrivateFillTest, StopsStartingAgainAndAnswersFromWhatLives) {
    struct Case {
        std::vector<char const*> files;
        char const* name;
        std::string found;  ///< by a lookup
        std::string called;
        int kind_files;           ///< each asked of the kind once in every pass of the fill
        char const* lost;         ///< a name whose handle the last pass lost
        std::string found_later;  ///< by a later lookup of it
    };
    // The table holds "f.g" before the kind deletes it; the fill makes "q.x" before "p.x".
    static Case const cases[] = {
        {{"f.x", "f.g"}, "f", "error", "GANTRO:UndefinedFunction", 1, "f", "app/private/f.g"},
        {{"p.x", "q.x"}, "p", "app/private/p.x", "app/private/p.x", 2, "q", "app/private/q.x"},
    };
    Case const& c = cases[static_cast<int>(spoiler())];
    for (char const* file : c.files) write(std::string("app/private/") + file, "1");
    write("app/private/h.g", "1");
    set_path("app");

    EXPECT_EQ(answer(c.name), asking() == Asking::Call ? c.called : c.found);
    EXPECT_GT(factory_calls, c.kind_files);
    EXPECT_LE(factory_calls, c.kind_files * static_cast<int>(kMaxRestartsAfterLoss + 1));
    // What the kind left alone stays in the table.
    int const asked = factory_calls;
    EXPECT_EQ(file_of(lookup("h", function("app/caller.g"))), "app/private/h.g");
    EXPECT_EQ(factory_calls, asked);
    // A file whose handle went is tried again by name, and the table is not filled again.
    EXPECT_EQ(file_of(lookup(c.lost, function("app/caller.g"))), c.found_later);
    EXPECT_LE(factory_calls, asked + 1);
}

INSTANTIATE_TEST_SUITE_P(, PrivateFillTest,
                         testing::Combine(testing::Values(Spoiler::HeldFile, Spoiler::EarlierOwn),
                                          testing::Values(Asking::Lookup,
                                                          Asking::LookupThroughComponents,
                                                          Asking::Call)));

}  // namespace
