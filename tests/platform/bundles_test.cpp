/*
 * Copies a sample library and its JSON manifest into a temporary folder, installs every such pair
 * as a bundle and checks what the bundles offer. A test lays out files, calls install() and asks a
 * returned bundle for its service through ServiceOf(), which is the step that opens the library.
 * IsOpen() looks at the loader's own state, so the tests can tell installing from opening.
 * Failures come in two forms: a bad manifest or folder throws from the installer, while a library
 * that yields no service gives null and leaves its reason in ktLastLibraryError().
 */
#include <dlfcn.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <stdexcept>
#include <thread>

#include "platform/bundles/installer.hpp"
#include "platform/filesystem/pathname.hpp"
#include "tests/platform/sample_bundle.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace cppmicroservices;
using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;
using tq::filesystem::InvalidArgument;

struct BundlesTest : testing::Test {
    /// A copy, so that no other test can have opened it.
    void add(std::string const& name, std::string const& manifest = "{}") {
        fs::copy_file(SAMPLE_BUNDLE, folder.path(name + ".so"));
        folder.write(name + ".json", manifest);
    }
    std::vector<Bundle> install() {
        return velmar::cppmicroservices::installAndStart(folder.upath());
    }

    // Expects one registered service even when the library cannot be opened, so the reference has
    // to exist before the library is loaded. Each call makes a new request and therefore gets a
    // new service object.
    static std::shared_ptr<InterfaceMap const> ServiceOf(Bundle const& bundle) {
        auto const references = bundle.GetRegisteredServices();
        EXPECT_EQ(references.size(), 1u);
        return bundle.GetBundleContext().GetService(references.at(0));
    }

    test::TempFolder folder;
};

bool IsOpen(std::string const& library) {
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so the question itself
    // loads nothing. A handle that is returned counts as one more reference, and without the
    // dlclose below the library would stay open for good.
    void* const handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST_F(BundlesTest, ABundleIsALibraryWithAManifestBesideIt) {
    add("b");
    add("a.1");
    // Three things must be passed over: a library without a manifest, a manifest without a
    // library, and a pair in a subfolder. The text of notes.json would be a parse error, so
    // success also shows that the file is never parsed.
    folder.write("helper.so");
    folder.write("notes.json", "not JSON");
    folder.write("below/c.so");
    folder.write("below/c.json", "{}");

    auto const bundles = install();
    ASSERT_EQ(bundles.size(), 2u);
    // The result is sorted by name, not by creation, as "b" was added first. Only the last
    // extension is cut off, which leaves "a.1" whole.
    EXPECT_EQ(bundles[0].GetSymbolicName(), "a.1");
    EXPECT_EQ(bundles[1].GetLocation(), folder.path("b.so"));
    EXPECT_LT(bundles[0].GetBundleId(), bundles[1].GetBundleId());
}

TEST_F(BundlesTest, ManifestValuesKeepTheirKindsAndHaveATextForm) {
    // The number under "unsigned" is 2^63, one more than a signed 64-bit integer can hold, and
    // "huge" exceeds the unsigned range too. Both must come back with all their digits and no
    // exponent.
    add("a", R"({"text": "é", "flag": true, "nothing": null, "int": -3, "real": 2.5, "huge": 1e20,
                 "unsigned": 9223372036854775808, "list": [1, {"k": false}]})");
    AnyMap const headers = install().at(0).GetHeaders();

    std::pair<char const*, char const*> const texts[] = {{"text", "é"},
                                                         {"flag", "true"},
                                                         {"nothing", ""},
                                                         {"int", "-3"},
                                                         {"real", "2.5"},
                                                         {"huge", "100000000000000000000"},
                                                         {"unsigned", "9223372036854775808"},
                                                         {"list", "[1,{k:false}]"}};
    for (auto const& [key, text] : texts) EXPECT_EQ(headers.at(key).ToStringNoExcept(), text);

    // Null becomes an empty Any whose key is still present, so at() finds it.
    EXPECT_TRUE(headers.at("nothing").Empty());
    auto const& list = ref_any_cast<std::vector<Any>>(headers.at("list"));
    EXPECT_FALSE(ref_any_cast<bool>(ref_any_cast<AnyMap>(list.at(1)).at("k")));
    EXPECT_THAT([&] { ref_any_cast<bool>(headers.at("text")); },
                ThrowsMessage<BadAnyCastException>("expected a boolean but found a text"));
}

