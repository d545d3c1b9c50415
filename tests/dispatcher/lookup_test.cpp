#include "g_dispatcher2/messages.hpp"
#include "g_dispatcher2/resolver.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;

constexpr char kUndefined[] = "GANTRO:UndefinedFunction";
constexpr char kMismatch[] = "GANTRO:dispatcher:InexactCaseMatch";

struct LookupTest : test::ScriptedWorldTest {
    std::string error_id_of(Gfunction_handle* handle) {
        return error_of([&] { call(handle, 0); }).id;
    }
};

TEST_F(LookupTest, LocalBeatsPrivateBeatsMethodBeatsPathFunction) {
    write("a/with_local.g", "1\nfunction f\n2");
    for (auto file : {"a/caller.g", "a/private/f.g", "a/@double/f.g", "a/f.g", "b/outsider.g"})
        write(file);
    set_path("a:b");
    EXPECT_EQ(file_of(lookup("f")), "a/f.g");
    EXPECT_EQ(file_of(lookup("f", nullptr, {"double"})), "a/@double/f.g");
    EXPECT_EQ(file_of(lookup("f", function("a/caller.g"), {"double"})), "a/private/f.g");
    EXPECT_EQ(file_of(lookup("f", function("a/with_local.g"), {"double"})), "a/with_local.g");
    EXPECT_EQ(file_of(lookup("f", function("b/outsider.g"), {"double"})), "a/@double/f.g");
}

TEST_F(LookupTest, CacheIsKeyedByTheFirstAndTheDominantClass) {
    for (auto file : {"a/f.g", "a/@Shape/Shape.g", "a/@Shape/f.g"}) write(file);
    set_path("a");
    for (int round = 0; round < 2; ++round) {
        classes->method_searches = 0;
        EXPECT_EQ(file_of(lookup("f", nullptr, {"double"})), "a/f.g");
        EXPECT_EQ(file_of(lookup("f", nullptr, {"double", "Shape"})), "a/@Shape/f.g");
        EXPECT_EQ(file_of(lookup("f", nullptr, {"char", "Shape"})), "a/@Shape/f.g");
    }
    EXPECT_EQ(file_of(lookup("f", nullptr, {"double", "char", "char"})), "a/f.g");
    Gprotected_gxArray const number(gxCreateDoubleScalar(1));
    gxArray_tag* arguments[] = {number.get()};
    EXPECT_EQ(file_of(dispatcher().lookup(nullptr, index("f"), 1, arguments, Gdispatcher::Throw)),
              "a/f.g");
    EXPECT_EQ(classes->method_searches, 0);
}

TEST_F(LookupTest, CacheKeepsItsFirstEntryAndTakesNoneWhileCachingIsOff) {
    auto* first = unlisted_function("f");
    auto* second = unlisted_function("f");
    dispatcher().cache_add(index("f"), {}, first);
    dispatcher().cache_add(index("f"), {}, second);
    dispatcher().caching = false;
    dispatcher().cache_add(index("f"), {1, 1}, second);
    EXPECT_EQ(lookup("f"), first);
    EXPECT_EQ(dispatcher().cache_lookup(index("f"), {1, 1}), nullptr);
}

TEST_F(LookupTest, VolatileNameMissesTheCacheOnce) {
    lookup("disp");
    dispatcher().set_volatile(index("disp"));
    classes->method_searches = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(file_of(lookup("disp")), "builtin");
    EXPECT_EQ(classes->method_searches, 1);
}

TEST_F(LookupTest, StrategyDecidesWhatACaseMismatchGives) {
    write("a/@double/Foo.g");
    set_path("a");
    auto const ask = [&](Gdispatcher::CaseMismatchStrategy strategy) {
        return lookup("foo", nullptr, {"double"}, strategy);
    };
    EXPECT_EQ(file_of(ask(Gdispatcher::Accept)), "a/@double/Foo.g");
    EXPECT_EQ(error_id_of(ask(Gdispatcher::Defer)), kMismatch);
    EXPECT_EQ(error_of([&] { ask(Gdispatcher::Throw); }).id, kMismatch);
    EXPECT_EQ(error_of([&] { ask(Gdispatcher::ThrowNoPathSearch); }).id, kMismatch);
}

