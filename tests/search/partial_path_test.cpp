#include "search/partial_path.hpp"

#include "platform/storage/working_folder.hpp"
#include "search/Gpathctx.hpp"
#include "tests/support/world.hpp"

namespace {

/// Every result as a text, which is empty for none.
struct Aspects {
    std::string function{};
    std::string extension{};
    std::string folder{};
    std::string class_folder{};
    std::string class_name{};
    std::string flags{};

    bool operator==(Aspects const&) const = default;
    friend std::ostream& operator<<(std::ostream& out, Aspects const& a) {
        return out << a.function << '|' << a.extension << '|' << a.folder << '|' << a.class_folder
                   << '|' << a.class_name << '|' << a.flags;
    }
};

struct PartialPathTest : test::WorldTest {
    PartialPathTest() {
        write("a/@Cls/Cls.g");
        write("a/+p/@Cls/Cls.g");
        set_path("a");
    }

    Aspects aspects(std::string const& name, bool resolve = true) {
        std::u16string const text = test::wide(name);
        std::vector<char16_t> folder(kFolderTextCapacity, u'?');
        std::vector<char16_t> class_folder = folder;
        int funcidx = -1, typeidx = -1;
        bool is_public = true, is_constructor = true, is_first = true, is_private = true;
        char16_t const* const extension = gdGetPathnameAspects(
            &dispatcher(), text.c_str(), funcidx, typeidx, is_public, is_constructor, is_first,
            is_private, folder.data(), class_folder.data(), resolve);
        EXPECT_FALSE(is_public || is_first);
        return {funcidx ? dispatcher().get_hfuncname(funcidx) : "",
                extension ? name.substr(static_cast<std::size_t>(extension - text.c_str())) : "",
                test::narrow(folder.data()),
                test::narrow(class_folder.data()),
                typeidx ? dispatcher().object_system->GetClassName(typeidx) : "",
                std::string(is_constructor ? "constructor" : "") + (is_private ? "private" : "")};
    }

