// A class system may answer a name with a handle of another name, which the lookup then keeps
// under the name asked; so may a host that registers a handle, under any name and as often as it
// likes. When that handle goes, every road answers as for a host that never answered the name with
// it. A handle of another dispatcher is answered but never kept, and its registration is refused.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dispatcher/which_all.hpp"
#include "host/class_system.hpp"
#include "platform/components/components.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using Brennvik::GantroComponents::ComponentFeature;
using Brennvik::PathManagement::FilenameMatchingPolicy;

/// How the host answers "f" with a handle that does not clear the records of "f" when it goes.
enum class Answer {
    Method,                // the class system's method is "method"
    PathCandidate,         // the class system's candidate on the path is "method"
    LocalFunction,         // the class system's method is a local function "f" of "method"
    Registered,            // the host registers "method" as a public handle of "f"
    RegisteredTwice,       // the host registers "method" twice as a public handle of "f"
    OwnNameTwice,          // the host registers a handle "f" twice under its own name
    OwnNameThenRenamed,    // the host registers a handle "f" under its own name, renamed "g" then
    OtherDispatchers,      // the class system's method is "method" of another dispatcher
    OtherDispatchersSame,  // the same, but "method" has there the index that "f" has here
};

/// What asks for "f": first to keep the handle, then to read what was kept once it has gone.
enum class Road {
    Lookup,                 // the dispatch cache
    LookupOfGAndF,          // the dispatch caches of "g" and then "f"
    LookupForOtherClasses,  // the search-path record, past a miss of the dispatch cache
    Refresh,                // the file scan of a refreshed folder, which weighs the cached file
    RebindNotices,          // the host hears of each cached handle
    Resolver,               // a lookup with components on, whose path search reads the record
    WhichAll,               // all it could mean; the handle it makes of "f.g" tells of the cache
};

using enum Answer;
using enum Road;

struct Case {
    char const* name;
    Answer answer;
    Road keeping;
    Road road;
    std::vector<std::string> expected;
};

void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

struct ForeignAnswerTest : test::ScriptedWorldTest, testing::WithParamInterface<Case> {
    ForeignAnswerTest() {
        Answer const answer = GetParam().answer;
        bool const registered = answer == Answer::Registered || answer == Answer::RegisteredTwice ||
                                answer == Answer::OwnNameTwice ||
                                answer == Answer::OwnNameThenRenamed;
        classes->on_find_method = [this, answer, registered](ErrorRaiser&) -> Gfh_GANTRO_fn* {
            return answer == Answer::PathCandidate || registered ? nullptr : handle;
        };
        if (answer == Answer::PathCandidate) classes->functions[index("f")] = handle;
        if (registered) dispatcher().add_Public(index("f"), handle);
        if (answer == Answer::RegisteredTwice || answer == Answer::OwnNameTwice)
            dispatcher().add_Public(index("f"), handle);
        if (answer == Answer::OwnNameThenRenamed)
            static_cast<test::FakeFunction*>(handle)->set_aspects(index("g"), 0, false, false,
                                                                  false);
        listen_for_rebinds();
        on_rebind = [this](Gfh_GANTRO_fn* function) { heard.push_back(file_of(function)); };
    }

    /// The handle that answers "f", in an idle module of its own.
    Gfh_GANTRO_fn* answering_handle() {
        Answer const answer = GetParam().answer;
        if (answer == Answer::OtherDispatchers || answer == Answer::OtherDispatchersSame)
            return other_dispatchers_handle(answer == Answer::OtherDispatchersSame);
        if (answer == Answer::OwnNameTwice || answer == Answer::OwnNameThenRenamed)
            return unlisted_function("f");
        if (answer != Answer::LocalFunction) return unlisted_function("method");
        auto* const module = new test::FakeModule(dispatcher());
        Gfh_GANTRO_fn* const method = module->add("method", {}, {.is_public = false});
        return module->add("f", {}, {.is_public = false, .parent = method});
    }

    /// "method" of a dispatcher of its own, which does not become current.
    Gfh_GANTRO_fn* other_dispatchers_handle(bool same_index) {
        other = std::make_unique<Other>(interpreter().services().events);
        EXPECT_EQ(Gdispatcher::getDispatcher(), &dispatcher());
        Gdispatcher& there = other->dispatcher;
        int const here = index("f");
        // Names that only it knows give "method" there the index of "f" here.
        while (same_index && there.funcidx_tuples.size() + 1 < static_cast<std::size_t>(here)) {
            std::u16string const padding(there.funcidx_tuples.size(), u'_');
            there.set_sfuncname_to_funcidx(padding.c_str());
        }
        Gfh_GANTRO_fn* const method = (new test::FakeModule(there))->add("method", {}, {});
        EXPECT_EQ(method->get_funcidx() == here, same_index);
        return method;
    }

    /// Deletes the handle's module, which the class system then answers no more.
    void delete_handle() {
        delete handle->get_LoadModule();
        handle = nullptr;
        classes->functions.clear();
    }