TEST_F(LookupTest, WrongCaseCandidateThatAHookDeletesIsFoundAgain) {
    struct Case {
        char const* name;
        char const* file;
        Gdispatcher::CaseMismatchStrategy strategy;
        std::string answer;
    } const cases[] = {
        {"foo", "other/Foo.g", Gdispatcher::Accept, "other/Foo.g"},
        {"bar", "other/Bar.g", Gdispatcher::Defer, "error " + std::string(kMismatch)},
    };
    work.make_folder("a");
    set_path("a");
    for (Case const& c : cases) {
        write(c.file);
        classes->on_find_method = [&](ErrorRaiser&) { return function(c.file); };
        bool deleted = false;
        classes->on_path_search = [&] {
            if (!std::exchange(deleted, true)) delete function(c.file)->get_LoadModule();
        };

        Gfunction_handle* const answer = lookup(c.name, nullptr, {}, c.strategy);
        std::string found = file_of(answer);
        if (found == "error") found += " " + error_id_of(answer);
        EXPECT_EQ(found, c.answer);
        EXPECT_TRUE(deleted);
    }
    classes->on_find_method = nullptr;
    classes->on_path_search = nullptr;
}

TEST_F(LookupTest, WrongCaseFunctionOfTheCallerThatTheClassSystemDeletesIsNotAnswered) {
    write("a/caller.g");
    write("a/private/Secret.g");
    set_path("a");
    Gfh_GANTRO_fn* const caller = function("a/caller.g");
    for (auto strategy : {Gdispatcher::Accept, Gdispatcher::Defer}) {
        bool deleted = false;
        // Weighing the arguments comes after the caller's own functions are searched. The file
        // stays, so the lookup answers as one made right after: from the function's new module.
        classes->on_dominant_type = [&] {
            if (!std::exchange(deleted, true))
                delete function("a/private/Secret.g")->get_LoadModule();
        };
        Gfunction_handle* const answer = lookup("secret", caller, {"double"}, strategy);
        EXPECT_TRUE(deleted);
        if (strategy == Gdispatcher::Accept) {
            EXPECT_EQ(answer, function("a/private/Secret.g"));
        } else {
            EXPECT_EQ(file_of(answer), "error");
            EXPECT_EQ(error_id_of(answer), kMismatch);
        }
    }
    classes->on_dominant_type = nullptr;
}

TEST_F(LookupTest, MissingFunctionRaisesOnlyWhenItIsCalled) {
    write("a/f.g");
    set_path("a");
    EXPECT_EQ(error_id_of(lookup("missing", nullptr, {}, Gdispatcher::Throw)), kUndefined);
    EXPECT_EQ(error_id_of(lookup("f", nullptr, {}, Gdispatcher::ThrowNoPathSearch)), kUndefined);
}

TEST_F(LookupTest, ExactCandidateBeatsEarlierOnesAndTheFirstInexactStays) {
    for (auto file : {"a/caller.g", "a/private/Foo.g", "a/@double/FOO.g", "a/foo.g"}) write(file);
    set_path("a");
    Gfh_GANTRO_fn* const caller = function("a/caller.g");
    EXPECT_EQ(file_of(lookup("foo", caller, {"double"}, Gdispatcher::Accept)), "a/foo.g");
    EXPECT_EQ(file_of(lookup("fOO", caller, {"double"}, Gdispatcher::Accept)), "a/private/Foo.g");
}

