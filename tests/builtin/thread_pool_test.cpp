// The lists are read once in a process, so every case here has a process of its own.
#include <stdexcept>

#include "g_dispatcher2/error_annotation.hpp"
#include "platform/settings/switches.hpp"
#include "tests/builtin/library_world.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

constexpr char kBuiltinsFile[] = "test/tools/gantro/gtasks/GTBuiltins.xml";
constexpr char kLibrariesFile[] = "toolbox/local/GTLibraries.xml";
constexpr char kSuitable[] = R"("multiGVMSuitable": true)";
constexpr char kDisallowedBuiltin[] = "corvane:threadpool:DisallowedBuiltin";
constexpr char kRefusedLibrary[] = "corvane:threadpool:NonConcurrentLibrary";

std::string List(std::string const& tag, std::vector<std::string> const& names) {
    std::string entries = "<!--lib-->";
    for (std::string const& name : names) entries += "<entry>" + name + "</entry>";
    return "<" + tag + ">" + entries + "</" + tag + ">";
}

std::string ListFile(std::string const& lists) { return "<TasksProto>" + lists + "</TasksProto>"; }

std::string Libraries(std::vector<std::string> const& names) {
    return List("libraryWhitelist", names);
}

struct Pool : LibraryWorld {
    Pool() {
        qkSetTasksMode(true);
        root.write(kLibrariesFile, ListFile(Libraries({"lib"})));
    }

    void write_builtin_lists(std::vector<std::string> const& allowed,
                             std::vector<std::string> const& denied) {
        root.write(kBuiltinsFile, ListFile(List("whitelist", allowed) + List("blacklist", denied) +
                                           Libraries({})));
    }
    std::string refusal_of(std::string const& name) {
        return error_of([&] { call(builtin(name), 0); }).id;
    }
    std::string refusal_of_library(std::string const& function) {
        return error_of([&] { module_of(function).load(); }).id;
    }
};

void ExpectRecord(World::UsageRecord const& record, std::string const& name, char const* type) {
    EXPECT_EQ(record.request.event_key, "GN_THREADEDTASKS_UNSUPPORTED");
    EXPECT_EQ(record.request.product, "GN");
    EXPECT_EQ(record.request.app_component, "GN_THREADEDTASKS");
    EXPECT_THAT(record.values,
                ElementsAre(Pair("caller", ""), Pair("name", name), Pair("type", type)));
}

TEST(ThreadPoolTest, DenyListWinsOverAllowListWhichWinsOverTheManifest) {
    InOwnProcess([] {
        Pool pool;
        pool.write_builtin_lists({"allowed", "both", " padded", "Cased"}, {"denied", "both"});
        pool.add_library("lib",
                         {.functions = {Function("suitable", kSuitable), Function("allowed"),
                                        Function("unsuitable"), Function("denied", kSuitable),
                                        Function("both"), Function("padded"), Function("cased")}});

        EXPECT_EQ(pool.refusal_of("suitable"), "");
        EXPECT_EQ(pool.refusal_of("allowed"), "");
        pool.take_events();
        for (char const* name : {"unsuitable", "denied", "both", "padded", "cased"}) {
            pool.usage.clear();
            EXPECT_EQ(pool.refusal_of(name), kDisallowedBuiltin) << name;
            ASSERT_EQ(pool.usage.size(), 1u);
            ExpectRecord(pool.usage[0], name, "function");
        }
        EXPECT_THAT(pool.take_events(), IsEmpty());
        EXPECT_THAT([&] { pool.call(pool.builtin("denied"), 0); },
                    testing::Throws<velmar::core::except::IUserException>(
                        testing::Truly([](auto const& error) {
                            return Brennvik::Dispatcher::GetBuiltinName(error).value_or("") ==
                                   "denied";
                        })));
    });
}

TEST(ThreadPoolTest, DenyListReachesHandlesThatAFailedLoadLeftOver) {
    InOwnProcess([] {
        Pool pool;
        pool.write_builtin_lists({}, {"denied"});
        pool.add_library("lib",
                         {.functions = {Function("a", kSuitable), Function("denied", kSuitable)}});

        pool.on("make a", [] { throw std::runtime_error("not now"); });
        EXPECT_EQ(pool.refusal_of("denied"), host::error_id::kUnexpected);
        pool.on("make a", nullptr);
        EXPECT_EQ(pool.refusal_of("denied"), kDisallowedBuiltin);
    });
}

