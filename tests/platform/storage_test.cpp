#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/context/context.hpp"
#include "platform/storage/observer.hpp"
#include "platform/storage/working_folder.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace velmar::storage::vfs;
using namespace Brennvik::current_working_folder;
using namespace Brennvik::GantroStorageSystem;
using namespace std::string_view_literals;
using Brennvik::PathManagement::GetIRIFromString;
using Brennvik::PathManagement::GetStringFromIRI;

TEST(IriTest, TextsHaveOneNormalForm) {
    struct Row {
        std::u16string_view text, iri, plain;
    };
    for (Row const& row : {Row{u"/", u"file:///", u"/"}, Row{u"//a///b/", u"file:///a/b", u"/a/b"},
                           Row{u"FILE:///A/../b c", u"file:///A/../b c", u"/A/../b c"},
                           Row{u"s3://Bucket", u"s3://Bucket/", u"s3://Bucket/"},
                           Row{u"file://host//a/", u"file://host/a", u"file://host/a"}}) {
        EXPECT_EQ(GetIRIFromString(row.text).toString(), row.iri);
        EXPECT_EQ(GetStringFromIRI(GetIRIFromString(row.text)), row.plain);
    }
}

TEST(IriTest, RelativeAndIllFormedTextsAreRefused) {
    for (auto const text :
         {u""sv, u"a/b"sv, u"file://"sv, u"://a"sv, u"1x://a"sv, u"/a\0/b"sv, u"/a\xD800"sv}) {
        EXPECT_THROW(GetIRIFromString(text), InvalidIRIException);
    }
    EXPECT_EQ(GetIRIFromString(u"/\U0001F600").getName(), u"\U0001F600");
}

TEST(IriTest, ParentsAndAncestorsGoByWholeNames) {
    AbsoluteIRI const root = GetIRIFromString(u"/");
    AbsoluteIRI const ab(root, u"a/b");
    EXPECT_EQ(ab.getName(), u"b");
    EXPECT_EQ(ab.getParent().getParent(), root);
    EXPECT_EQ(root.getParent(), root);
    EXPECT_TRUE(root.isAncestorOf(ab));
    EXPECT_TRUE(ab.isAncestorOf(ab));
    EXPECT_TRUE(ab.isAncestorOf(AbsoluteIRI(ab, u"c")));
    EXPECT_FALSE(ab.isAncestorOf(GetIRIFromString(u"/a/bc")));
    EXPECT_FALSE(ab.isAncestorOf(ab.getParent()));
}

TEST(IriTest, CanonicalFormDropsDotComponentsAndStopsAtTheRoot) {
    EXPECT_EQ(CanonicalAbsoluteIRI(GetIRIFromString(u"/a/./b/.."), u"..c/.g").getPath(),
              u"/a/..c/.g");
    EXPECT_EQ(CanonicalAbsoluteIRI(GetIRIFromString(u"s3://b/../../x")).toString(), u"s3://b/x");
}

struct StorageTest : testing::Test {
    AbsoluteIRI at(std::string_view relative) const {
        return GetIRIFromString(folder.upath(relative));
    }
    std::unique_ptr<IFileFolderObserver> observe(std::u16string const& path) {
        return GetFileFolderObserverFactory().CreateObserver(path, warnings);
    }

    test::TempFolder const folder;
    velmar::jvr::Context context;
    velmar::jvr::ActiveContext active{&context};
    velmar::core::except::Notification warnings;
};

TEST_F(StorageTest, FilesAreFoundBehindLinks) {
    folder.write("real/f.g", "12345");
    fs::create_directory_symlink("real", folder.path("link"));
    StorageSystem const& disk = GetStorageSystemReference();

    EXPECT_EQ(File(at("link/f.g"), disk).getCanonicalLocation(), at("real/f.g"));
    EXPECT_THROW(File(at("link/none.g"), disk).getCanonicalLocation(), Exception);
    EXPECT_TRUE(exists(at("link/f.g"), disk));
    EXPECT_FALSE(exists(at("link"), disk));
    EXPECT_THROW(exists(AbsoluteIRI(u"s3://bucket/f.g"), disk), Exception);
}