TEST_F(LookupTest, PackageFunctionIsAsExactAsTheFileBehindIt) {
    auto* redirect = new test::FakeRedirect(dispatcher(), index("p.f"));
    auto const best_match = [&](std::string_view file, std::string_view name = "p.f") {
        redirect->method.full_path = upath(file);
        return dispatcher().GetBestCaseMatch(redirect, index(name));
    };
    EXPECT_EQ(best_match("+p/f.g"), redirect);
    EXPECT_EQ(best_match("+p/F.txt"), redirect);
    EXPECT_EQ(file_of(best_match("+p/F.g")), "+p/F.g");
    EXPECT_EQ(file_of(best_match("+p/f.G")), "+p/f.G");
    EXPECT_EQ(error_of([&] { best_match("+p/f.g", "p."); }).id,
              "GANTRO:dispatcher:invalidFunctionName");
}

TEST_F(LookupTest, ClassSystemsErrorIsRaisedOnlyWhenNothingElseAnswers) {
    classes->on_find_method = [](ErrorRaiser& raiser) {
        raiser = [](std::u16string const&) { host::fail("test:noAccess", ""); };
        return nullptr;
    };
    EXPECT_EQ(file_of(lookup("disp")), "builtin");
    EXPECT_EQ(error_id_of(lookup("missing")), "test:noAccess");
}

TEST_F(LookupTest, RefusedLibraryBecomesADeferredErrorAndOtherFailuresPassThrough) {
    dispatcher().set_Constructor(
        intern(u".refused"), 0, nullptr, [](Gdispatcher*, char16_t const*) -> Glm_file* {
            gxErrMsgId(GANTRO::gtasks::constraints::NonConcurrentLibrary("library"));
        });
    dispatcher().set_Constructor(
        intern(u".broken"), 0, nullptr,
        [](Gdispatcher*, char16_t const*) -> Glm_file* { host::fail("test:broken", ""); });
    write("a/Shape.refused");
    write("a/f.broken");
    set_path("a");

    Gfunction_handle* const refused = lookup("Shape", nullptr, {}, Gdispatcher::Throw);
    for (int i = 0; i < 2; ++i) {
        host::Diagnostic const error = error_of([&] { call(refused, 0); });
        EXPECT_EQ(error.id, "corvane:threadpool:DisallowedClass");
        EXPECT_THAT(error.text, testing::HasSubstr("Shape"));
    }
    EXPECT_EQ(error_of([&] { lookup("f"); }).id, "test:broken");
}

TEST_F(LookupTest, ResolverAnswersWhileComponentsAreOn) {
    struct Resolver : Brennvik::Dispatcher::IResolver {
        Gfh_GANTRO_fn* Resolve(std::u16string const& name, Gfh_GANTRO_fn const*,
                               boost::iterator_range<int const*> const& ids,
                               ErrorRaiser& raiser) const override {
            class_ids.assign(ids.begin(), ids.end());
            raiser = [](std::u16string const&) { host::fail("test:unresolved", ""); };
            return name == u"f" ? answer : nullptr;
        }
        Gfh_GANTRO_fn* answer = nullptr;
        mutable std::vector<int> class_ids;
    } resolver;
    resolver.answer = unlisted_function("f");
    dispatcher().resolver = &resolver;
    Brennvik::GantroComponents::ComponentFeature::Set(true);

    Gprotected_gxArray const text(gxCreateString("x")), number(gxCreateDoubleScalar(1));
    gxArray_tag* arguments[] = {text.get(), number.get()};
    EXPECT_EQ(dispatcher().lookup(nullptr, index("f"), 2, arguments, Gdispatcher::Throw),
              resolver.answer);
    EXPECT_THAT(resolver.class_ids, ElementsAre(gxCHAR_CLASS, gxDOUBLE_CLASS));
    EXPECT_EQ(error_id_of(lookup("disp", nullptr, std::vector<std::string>(12, "char"))),
              "test:unresolved");
    EXPECT_EQ(resolver.class_ids, std::vector<int>(12, gxCHAR_CLASS));

    dispatcher().resolver = nullptr;
    EXPECT_THROW(lookup("f"), std::logic_error);
}

}  // namespace
