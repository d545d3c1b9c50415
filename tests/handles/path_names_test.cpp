#include "g_dispatcher2/path_names.hpp"

#include "tests/handles/fixture.hpp"

namespace test {
namespace {

using namespace Brennvik::Dispatcher;
using namespace Brennvik::Dispatcher::Utilities;
using namespace Brennvik::PathManagement;

TEST(PathNames, ASentinelCountsOnlyAtTheStartOfAFolderName) {
    EXPECT_EQ(narrow(FindSentinelDirectory(u"/a+b/+p/+q", u'+')), "+p/+q");
    EXPECT_EQ(narrow(FindSentinelDirectory(u"@C/f", u'@')), "@C/f");
    EXPECT_FALSE(PathNameContainsADirectoryWithSentinel(u"a+b/c+", u'+'));
}

TEST(PathNames, FoldersSpellPackagesAndClasses) {
    struct {
        std::string path, package, class_name;
    } const cases[] = {
        {"/r/x", "", ""},
        {"/r/+a", "a", ""},
        {"/r/+a//+b/f/", "a.b", ""},
        {"/r/+a/x/+b", "a", ""},
        {"/r/+a/+b/@C/y", "a.b", "a.b.C"},
        {"/r/+a/x/@C", "a", ""},
        {"/r/@A/@B/x/@D", "", "A.B"},
        {"/r/@C/+p", "p", ""},
        {"/" + std::string(300, 'x') + "/+p/@C", "p", "p.C"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        char out[8] = "stale";
        char16_t wide_out[8] = u"stale";
        AbsoluteIRI const folder = GetIRIFromString(wide(c.path));

        EXPECT_EQ(GetPackageNameFromPath(c.path.c_str(), out, 8),
                  c.package.empty() ? nullptr : out);
        GetPackageNameFromPath(folder, wide_out, 8);
        EXPECT_THAT((std::vector<std::string>{out, narrow(wide_out)}), testing::Each(c.package));

        EXPECT_EQ(GetClassNameFromPath(c.path.c_str(), out, 8),
                  c.class_name.empty() ? nullptr : out);
        GetClassNameFromPath(folder, wide_out, 8);
        EXPECT_THAT((std::vector<std::string>{out, narrow(wide_out)}), testing::Each(c.class_name));
    }
}

TEST(PathNames, ANameIsGivenWholeOrNotAtAll) {
    char out[6];
    EXPECT_STREQ(GetClassNameFromPath("+abc/@C", out, sizeof out), "abc.C");
    for (char const* path : {"+abcd/@C", "+abcdef/@C", "@abcdef"}) {
        EXPECT_EQ(GetClassNameFromPath(path, out, sizeof out), nullptr) << path;
        EXPECT_STREQ(out, "");
    }
}

TEST_F(HandleTest, AFolderOffThePathHasAnEntryOnlyOnRequest) {
    write("on/f.g");
    write("off/f.g");
    write("%x/f.g");
    set_path("on");
    auto const current = dispatcher().GetCurrentPath();
    auto const entry = [&](char16_t const* folder, bool create) {
        return GetPathEntryForFolder(&dispatcher(), folder, GetPathEntryFactory(), create);
    };

    EXPECT_EQ(entry(u"on", false), current->GetEntries().at(0));
    EXPECT_EQ(entry(u"off", false), nullptr);
    EXPECT_NE(entry(u"off", true), nullptr);
    EXPECT_EQ(entry(u"missing", true), nullptr);
    EXPECT_EQ(entry(u"%x", true), nullptr);

    EXPECT_EQ(GetPathEntryFromPath(*function("on/f.g")->get_LoadModule(), *current),
              entry(u"on", false));
    EXPECT_EQ(GetPathEntryFromPath(*function("off/f.g")->get_LoadModule(), *current), nullptr);
    EXPECT_EQ(GetPathEntryFromPath(*module, *current), nullptr);
}

}  // namespace
}  // namespace test