    std::vector<std::string> ask(Road road) {
        switch (road) {
            case Road::Lookup:
                return {file_of(lookup("f"))};
            case Road::LookupOfGAndF:
                return {file_of(lookup("g")), file_of(lookup("f"))};
            case Road::LookupForOtherClasses:
                return {file_of(lookup("f", nullptr, {"double"}))};
            case Road::Refresh:
                write("a/g.g");  // a folder whose files changed is scanned
                refresh();
                return {};
            case Road::RebindNotices:
                heard.clear();
                dispatcher().cache_invalidate(index("f"), Gdispatcher::Notify);
                return heard;
            case Road::Resolver: {
                ComponentFeature::Set(true);
                std::string const file = file_of(lookup("f"));
                ComponentFeature::Set(false);
                return {file};
            }
            case Road::WhichAll: {
                std::vector<Gfh_GANTRO_fn*> handles;
                std::vector<char16_t const*> paths;
                FindAllFunctionsOnPath(&dispatcher(), dispatcher().GetCurrentPath(), index("f"),
                                       index("f"), nullptr, 0, nullptr,
                                       FilenameMatchingPolicy::CaseInsensitive, false, handles,
                                       paths, false);
                std::vector<std::string> files;
                for (Gfh_GANTRO_fn const* function : handles) files.push_back(file_of(function));
                return files;
            }
        }
        return {};
    }

    /// A dispatcher with a class system and names of its own.
    struct Other {
        explicit Other(Gdispatcher::EventMgrPtr const& events)
            : dispatcher(classes, events, nullptr, nullptr, &names, nullptr, nullptr) {}
        host::ClassSystem classes;
        _namehash_context names;
        Gdispatcher dispatcher;
    };
    std::unique_ptr<Other> other;
    Gfh_GANTRO_fn* handle = answering_handle();
    std::vector<std::string> heard;
};

TEST_P(ForeignAnswerTest, ForgetsTheAnswerWhenItsHandleGoes) {
    write("a/f.g", "'f'");
    set_path("a");
    ASSERT_EQ(ask(GetParam().keeping).front(), "%fake");

    delete_handle();
    EXPECT_EQ(ask(GetParam().road), GetParam().expected);
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
}

INSTANTIATE_TEST_SUITE_P(
    , ForeignAnswerTest,
    testing::Values(
        Case{"DispatchCache", Method, Lookup, Lookup, {"a/f.g"}},
        Case{"TwoNames", Method, LookupOfGAndF, LookupOfGAndF, {"error", "a/f.g"}},
        Case{"SearchPathRecord", PathCandidate, Lookup, LookupForOtherClasses, {"a/f.g"}},
        Case{"ResolversRecord", PathCandidate, Resolver, Resolver, {"a/f.g"}},
        Case{"FileScan", Method, Lookup, Refresh, {}},
        Case{"RebindNotices", Method, Lookup, RebindNotices, {}},
        Case{"WhichAll", Method, Lookup, WhichAll, {"a/f.g"}},
        Case{"LocalFunction", LocalFunction, Lookup, Lookup, {"a/f.g"}},
        Case{"RegisteredHandles", Registered, WhichAll, WhichAll, {"a/f.g"}},
        Case{"RegisteredTwice", RegisteredTwice, WhichAll, WhichAll, {"a/f.g"}},
        Case{"RegisteredTwiceUnderItsOwnName", OwnNameTwice, Lookup, Lookup, {"a/f.g"}},
        Case{"RegisteredAndRenamed", OwnNameThenRenamed, WhichAll, Lookup, {"a/f.g"}},
        Case{"OtherDispatchers", OtherDispatchers, Lookup, Lookup, {"a/f.g"}},
        Case{"OtherDispatchersOfTheSameIndex", OtherDispatchersSame, Lookup, Lookup, {"a/f.g"}}),
    [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

/// The host registers as "f" a handle that the dispatcher could not forget when it goes.
struct RefusedRegistrationTest : ForeignAnswerTest {
    RefusedRegistrationTest() { classes->on_find_method = nullptr; }
};

TEST_P(RefusedRegistrationTest, RaisesBeforeAnythingChanges) {
    write("a/f.g", "'f'");
    set_path("a");
    ASSERT_EQ(file_of(lookup("f")), "a/f.g");
    int const searches = classes->method_searches;

    host::Diagnostic const error = error_of([&] { dispatcher().add_Public(index("f"), handle); });
    EXPECT_EQ(error.id, "GANTRO:dispatcher:cannotRegisterFunction");
    EXPECT_EQ(error.text,
              "A function of another dispatcher cannot be registered as \"f\"; it would not tell "
              "this one when it is deleted.");
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
    EXPECT_EQ(classes->method_searches, searches);  // the dispatch cache still answers
    delete_handle();
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedRegistrationTest,
    testing::Values(
        Case{"OtherDispatchers", OtherDispatchers, Lookup, Lookup, {"a/f.g"}},
        Case{"OtherDispatchersOfTheSameIndex", OtherDispatchersSame, Lookup, Lookup, {"a/f.g"}}),
    [](testing::TestParamInfo<Case> const& info) { return info.param.name; });

struct MovedHandleTest : test::ScriptedWorldTest {};

// The host hears of the handle kept under "F" as the former name's records are cleared, and looks
// up "f", which keeps the handle under what is still its own name.
TEST_F(MovedHandleTest, IsForgottenUnderTheNameThatItLeft) {
    write("a/f.g", "'f'");
    set_path("a");
    index("F");
    auto* const module = new test::FakeModule(dispatcher());
    test::FakeFunction* const handle = module->add("f", {}, {.is_public = false});
    classes->on_find_method = [&](ErrorRaiser&) -> Gfh_GANTRO_fn* { return handle; };
    ASSERT_EQ(file_of(lookup("F")), "%fake");
    listen_for_rebinds();
    bool looked = false;
    on_rebind = [&](Gfh_GANTRO_fn*) {
        if (!std::exchange(looked, true)) {
            EXPECT_EQ(file_of(lookup("f")), "%fake");
        }
    };

    handle->set_aspects(index("g"), 0, false, false, false);
    ASSERT_TRUE(looked);
    on_rebind = nullptr;
    classes->on_find_method = nullptr;
    delete module;
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
}

}  // namespace