TEST_F(StorageTest, StatusIsReadFromTheWorkingFolder) {
    folder.write("a/f.g", "12345");
    GetCurrentWorkingFolder().SetLocation(at(""));
    GFstat status{};

    ASSERT_EQ(ioGetFileStatus(u"a/f.g", &status), 0);
    EXPECT_EQ(status.size, 5);
    EXPECT_EQ(status.is_folder, 0);
    ASSERT_EQ(ioGetFileStatus(u"a", &status), 0);
    EXPECT_EQ(status.is_folder, 1);
    for (char16_t const* bad : {u"", u"none", u"\xD800", u"s3://bucket/a"}) {
        EXPECT_NE(ioGetFileStatus(bad, &status), 0);
    }
}

TEST_F(StorageTest, WorkingFolderBelongsToItsContext) {
    folder.write("real/f.g");
    fs::create_directory_symlink("real", folder.path("link"));
    ICurrentWorkingFolder& working = GetCurrentWorkingFolder();

    working.SetLocation(at("link"));
    EXPECT_THROW(working.SetLocation(at("real/f.g")), Exception);
    EXPECT_THROW(working.SetLocation(at("none")), Exception);

    EXPECT_EQ(working.GetLocation(), at("real"));
    EXPECT_EQ(working.absolutize(u"../x/./y"), at("x/y"));
    EXPECT_THROW(working.absolutize(u""), FailedToAbsolutizeException);
    EXPECT_THROW(working.absolutize(u"\xDC00"), FailedToAbsolutizeException);
    velmar::jvr::Context other;
    velmar::jvr::ActiveContext const in_other(&other);
    EXPECT_EQ(GetCurrentWorkingFolder().GetLocation().getPath(), fs::current_path().u16string());
}

TEST_F(StorageTest, ObserverNoticesEveryKindOfChange) {
    std::string const file = folder.path("f.g");
    std::pair<char const*, std::function<void()>> const changes[] = {
        {"edit of the same size and time",
         [&] {
             auto const time = fs::last_write_time(file);
             folder.write("f.g", "two");
             fs::last_write_time(file, time);
         }},
        {"replacement",
         [&] {
             folder.write("new.g", "one");
             fs::rename(folder.path("new.g"), file);
         }},
        {"deletion", [&] { folder.remove("f.g"); }},
    };
    for (auto const& [name, change] : changes) {
        folder.write("f.g", "one");
        auto const observer = observe(folder.upath("f.g"));
        EXPECT_FALSE(observer->HasChanged()) << name;
        change();
        EXPECT_TRUE(observer->HasChanged()) << name;
    }

    auto const observer = observe(folder.upath("f.g"));
    EXPECT_FALSE(observer->HasChanged());
    folder.write("f.g");
    EXPECT_TRUE(observer->HasChanged());
    EXPECT_TRUE(warnings.empty());
}

// A second store to a mapped page moves no time stamp, just like an edit within one tick.
TEST_F(StorageTest, ObserverNoticesAnEditThatLeavesTheStampAlone) {
    folder.write("f.g", "1");
    int const descriptor = ::open(folder.path("f.g").c_str(), O_RDWR);
    void* const page = ::mmap(nullptr, 1, PROT_WRITE, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    ASSERT_NE(page, MAP_FAILED);
    *static_cast<char*>(page) = '2';
    auto const observer = observe(folder.upath("f.g"));
    EXPECT_FALSE(observer->HasChanged());

    *static_cast<char*>(page) = '3';

    EXPECT_TRUE(observer->HasChanged());
    ::munmap(page, 1);
}

TEST_F(StorageTest, FileThatCannotBeObservedWarnsAndCountsAsChanged) {
    fs::create_symlink("loop.g", folder.path("loop.g"));
    for (std::u16string const& path :
         {folder.upath("loop.g"), std::u16string(u"s3://bucket/f.g"), std::u16string(u"/\xD800")}) {
        warnings.clear();
        EXPECT_TRUE(observe(path)->HasChanged());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].get().id(), "GANTRO:storage:CannotObserveFile");
    }
}

}  // namespace