TEST_F(BundlesTest, InstallerErrorsNameTheFileOrFolder) {
    add("a");
    // 100,000 nested arrays, enough to exhaust the stack of a reader that recurses without a
    // limit. The installer has to answer with an error instead of crashing.
    std::string const deep =
        R"({"k":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    std::pair<std::string, char const*> const manifests[] = {{"", "parse error"},
                                                             {"{} trailing", "parse error"},
                                                             {"{\"k\": \"\xFF\"}", "UTF-8"},
                                                             {R"({"k": 1e999})", "overflow"},
                                                             {"[]", "not a JSON object"},
                                                             {deep, "nested too deeply"}};
    // Each round overwrites a.json beside the same a.so, so only the manifest differs. An empty
    // file counts as a parse error, not as an empty object.
    for (auto const& [manifest, reason] : manifests) {
        folder.write("a.json", manifest);
        EXPECT_THAT([&] { install(); }, ThrowsMessage<InvalidArgument>(AllOf(
                                            HasSubstr(folder.path("a.json")), HasSubstr(reason))));
    }
    EXPECT_THAT([&] { velmar::cppmicroservices::install(folder.upath("absent")); },
                ThrowsMessage<InvalidArgument>(HasSubstr(folder.path("absent"))));
}

TEST_F(BundlesTest, LibraryOpensForItsFirstServiceAndOutlivesItsBundle) {
    add("a");
    auto bundles = install();
    // Installing and starting must leave the library closed. The check is meaningful because the
    // copy lies in this test's own folder, so nothing else can have loaded that path.
    EXPECT_FALSE(IsOpen(folder.path("a.so")));

    auto const counter = ExtractInterface<test::ICounter>(ServiceOf(bundles.at(0)));
    // An interface that the service does not implement gives null, not an exception.
    EXPECT_FALSE(ExtractInterface<std::exception>(ServiceOf(bundles.at(0))));
    // From here on only counter can keep the library loaded. If it did not, the call to next()
    // would run code that is no longer mapped.
    bundles.clear();
    EXPECT_TRUE(IsOpen(folder.path("a.so")));
    EXPECT_EQ(counter->next(), 1);
}

TEST_F(BundlesTest, EveryRequestOnAnyThreadGetsAServiceOfItsOwn) {
    add("a");
    Bundle const shared = install().at(0);
    // Declared after shared, so the threads are joined before the bundle they refer to is
    // destroyed.
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Each thread asks one bundle that all threads share and one that it installs itself.
            // A counter answers 1 only on its first call, so a service handed out twice would show
            // up as a 2.
            for (Bundle const& bundle : {shared, install().at(0)}) {
                EXPECT_EQ(ExtractInterface<test::ICounter>(ServiceOf(bundle))->next(), 1);
            }
        });
    }
}

TEST_F(BundlesTest, ServiceThatCannotBeMadeIsNullAndLeavesItsReason) {
    // The prefixes a, b and c fix the order of the installed bundles and so the indexes used
    // below. The first file is no library at all, the second is a real library without the entry
    // function, and the third works.
    folder.write("a_garbage.so", "no library");
    fs::create_symlink(PLAIN_LIBRARY, folder.path("b_plain.so"));
    folder.write("a_garbage.json", "{}");
    folder.write("b_plain.json", "{}");
    add("c_sound");
    auto const bundles = install();

    EXPECT_FALSE(ServiceOf(bundles.at(0)));
    EXPECT_THAT(ktLastLibraryError(), HasSubstr("a_garbage.so"));
    EXPECT_FALSE(ServiceOf(bundles.at(1)));
    EXPECT_THAT(ktLastLibraryError(), HasSubstr("bvg_register_services"));
    EXPECT_TRUE(ServiceOf(bundles.at(2)));
    // A success clears the reason left by the failure before it. For the same reason each message
    // above is read before the next request.
    EXPECT_EQ(ktLastLibraryError(), "");

    // A reference can also be made from a plain function. What the function throws does not reach
    // the caller: the service is null and the text of the exception becomes the reason.
    ServiceReference const failing{
        []() -> std::shared_ptr<InterfaceMap const> { throw std::runtime_error("no licence"); }};
    EXPECT_FALSE(BundleContext().GetService(failing));
    EXPECT_EQ(ktLastLibraryError(), "no licence");
}

}  // namespace
