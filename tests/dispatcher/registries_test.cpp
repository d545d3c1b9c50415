#include <boost/signals2.hpp>

#include "dispatcher/BuiltinFolderTable.hpp"
#include "dispatcher/FuncidxTuple.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

struct RegistriesTest : test::ScriptedWorldTest {
    Gfh_GANTRO_fn* disp() { return dispatcher().getBuiltinByName(u"disp"); }
};

TEST_F(RegistriesTest, BuiltinsAreCountedAndTheLastGivesTheLocation) {
    auto* first = unlisted_function("f");
    auto* second = unlisted_function("f");
    int const f = index("f");
    dispatcher().add_Builtin(first, intern(u"local"));
    EXPECT_TRUE(dispatcher().isBuiltinOnPath(f));
    dispatcher().add_Builtin(second, intern(u"elsewhere"));
    EXPECT_EQ(dispatcher().get_hbi(f), intern(u"elsewhere"));
    EXPECT_FALSE(dispatcher().isBuiltinOnPath(f));

    dispatcher().erase_Builtin(f);
    EXPECT_TRUE(dispatcher().is_builtin_function(u"f"));
    dispatcher().erase_Builtin(f);
    EXPECT_FALSE(dispatcher().is_builtin_function(u"f"));
    EXPECT_FALSE(dispatcher().is_builtin_function(u"never_seen"));
}

TEST_F(RegistriesTest, DestroyedBuiltinLeavesItsFolder) {
    Gfh_GANTRO_fn* const builtin = disp();
    auto const& folder = dispatcher().builtin_folders->handles.at(intern(u"lang"));
    ASSERT_THAT(folder, Contains(builtin));
    delete builtin;
    EXPECT_THAT(folder, Not(Contains(builtin)));

    set_path("");
    EXPECT_EQ(file_of(lookup("disp")), "error");
}

TEST_F(RegistriesTest, BuiltinLookupPassesOverEveryOtherFunction) {
    auto* module = new test::FakeModule(dispatcher());
    module->add("disp", {}, {.priority = 1});
    module->add("f");
    EXPECT_EQ(file_of(dispatcher().lookup_builtin(index("disp"), 0, nullptr)), "builtin");
    EXPECT_EQ(dispatcher().getBuiltinByName(u"f"), nullptr);

    Gfunction_handle* const missing = dispatcher().lookup_builtin(index("f"), 0, nullptr);
    EXPECT_EQ(error_of([&] { call(missing, 0); }).id, "GANTRO:UndefinedFunction");
}

TEST_F(RegistriesTest, BuiltinLookupTakesTheClassSystemsMethodOrItsError) {
    auto* method = unlisted_function("disp");
    classes->on_find_method = [&](ErrorRaiser&) { return method; };
    EXPECT_EQ(dispatcher().lookup_builtin(index("disp"), 0, nullptr), method);

    classes->on_find_method = [](ErrorRaiser& raiser) {
        raiser = [](std::u16string const&) { host::fail("test:refused", ""); };
        return nullptr;
    };
    EXPECT_EQ(dispatcher().lookup_builtin(index("disp"), 0, nullptr), disp());
    EXPECT_EQ(error_of([&] { call(dispatcher().lookup_builtin(index("f"), 0, nullptr), 0); }).id,
              "test:refused");
}

TEST_F(RegistriesTest, HostHearsOfAShadowedBuiltinAndOfAWithdrawnFunction) {
    auto* shadow = unlisted_function("disp");
    int events = 0;
    boost::signals2::scoped_connection const of_builtin =
        disp()->add_rebind_event_subscriber([&] { ++events; });
    boost::signals2::scoped_connection const of_shadow =
        shadow->add_rebind_event_subscriber([&] { ++events; });
    listen_for_rebinds();

    for (bool batched : {false, true}) {
        dispatcher().use_refresh_notification = batched;
        shadow->set_public(true);
        shadow->set_public(false);
        EXPECT_THAT(rebound, ElementsAre(disp(), shadow));
        EXPECT_EQ(events, 2);
    }
}

TEST_F(RegistriesTest, FailingRebindHookLeavesAFunctionListedExactlyWhileItIsPublic) {
    auto* module = new test::FakeModule(dispatcher());
    auto* shadow = module->add("disp", {}, {.is_public = false, .priority = 1});
    auto const& publics = RecordOf(dispatcher(), index("disp")).publics;
    listen_for_rebinds();
    on_rebind = [](Gfh_GANTRO_fn*) { throw std::runtime_error("hook"); };

    EXPECT_THROW(shadow->set_public(true), std::runtime_error);
    EXPECT_THAT(publics, Contains(shadow));
    EXPECT_THROW(shadow->set_public(false), std::runtime_error);
    EXPECT_THROW(module->add("disp"), std::runtime_error);
    EXPECT_THAT(publics, ElementsAre(disp()));
}

TEST_F(RegistriesTest, ToolboxLocationIsWhatFollowsTheFirstRootThatHoldsTheFolder) {
    dispatcher().toolbox_roots = {intern(u"/r/tools"), intern(u"/r/tools/a"), intern(u"/s/")};
    std::u16string const deep(5000, u'x');
    std::pair<std::u16string, char16_t const*> const cases[] = {
        {u"/R/Tools/a/B", intern(u"a/B")},
        {u"/s/c", intern(u"c")},
        {u"/s/" + deep, intern(deep)},
        {u"/r/tools", nullptr},
        {u"/r/tools/", nullptr},
        {u"/r/toolset/a", nullptr},
        {u"/s/", nullptr},
        {u"/r", nullptr},
    };
    for (auto const& [folder, location] : cases) {
        EXPECT_EQ(dispatcher().get_htoolbox_location(intern(folder)), location)
            << test::narrow(folder);
    }
}

TEST_F(RegistriesTest, BuiltinIsAheadOfAFileUnlessThatFolderComesFirst) {
    write("a/f.g");
    root.write("toolbox/lang/beside.g");
    auto const is_ahead = [&](std::string const& folders, Gfh_GANTRO_fn* file) {
        set_path(folders);
        return dispatcher().isBuiltinAheadOnPath(file, disp());
    };
    Gfh_GANTRO_fn* const f = function("a/f.g");
    EXPECT_TRUE(is_ahead(lang + ":a", f));
    EXPECT_FALSE(is_ahead("a:" + lang, f));
    EXPECT_FALSE(is_ahead("a", f));
    EXPECT_TRUE(is_ahead(lang, f));
    EXPECT_TRUE(is_ahead(
        lang, dispatcher().create_fh_GANTRO_fn(root.upath("toolbox/lang/beside.g").c_str())));
}

}  // namespace
