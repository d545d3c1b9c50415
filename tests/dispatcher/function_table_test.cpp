/*
 * Drives the dispatcher's table of function names, in which a name has an index from 1 up and a
 * record with its aliases, cached answers, method types and public handles. `cache` plants a
 * handle under a name and `is_cached` asks for it back, which shows how far an invalidation
 * reached. After `listen_for_rebinds`, `rebound` collects the notified handles and `on_rebind`
 * runs a test's own hook, which may throw, delete handles or change the table. The last tests
 * cover how paths are split into name, extension and slash.
 */
#include <array>
#include <sstream>

#include "dispatcher/FuncidxTuple.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

struct FunctionTableTest : test::ScriptedWorldTest {
    // The one `key` fills both halves of the cache key, so calls with 1 and 2 keep two entries
    // under the same name.
    Gfh_GANTRO_fn* cache(std::string_view name, int key = 0) {
        auto* function = unlisted_function("cached");
        dispatcher().cache_add(index(name), {key, key}, function);
        return function;
    }
    // Asks with the empty key, so it sees what `cache` stored under its default key 0 and misses
    // entries stored under other keys.
    bool is_cached(std::string_view name) { return dispatcher().cache_lookup(index(name), {}); }
};

TEST_F(FunctionTableTest, OperatorsHoldTheFirstIndicesAndShareThemWithTheirSymbols) {
    // Pairs of name and symbol, read by white space; the position of a pair is its expected index.
    // The third pair is "minus -", so "-" has index 3, and index 3 gives back the name "minus",
    // not the symbol.
    std::istringstream operators(R"(plus + uplus uplus minus - uminus uminus times .* rdivide ./
        ldivide .\ power .^ eq == ne ~= lt < gt > le <= ge >= and & or | not ~ mtimes * mrdivide /
        mldivide \ mpower ^ transpose .' ctranspose ' colon :)");
    int funcidx = 0;
    for (std::string name, symbol; operators >> name >> symbol;) {
        EXPECT_EQ(index(symbol), ++funcidx) << symbol;
        EXPECT_EQ(dispatcher().get_hfuncname(funcidx), intern(name));
    }
    // Without the count, a list that ended early would pass unnoticed.
    EXPECT_EQ(funcidx, 24);
}

TEST_F(FunctionTableTest, OnlyTheSetFormsGiveANewNameAnIndex) {
    // Read before anything is added: with 24 entries in the table the next index is 25. The
    // getter's 0 therefore never collides with a real index.
    int const next = static_cast<int>(dispatcher().funcidx_tuples.size()) + 1;
    EXPECT_EQ(dispatcher().get_sfuncname_to_funcidx(u"größe"), 0);
    EXPECT_EQ(dispatcher().set_sfuncname_to_funcidx(u"größe"), next);
    EXPECT_EQ(dispatcher().get_sfuncname_to_funcidx(u"größe"), next);
    EXPECT_EQ(index("größe"), next);
    EXPECT_EQ(dispatcher().get_unicodefuncname(next), u"größe");
}

TEST_F(FunctionTableTest, EmptyNameIsInvalid) {
    Gdispatcher& table = dispatcher();
    // Covers narrow, UTF-16 and already hashed names. Each call has its own lambda because the
    // first error would skip the rest; even the getter raises one here instead of answering 0.
    std::function<void()> const uses[] = {
        [&] { table.set_sfuncname_to_funcidx(u""); },
        [&] { table.get_sfuncname_to_funcidx(u""); },
        [&] { table.clear_FuncidxTuple(""); },
        [&] { table.set_FuncidxTuple_volatile(""); },
        [&] { table.is_builtin_function(u""); },
        [&] { table.getBuiltinByName(u""); },
        [&] { table.set_hfuncname_to_funcidx(kt_namehash_add(table.namehash_context, "")); },
    };
    for (auto const& use : uses)
        EXPECT_EQ(error_of(use).id, "GANTRO:dispatcher:invalidFunctionName");
}

TEST_F(FunctionTableTest, CaseVariantsKnowEachOther) {
    std::string const tail(2000, 'x');
    // The second family needs case folding beyond ASCII, in both of its letters; the third differs
    // only at the start of a name of 2002 characters.
    std::array<std::string, 3> const families[] = {
        {"foo", "Foo", "FOO"}, {"éσ", "Éσ", "ÉΣ"}, {"ab" + tail, "Ab" + tail, "AB" + tail}};
    for (auto const& [first, second, third] : families) {
        // The declarators run from left to right, so the indices are given in this order, and the
        // alias lists below are expected in it, without the name itself.
        int const a = index(first), b = index(second), c = index(third);
        EXPECT_THAT(dispatcher().get_aliases(index(first + "y")), IsEmpty());
        EXPECT_THAT(dispatcher().get_aliases(a), ElementsAre(b, c));
        EXPECT_THAT(dispatcher().get_aliases(b), ElementsAre(a, c));
        EXPECT_THAT(dispatcher().get_aliases(c), ElementsAre(a, b));
    }
}

