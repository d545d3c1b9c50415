/*
 * Checks how path texts are split, joined and normalized, and how the install root is stored. The
 * first two tests work on text alone, while the last needs real folders and a link on disk.
 */
#include "platform/filesystem/pathname.hpp"

#include <filesystem>
#include <gmock/gmock.h>

#include "platform/settings/switches.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace tq::filesystem::detail;

TEST(Pathname, SplitsIntoParentStemAndExtension) {
    struct {
        std::u16string path, parent, stem, extension;
    } const cases[] = {
        {u"/a/b.c.g", u"/a", u"b.c", u".g"},
        {u"/f", u"/", u"f", u""},
        {u"f.", u"", u"f", u"."},
        {u".g", u"", u"", u".g"},
        {u"a.b//f", u"a.b", u"f", u""},
        {u"a/..", u"a", u"..", u""},
        {u"a/b/", u"a/b", u"", u""},
        {u"/", u"/", u"", u""},
        {u"", u"", u"", u""},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.path));
        EXPECT_EQ(extract_parent_path(each.path), each.parent);
        EXPECT_EQ(extract_stem(each.path), each.stem);
        EXPECT_EQ(extract_extension(each.path), each.extension);
        EXPECT_EQ(extract_filename(each.path), each.stem + each.extension);
    }
}

TEST(Pathname, SeparatorsAreNeverDoubled) {
    EXPECT_EQ(make_native_form(u"//a///bb/"), u"/a/bb");
    // With false one trailing separator survives; by default it is dropped, except when the path
    // is the root itself.
    EXPECT_EQ(make_native_form(u"a//", false), u"a/");
    EXPECT_EQ(make_native_form(u"///"), u"/");

    EXPECT_EQ(concatenate_pathname(u"a//", u"//b"), u"a/b");
    EXPECT_EQ(concatenate_pathname(u"/", u"b"), u"/b");
    EXPECT_EQ(concatenate_pathname(u"", u"b"), u"b");
    EXPECT_EQ(concatenate_pathname(u"a", u""), u"a");
}

TEST(InstallRoot, IsSpelledWithoutLinksAndHoldsTheToolboxCache) {
    test::TempFolder const folder;
    folder.make_folder("réal");
    std::filesystem::create_directory_symlink("réal", folder.path("link"));
    // The root is shared by the whole process, so it is put back at the end.
    std::string const previous = qkGantroRoot();
    std::string const cache = "réal/toolbox/local/toolbox_cache.json";

    qkSetInstallRoot(folder.path("link/"));

    EXPECT_EQ(tq::filesystem::get_install_path(), folder.upath("réal"));
    EXPECT_EQ(qkGetToolboxCacheFile(false), folder.upath(cache));
    // With true the answer is empty until the file exists; with false the path is given either
    // way.
    EXPECT_EQ(qkGetToolboxCacheFile(true), u"");
    folder.write(cache);
    EXPECT_EQ(qkGetToolboxCacheFile(true), folder.upath(cache));
    qkSetInstallRoot(previous);
}

}  // namespace