TEST(ThreadPoolTest, RefusedLibraryIsRecordedAtEveryAttemptAndNeverOpened) {
    InOwnProcess([] {
        Pool pool;
        pool.root.write(kLibrariesFile, ListFile(Libraries({"", "Other"})));
        pool.add_library("other", {.functions = {Function("f", kSuitable)}});
        pool.add_library_text("unnamed",
                              Manifest{.functions = {Function("g", kSuitable)}}.text(""));

        EXPECT_EQ(pool.refusal_of_library("f"), kRefusedLibrary);
        EXPECT_EQ(pool.refusal_of("f"), kDisallowedBuiltin);
        EXPECT_EQ(pool.refusal_of_library("g"), kRefusedLibrary);
        EXPECT_THAT(pool.take_events(), IsEmpty());
        ASSERT_EQ(pool.usage.size(), 3u);
        ExpectRecord(pool.usage[1], "other", "library");
    });
}

TEST(ThreadPoolTest, HighLogLevelsTurnALibraryRefusalIntoARecord) {
    InOwnProcess([] {
        constexpr char kLogger[] = "gtasks::constraints::NonConcurrentLibrary";
        Pool pool;
        pool.add_library("other", {.functions = {Function("f", kSuitable)}});

        pool.enable_log(kLogger, 0x7FFF);
        EXPECT_EQ(pool.refusal_of_library("f"), kRefusedLibrary);
        pool.enable_log(kLogger, 0x8000);
        EXPECT_EQ(pool.refusal_of("f"), "");
        EXPECT_THAT(pool.log, IsEmpty());

        pool.module_of("f").unload();
        pool.enable_log(kLogger, 0x10100);
        EXPECT_EQ(pool.refusal_of("f"), "");
        EXPECT_THAT(pool.log, ElementsAre("Library not on whitelist: other",
                                          "RUVO Logging Status: delivered"));
        EXPECT_EQ(pool.usage.size(), 3u);
    });
}

TEST(ThreadPoolTest, BothFilesAdmitLibrariesAndABrokenOneAdmitsNone) {
    std::string const builtin_lists = List("whitelist", {}) + List("blacklist", {});
    std::string const builtins = ListFile(builtin_lists + Libraries({"b"}));
    std::string const libraries = ListFile(Libraries({"a"}));
    struct Case {
        std::string builtins_file, libraries_file;  // empty: there is none
        std::string admitted;
    };
    Case const cases[] = {
        {builtins, libraries, "ab"},
        {"", libraries, "a"},
        {builtins, "", ""},
        {builtins, "<TasksProto>", ""},
        {ListFile(List("whitelist", {}) + Libraries({"b"})), libraries, ""},
    };
    for (Case const& files : cases) {
        InOwnProcess([&] {
            Pool pool;
            pool.root.remove(kLibrariesFile);
            if (!files.builtins_file.empty()) pool.root.write(kBuiltinsFile, files.builtins_file);
            if (!files.libraries_file.empty())
                pool.root.write(kLibrariesFile, files.libraries_file);
            for (char const* name : {"a", "b"})
                pool.add_library(name, {.functions = {Function(name)}});

            std::string admitted;
            for (char const* name : {"a", "b"}) {
                if (pool.refusal_of_library(name) != kRefusedLibrary) admitted += name;
            }
            EXPECT_EQ(admitted, files.admitted) << files.builtins_file << files.libraries_file;
        });
    }
}

TEST(ThreadPoolTest, ListsAreReadOnceAndOnlyInThreadPoolMode) {
    InOwnProcess([] {
        Pool pool;
        for (char const* name : {"a", "b", "c"})
            pool.add_library(name, {.functions = {Function(name)}});

        qkSetTasksMode(false);
        EXPECT_EQ(pool.refusal_of("a"), "");
        qkSetTasksMode(true);
        pool.root.write(kLibrariesFile, ListFile(Libraries({"b"})));
        EXPECT_EQ(pool.refusal_of_library("b"), "");
        pool.root.write(kLibrariesFile, ListFile(Libraries({"c"})));
        EXPECT_EQ(pool.refusal_of_library("c"), kRefusedLibrary);
    });
}

}  // namespace
}  // namespace test