TEST_F(FunctionTableTest, MethodTypesAreKeptOnceInOrderOfArrival) {
    // The second 7 is dropped and does not move the first, so the list stays 7, 3 and is not
    // sorted.
    for (int type : {7, 3, 7}) dispatcher().add_method_type(index("f"), type);
    EXPECT_THAT(dispatcher().get_method_type(index("f")), ElementsAre(7, 3));
}

TEST_F(FunctionTableTest, HigherPriorityTakesThePlaceOfTheFirstEquivalentHandle) {
    auto* module = new test::FakeModule(dispatcher());
    auto* method = module->add("f", {}, {.typeidx = 1});
    auto* low = module->add("f");
    auto* also_low = module->add("f");
    auto* high = module->add("f", {}, {.priority = 1});
    // A reference to the live record, so the check after the deletion sees the change. `method`
    // has another type and keeps its place; `high` takes the slot of `low`, which moves to the end
    // behind `also_low`.
    auto const& publics = RecordOf(dispatcher(), index("f")).publics;
    EXPECT_THAT(publics, ElementsAre(method, high, also_low, low));

    delete high;
    EXPECT_THAT(publics, ElementsAre(method, also_low, low));
}

TEST_F(FunctionTableTest, ClearingANameReachesItsAliasesAndNotifiesOnlyWhenAsked) {
    auto* lower = cache("foo");
    auto* upper = cache("FOO");
    cache("other");
    // Listening starts once the caches are filled, so `rebound` holds only what the clearing
    // reports.
    listen_for_rebinds();

    dispatcher().clear_FuncidxTuple(index("foo"), Gdispatcher::Notify);
    EXPECT_THAT(rebound, ElementsAre(lower, upper));
    EXPECT_FALSE(is_cached("foo") || is_cached("FOO"));
    EXPECT_TRUE(is_cached("other"));

    // The test has not used this spelling before, yet its alias "other" is cleared. No notice was
    // asked for, so the count stays at the two from before.
    dispatcher().clear_FuncidxTuple("OTHER");
    EXPECT_FALSE(is_cached("other"));
    EXPECT_EQ(rebound.size(), 2u);
}

TEST_F(FunctionTableTest, MarkingVolatileReachesAliasesAndNotifiesOnlyInPerFunctionMode) {
    auto* function = cache("FOO");
    listen_for_rebinds();
    dispatcher().set_FuncidxTuple_volatile("foo");
    EXPECT_TRUE(dispatcher().is_volatile(index("FOO")));
    EXPECT_THAT(rebound, ElementsAre(function));

    dispatcher().use_refresh_notification = true;
    dispatcher().set_volatile(index("FOO"));
    EXPECT_THAT(rebound, ElementsAre(function));

    // Invalidating works on one name alone: it lifts the mark from "FOO" and leaves it on the
    // alias "foo".
    dispatcher().cache_invalidate(index("FOO"), Gdispatcher::Silent);
    EXPECT_FALSE(dispatcher().is_volatile(index("FOO")));
    EXPECT_TRUE(dispatcher().is_volatile(index("foo")));
}

TEST_F(FunctionTableTest, RebindHookMayInternNamesAndClearCaches) {
    auto* a = cache("foo", 1);
    auto* b = cache("foo", 2);
    auto* c = cache("Foo");
    listen_for_rebinds();
    // The hook adds spellings to the alias list of "foo" and 3000 names to the table while the
    // clearing is under way, so no reference into either may be relied on after a notice. It also
    // empties the cache of "foo", yet both `a` and `b` must still be reported.
    on_rebind = [&](Gfh_GANTRO_fn*) {
        for (auto name : {"fOo", "foO", "FOo", "fOO", "FOO"}) index(name);
        for (int i = 0; i < 3000; ++i) index("name" + std::to_string(i));
        dispatcher().cache_invalidate(index("foo"), Gdispatcher::Silent);
    };
    dispatcher().clear_FuncidxTuples(Gdispatcher::Notify);
    EXPECT_THAT(rebound, UnorderedElementsAre(a, b, c));
}

TEST_F(FunctionTableTest, HandleThatARebindHookDeletedIsNotReported) {
    auto* module = new test::FakeModule(dispatcher());
    for (int key : {1, 2}) module->add("f", {}, {.typeidx = key, .is_public = false});
    for (auto* method : module->get_FunctionHandles()) {
        dispatcher().cache_add(index("f"), {method->get_typeidx(), 0}, method);
    }
    listen_for_rebinds();
    // The first notice deletes both handles along with their module. A second notice would pass a
    // dangling pointer and delete the module again.
    on_rebind = [&](Gfh_GANTRO_fn*) { delete module; };
    dispatcher().cache_invalidate(index("f"), Gdispatcher::Notify);
    EXPECT_EQ(rebound.size(), 1u);
}

