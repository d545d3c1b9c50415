#include <fstream>
#include <map>
#include <random>

#include "g_dispatcher2/commands.hpp"
#include "platform/search_path/path_events.hpp"
#include "tests/support/world.hpp"

namespace {

using Brennvik::PathManagement::PathHasBeenRefreshedEvent;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr char kCacheFile[] = "toolbox/local/toolbox_cache.json";

struct RefreshCommandTest : test::WorldTest {
    /// Answers the folders that were published as refreshed.
    std::vector<std::string> rehash(std::vector<std::string> const& words = {}) {
        std::vector<std::string> folders;
        auto const connection =
            dispatcher().GetPerGVMEventManager()->subscribe<PathHasBeenRefreshedEvent>(
                [&](auto const& event) {
                    for (auto const& entry : event.GetEntriesAfterRefresh()) {
                        folders.push_back(test::narrow(entry->GetLocation().getPath()));
                    }
                });
        call(gdRehashFcn, 0, words);
        return folders;
    }
};

TEST_F(RefreshCommandTest, EveryWordFindsNewFilesAndReloadsEditedOnes) {
    write("a/f.g", "'old'");
    set_path("a");
    EXPECT_EQ(run("f"), "old");
    for (std::string const word :
         {"ToolBox", "TOOLBOXRESET", "path", "PathReset", "toolboxcache"}) {
        write("a/f.g", "new_" + word);
        write("a/new_" + word + ".g", "'" + word + "'");
        rehash({word});
        EXPECT_EQ(run("f"), word);
    }
}

TEST_F(RefreshCommandTest, WrongArgumentsChangeNothing) {
    write("a/f.g", "'old'");
    set_path("a");
    run("f");
    write("a/f.g", "'new'");
    matrix::unique_gxarray_ptr const number(gxCreateDoubleScalar(1));
    gxArray_tag* inputs[] = {number.get()};

    EXPECT_EQ(error_of([&] { call(gdRehashFcn, 1); }).id, "GANTRO:maxlhs");
    EXPECT_EQ(error_of([&] { rehash({"path", "path"}); }).id, "GANTRO:maxrhs");
    EXPECT_EQ(error_of([&] { gdRehashFcn(0, nullptr, 1, inputs); }).id,
              "GANTRO:string:MustBeStringScalarOrCharacterVector");
    for (char const* word : {"tool", "paths", ""}) {
        EXPECT_EQ(error_of([&] { rehash({word}); }).id, "GANTRO:legacy_two_part:noSuchRehash");
    }
    EXPECT_EQ(run("f"), "old");
}

TEST_F(RefreshCommandTest, PathWordReportsEveryEntryOutsideTheInstallRoot) {
    write("a/private/f.g");
    write("a/+p/@C/f.g");
    set_path(root.path("toolbox/lang") + ":a");

    EXPECT_THAT(rehash({"path"}),
                ElementsAre(path("a"), path("a/private"), path("a/+p"), path("a/+p/@C")));
    EXPECT_THAT(rehash(), IsEmpty());
}

TEST_F(RefreshCommandTest, ToolboxCacheHoldsTheRefreshedListings) {
    root.write("toolbox/lang/fresh.g");

    rehash({"toolboxcache"});

    std::ostringstream cache;
    cache << std::ifstream(root.path(kCacheFile)).rdbuf();
    EXPECT_THAT(cache.str(), HasSubstr("fresh.g"));
}

TEST_F(RefreshCommandTest, CacheThatCannotBeSavedLeavesTheRefreshDone) {
    root.make_folder(kCacheFile);
    root.write("toolbox/lang/fresh.g", "'found'");

    auto const error = error_of([&] { rehash({"toolboxcache"}); });

    EXPECT_EQ(error.id, "GANTRO:CachePath:FailedToSave");
    EXPECT_THAT(error.text, HasSubstr(root.path(kCacheFile)));
    EXPECT_EQ(run("fresh"), "found");
}

TEST_F(RefreshCommandTest, PublishedFolderIsReportedByTheNextRefresh) {
    write("a/+p/f.g");
    write("b/f.g");
    set_path("a:b");

    call(gdPublishFileOrFolderChanges, 0, {""});
    EXPECT_THAT(rehash(), IsEmpty());
    call(gdPublishFileOrFolderChanges, 0, {"a/+p/@New"});
    EXPECT_THAT(rehash(), ElementsAre(path("a"), path("a/+p")));

    EXPECT_EQ(error_of([&] { call(gdPublishFileOrFolderChanges, 0); }).id, "GANTRO:minrhs");
    EXPECT_EQ(error_of([&] {
                  call(gdPublishFileOrFolderChanges, 0, {"a", "b"});
              }).id,
              "GANTRO:maxrhs");
    EXPECT_EQ(error_of([&] { call(gdPublishFileOrFolderChanges, 1, {"a"}); }).id, "GANTRO:maxlhs");
    matrix::unique_gxarray_ptr const number(gxCreateDoubleScalar(1));
    gxArray_tag* inputs[] = {number.get()};
    EXPECT_EQ(error_of([&] { gdPublishFileOrFolderChanges(0, nullptr, 1, inputs); }).id,
              "GANTRO:string:MustBeStringScalarOrCharacterVector");
}

// Each folder may hold a caller, a function "f" and a private "f"; every edit keeps a file's size.
TEST_F(RefreshCommandTest, NoSequenceOfChangesRunsAStaleFunction) {
    std::vector<std::string> folders = {"a", "b", "c"};
    std::map<std::string, std::string> values;
    std::vector<std::string> on_path;
    auto const expected = [&](std::string const& private_file) {
        if (values.contains(private_file)) return values[private_file];
        for (std::string const& folder : on_path) {
            if (values.contains(folder + "/f.g")) return values[folder + "/f.g"];
        }
        return std::string("GANTRO:UndefinedFunction");
    };
    auto const outcome = [&](std::string const& line) {
        std::string value;
        std::string const error = error_of([&] { value = run(line); }).id;
        return value + error;
    };
    for (std::string const& folder : folders) write(folder + "/call_" + folder + ".g", "f");

    std::mt19937 random(11);
    for (int step = 1000; step < 1500; ++step) {
        std::shuffle(folders.begin(), folders.end(), random);
        bool const is_private = random() % 2;
        std::string const file = folders[0] + (is_private ? "/private/f.g" : "/f.g");
        if (auto const action = random() % 3; action == 0) {
            write(file, "'" + (values[file] = std::to_string(step)) + "'");
        } else if (action == 1) {
            remove(is_private && random() % 2 ? folders[0] + "/private" : file);
            values.erase(file);
        } else {
            on_path.assign(folders.begin(), folders.begin() + 1 + random() % folders.size());
            std::string text;
            for (std::string const& folder : on_path) text += folder + ":";
            call(gdFullGantropathFcn, 0, {text});
        }
        rehash();

        ASSERT_EQ(outcome("f"), expected("")) << "step " << step;
        for (std::string const& folder : on_path) {
            ASSERT_EQ(outcome("call_" + folder), expected(folder + "/private/f.g"))
                << "step " << step << ", from " << folder;
        }
    }
}

}  // namespace