    static std::string normalized(std::string const& text, bool resolve, std::size_t capacity = 0) {
        std::u16string buffer = test::wide(text);
        buffer.resize(capacity ? capacity : kFolderTextCapacity);
        gdNormalizePathname(buffer.data(), buffer.size(), resolve);
        return test::narrow(buffer.c_str());
    }
};

TEST_F(PartialPathTest, NameIsAnalysedIntoFunctionExtensionFoldersAndClass) {
    std::pair<char const*, Aspects> const cases[] = {
        {"", {}},
        {"fresh", {"fresh"}},
        {"f.g", {"f", ".g"}},
        {"%a/f.g", {"%a/f.g"}},
        {">", {"gt"}},
        {"no*index", {}},
        {"/f", {"f", "", "/"}},
        {"a/f.g", {"f", ".g", "/a/", "/@a/"}},
        {"/a/b/../c/f", {"f", "", "/a/c/", "/a/@c/"}},
        {"file:///a/f", {"f", "", "file:///a/", "file:///@a/"}},
        {"a/private/f", {"f", "", "/a/private/", "/@a/private/", "", "private"}},
        {"a/Private/f", {"f", "", "/a/Private/", "/a/@Private/"}},
        {"@Cls/f", {"f", "", "/@Cls/", "", "Cls"}},
        {"@Cls/Cls", {"Cls", "", "/@Cls/", "", "Cls", "constructor"}},
        {"+p/@Cls/f", {"f", "", "/+p/@Cls/", "", "p.Cls"}},
        {"p.Cls/f", {"f", "", "/p.Cls/", "/@p/@Cls/", "p.Cls"}},
        {"q.Cls/f", {"f", "", "/q.Cls/", "/@q.Cls/"}},
    };
    for (auto const& [name, expected] : cases) EXPECT_EQ(aspects(name), expected) << name;

    EXPECT_EQ(aspects("./a/f").folder, path("a") + "/");
    EXPECT_EQ(aspects("./a/f", false).folder, "./a/");
}

TEST_F(PartialPathTest, OnlyItsOwnNameConstructsAnUnknownClass) {
    EXPECT_EQ(aspects("@Unknown/Unknown").flags, "constructor");
    EXPECT_EQ(aspects("@Unknown/method").flags, "");
    EXPECT_EQ(aspects("@Unknown/unknown").flags, "");

    dispatcher().case_sensitive_class_names = false;
    EXPECT_EQ(aspects("@Cls/cls").flags, "constructor");
    EXPECT_EQ(aspects("@Cls/method").flags, "");
}

TEST_F(PartialPathTest, LongTextsStayWithinTheirLimits) {
    std::string plain(255, 'x');
    plain.back() = '*';
    index(plain);
    index(plain + "*");
    EXPECT_EQ(aspects(plain).function, plain);
    EXPECT_EQ(aspects(plain + "*"), Aspects());

    EXPECT_EQ(aspects(std::string(300, 'x')).function, std::string(256, 'x'));
    EXPECT_EQ(aspects("a/f." + std::string(300, 'x')), Aspects());

    std::string const name(4093, 'x');
    EXPECT_EQ(aspects(name + "/f").class_folder, "/@" + name + "/");
    EXPECT_EQ(aspects(name + "x/f"), (Aspects{"f", "", "/" + name + "x/"}));
    EXPECT_EQ(aspects(name + "xx/f"), (Aspects{"f", "", name + "xx/"}));
}

TEST_F(PartialPathTest, FolderTextIsRootedAndResolvedOnRequest) {
    struct Case {
        std::string text, resolved, unresolved;
    } const cases[] = {
        {"x/y", "/x/y", "/x/y"},
        {"/x/././y/", "/x/y/", "/x/././y/"},
        {"/x/y/../../z/", "/z/", "/x/y/../../z/"},
        {"/../../z/", "/z/", "/../../z/"},
        {"/x/..y/", "/x/..y/", "/x/..y/"},
        {"./x/../y/", path("y") + "/", "./x/../y/"},
    };
    for (Case const& each : cases) {
        EXPECT_EQ(normalized(each.text, true), each.resolved);
        EXPECT_EQ(normalized(each.text, false), each.unresolved);
    }

    EXPECT_EQ(normalized("x/./", true, 5), "x/./");
    EXPECT_EQ(normalized("x/./", true, 6), "/x/");
    EXPECT_EQ(normalized("../x/", true, 7), "../x/");

    dispatcher().iri_paths = false;
    EXPECT_EQ(normalized("file:///x/", false), "/file:///x/");
    dispatcher().GetCurrentWorkingFolder().SetLocation(
        Brennvik::PathManagement::GetIRIFromString(u"/"));
    EXPECT_EQ(normalized("./x/", true), "/x/");
}

TEST_F(PartialPathTest, CandidateMatchesWhenItsFolderEndsWithWholeNames) {
    struct Case {
        std::u16string candidate, folder, class_folder;
        bool matches;
    } const cases[] = {
        {u"/P/A/f.g", u"/a/", u"", true},
        {u"/P/A/f.g", u"/p/a/", u"", true},
        {u"/PA/f.g", u"/a/", u"", false},
        {u"/a/b/f.g", u"/a/", u"/@a/", false},
        {u"/x/@A/f.g", u"/a/", u"/@a/", true},
        {u"/a/f.g", u"/longer/a/", u"", false},
        {u"/a/b/.././f.g", u"/a/", u"", true},
        {u"/a/f.g", u"", u"", false},
        {u"f.g", u"/", u"", false},
        {u"/" + std::u16string(5000, u'x') + u"/./a/f.g", u"/a/", u"", true},
    };
    for (Case const& each : cases) {
        EXPECT_EQ(Gpathctx::MatchesPartialPath(each.candidate.c_str(), each.folder.c_str(),
                                               each.folder.size(), each.class_folder.c_str(),
                                               each.class_folder.size()),
                  each.matches)
            << test::narrow(each.candidate) << " " << test::narrow(each.folder);
    }
}

}  // namespace