TEST_F(FunctionTableTest, FailingRebindHookLeavesNothingStale) {
    Gdispatcher& table = dispatcher();
    int const foo = index("foo");
    // `names` lists the names that `invalidate` must reach: one for a plain invalidation, the
    // aliases too for a clear by index.
    struct Case {
        std::function<void()> invalidate;
        std::vector<char const*> names;
    };
    // The case that marks names volatile has to stay last: marks left by it could satisfy the
    // check of a later case whose cache was still full.
    Case const cases[] = {
        {[&] { table.cache_invalidate(foo, Gdispatcher::Notify); }, {"foo"}},
        {[&] { table.clear_FuncidxTuple(foo, Gdispatcher::Notify); }, {"foo", "FOO"}},
        {[&] { table.clear_FuncidxTuples(Gdispatcher::Notify); }, {"foo", "FOO", "bar"}},
        {[&] { table.set_FuncidxTuple_volatile(foo); }, {"foo", "FOO"}},
    };
    listen_for_rebinds();
    for (auto const& [invalidate, names] : cases) {
        for (char const* name : names) cache(name);
        // Set only after the caches are filled and removed before they are checked, so it strikes
        // during the invalidation alone, at the first notice.
        on_rebind = [](Gfh_GANTRO_fn*) { throw std::runtime_error("hook"); };
        EXPECT_THROW(invalidate(), std::runtime_error);
        on_rebind = nullptr;
        for (char const* name : names) {
            EXPECT_TRUE(!is_cached(name) || table.is_volatile(index(name))) << name;
        }
    }
}

TEST_F(FunctionTableTest, FailingRebindHookDoesNotKeepAHandleFromComingOrGoing) {
    auto* const function = (new test::FakeModule(dispatcher()))->add("disp", {}, {.priority = 1});
    listen_for_rebinds();
    on_rebind = [](Gfh_GANTRO_fn*) { throw std::runtime_error("hook"); };

    // The error reaches the caller, but the change has been made: the lookup falls back to the
    // builtin, and finds the function again after the next call.
    EXPECT_THROW(function->set_public(false), std::runtime_error);
    EXPECT_EQ(file_of(lookup("disp")), "builtin");
    EXPECT_THROW(function->set_public(true), std::runtime_error);
    EXPECT_EQ(lookup("disp"), function);
    // An exception must not leave a destructor, so the hook's failure shows up as the one warning
    // counted below.
    delete function;
    EXPECT_EQ(file_of(lookup("disp")), "builtin");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(FunctionTableTest, PartialPathsAreSplitAtTheirLastSlashAndDot) {
    struct Case {
        std::u16string name;
        char const* extension;
        char const* from_slash;
    };
    // In "a.b/c/f.x.g" the last slash gives "/f.x.g" and the last dot after it ".g"; in "a.b/f"
    // the dot lies before the slash and does not count. A null pointer prints as "(null)", while
    // "untouched" means that the call wrote nothing.
    Case const cases[] = {
        {u"f", "(null)", "(null)"},
        {u"f.g", ".g", "(null)"},
        {u"a.b/c/f.x.g", ".g", "/f.x.g"},
        {u"a.b/f", "(null)", "/f"},
        {u"f..g", "(null)", "(null)"},
        {u"% >*/", "untouched", "untouched"},
        {std::u16string(4352, u'f'), "(null)", "(null)"},
        {std::u16string(4095, u'a') + u"/f", "(null)", "/f"},
    };
    for (auto const& [name, extension, from_slash] : cases) {
        char16_t const *dot = u"untouched", *slash = u"untouched";
        EXPECT_TRUE(dispatcher().is_PartialPath(name.c_str(), &dot, &slash)) << test::narrow(name);
        EXPECT_EQ(test::narrow(dot), extension);
        EXPECT_EQ(test::narrow(slash), from_slash);
    }

    // The last two are one character past the longest accepted names. The final one has 4098
    // characters, under the 4352 allowed in all, so it is the part before the slash that is too
    // long.
    std::u16string const refused[] = {u"",
                                      u" f",
                                      u"f ",
                                      u"a/",
                                      u"f>g",
                                      u"f*",
                                      u"a/ f",
                                      u".g",
                                      u"a/.g",
                                      std::u16string(4353, u'f'),
                                      std::u16string(4096, u'a') + u"/f"};
    for (auto const& name : refused)
        EXPECT_FALSE(dispatcher().is_PartialPath(name.c_str())) << test::narrow(name);
}

TEST_F(FunctionTableTest, OnlyAFileWithAnUndottedNameHasAnExtension) {
    int funcidx = 0;
    // The extension is a pointer into the interned path, not a copy: the dot of "/a/f.g" is at
    // offset 4. The index is that of the bare name "f".
    EXPECT_EQ(dispatcher().get_funcidx_and_extension(u"/a/f.g", funcidx), intern(u"/a/f.g") + 4);
    EXPECT_EQ(funcidx, index("f"));
    for (char16_t const* name : {u"", u"/a/f", u"/a/p.f.g", u"/a/.g"}) {
        EXPECT_EQ(dispatcher().get_extension(name), nullptr) << test::narrow(name);
    }
}

}  // namespace
