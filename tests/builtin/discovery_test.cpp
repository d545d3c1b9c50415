#include <filesystem>

#include "tests/builtin/library_world.hpp"

namespace test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

std::vector<std::string> Libraries(Gdispatcher const& dispatcher) {
    std::vector<std::string> names;
    for (Glm_GANTRO_fn const* module : dispatcher.load_modules) {
        if (module->get_FunctionType() != FunctionType_Builtin) continue;
        names.push_back(fs::path(narrow(module->get_hFullPath())).stem());
    }
    return names;
}

struct DiscoveryTest : LibraryTest {
    ~DiscoveryTest() override { fs::current_path(first_folder); }

    fs::path const first_folder = fs::current_path();
    host::ClassSystem classes;
};

TEST_F(DiscoveryTest, BundlesAreReadInTheOrderOfTheirNamesAndTheLastKeepsAClass) {
    add_library("b", {.functions = {Function("in_b")}, .classes = {"C"}});
    add_library("a-b", {.classes = {"C"}});
    add_library("a", {});

    EXPECT_THAT(Libraries(dispatcher()), ElementsAre("a", "a-b", "b"));
    gdLoadModuleForPackageOrClass("C");
    EXPECT_TRUE(module_of("in_b").is_loaded());
}

TEST_F(DiscoveryTest, ExcludedBundlesAndTheMockAreSkipped) {
    for (char const* name : {"a", "b", "c", "mockDispatcherModule"}) add_library(name, {});
    options.excluded_bundles = {u"A.xml", u"b.xml", u"c"};
    enable_log(kBuiltinLog, 0x8);

    EXPECT_THAT(Libraries(dispatcher()), ElementsAre("a", "c"));
    EXPECT_THAT(log, ElementsAre("skipping excluded bundle " + location("b"),
                                 "skipping excluded bundle " + location("mockDispatcherModule")));
}

TEST_F(DiscoveryTest, FailureOutsideAModuleIsLoggedAndEndsDiscovery) {
    add_library("a", {});
    add_library("c", {});
    enable_log(kBuiltinLog, 0x200);
    auto const libraries_with = [&](std::string const& manifest_of_b) {
        stop();
        log.clear();
        add_library_text("b", manifest_of_b);
        return Libraries(dispatcher());
    };
    auto const without = [](char const* key) { return Replaced(Manifest().text("b"), key, "x"); };

    EXPECT_THAT(libraries_with(without("bvbuiltin_module")), ElementsAre("a"));
    EXPECT_THAT(log, ElementsAre(HasSubstr("Required property bvbuiltin_module not found")));

    EXPECT_THAT(libraries_with(without("bvbuiltin_regxml")), ElementsAre("a", "b", "c"));
    options.excluded_bundles = {u"anything"};
    EXPECT_THAT(libraries_with(without("bvbuiltin_regxml")), ElementsAre("a"));
    EXPECT_THAT(log, ElementsAre(HasSubstr("Required property bvbuiltin_regxml not found")));

    EXPECT_THAT(libraries_with("not JSON"), IsEmpty());
    EXPECT_THAT(log, ElementsAre(StartsWith("Unable to install builtins from " +
                                            root.path("bin/tarvix64/builtins") + "\n")));
}

TEST_F(DiscoveryTest, OnlyAFolderThatEndsInBinGetsThePlatformFolderAppended) {
    host::Services const services;
    enable_log(kBuiltinLog, 0x200);
    auto const configure = [&](std::u16string const& folder) {
        _namehash_context names;
        Gdispatcher(classes, services.events, nullptr, nullptr, &names, nullptr, nullptr)
            .ConfigureGCOSAndBuiltin(nullptr, folder.c_str());
    };
    std::pair<char const*, char const*> const folders[] = {
        {"/bin", "/bin/tarvix64/builtins"},
        {"/bin/tarvix64", "/bin/tarvix64/builtins"},
        {"/bin/tarvix64/b", "/bin/tarvix64/b/builtins"},
        {"/sbin/", "/sbin/builtins"},
    };
    for (auto const& [given, searched] : folders) {
        log.clear();
        configure(upath() + wide(given));
        EXPECT_THAT(log, ElementsAre(StartsWith("Unable to install builtins from " + path() +
                                                searched + "\n")));
    }
    EXPECT_THROW(configure(u""), std::out_of_range);
}

TEST_F(DiscoveryTest, ProbeLoadsTheMockAndKeepsOnlyTheDispatchersOwnExtensions) {
    add_library("g_dispatcher_kind", {.extensions = {R"({"extension": "own"})"}});
    add_library("other", {.functions = {Function("f")},
                          .extensions = {R"({"extension": "a"})", R"({"extension": "b"})"}});
    fs::current_path(MOCK_ROOT);
    EXPECT_THAT(Libraries(Gdispatcher(classes, nullptr, false)),
                ElementsAre("g_dispatcher_kind", "other"));

    Gdispatcher probed(classes, nullptr, true);
    EXPECT_THAT(Libraries(probed), ElementsAre("g_dispatcher_kind", "other", "mock_dispatcher"));
    EXPECT_THAT(*probed.GetExtensionStrings(), ElementsAre(u".own", u".mock"));
    EXPECT_TRUE(probed.is_builtin_function(u"f"));

    // The mock was found by a relative path, and its library is opened only now.
    fs::current_path(path());
    matrix::unique_gxarray_ptr answer;
    probed.getBuiltinByName(u"answer")->dispatch(1, &answer, 0, nullptr);
    EXPECT_EQ(gxGetScalar(answer.get()), 42);
    EXPECT_NE(probed.create_fh_GANTRO_fn(upath("file.mock").c_str()), nullptr);
}

TEST_F(DiscoveryTest, ProbeWithoutAMockCountsTheNamesAndHidesNoError) {
    add_library("lib", {.extensions = {R"({"extension": "a"})"}});
    start();

    fs::current_path(root.path());
    EXPECT_EQ(dispatcher().qa_parse_gprobe_xml(), std::ssize(dispatcher().funcidx_tuples));
    EXPECT_THAT(Libraries(dispatcher()), ElementsAre("lib"));
    EXPECT_THAT(*dispatcher().GetExtensionStrings(), IsEmpty());

    add_library_text("nameless", "{}");
    EXPECT_THROW(dispatcher().qa_parse_gprobe_xml(), std::logic_error);
}

}  // namespace
}  // namespace test
