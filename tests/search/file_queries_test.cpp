#include "g_dispatcher2/file_queries.hpp"

#include <array>

#include "platform/arrays/classes.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

struct FileQueriesTest : test::WorldTest {
    /// Makes "name" a function whose file is `file`, whatever its length.
    void register_function(std::string_view name, std::u16string const& file) {
        (new test::FakeModule(dispatcher(), file))->add(name);
    }
};

TEST_F(FileQueriesTest, KindFollowsTheExtensionOfTheFileFound) {
    std::pair<std::string, gdFileTypeCode> const rows[] = {
        {"f.gexv64", 1}, {"f.trm", 3},   {"f.TRX", 3}, {"f.w", 4},   {"f.g", 5},  {"upper.G", 5},
        {"f.gdt", 6},    {"f.gnapp", 8}, {"f.gnx", 7}, {"f.trc", 9}, {"f.txt", 0}};
    for (auto const& row : rows) write("a/" + row.first);
    set_path("a");
    std::u16string file;
    for (auto const& [name, code] : rows) {
        EXPECT_EQ(gdIsGantroFile(test::wide(name), file, false), code) << name;
        EXPECT_EQ(file, upath("a/" + name));
    }
    EXPECT_EQ(gdIsGantroFile(u"upper", file, false), 5);
    EXPECT_EQ(gdIsGantroFile(u"f", nullptr, false), 0);
    EXPECT_EQ(gdIsGantroFile(std::u16string(4353, u'x'), file, false), 0);
    EXPECT_EQ(file, upath("a/upper.G"));
    for (char16_t const* name : {u"missing", u"a", u"f*"}) {
        file = u"stale";
        EXPECT_EQ(gdIsGantroFile(name, file, false), 0);
        EXPECT_EQ(file, u"");
    }
}

TEST_F(FileQueriesTest, NameWithoutExtensionMeansSuchAFileUnlessItIsExact) {
    for (char const* file : {"a/f.g", "b/f", "a/@double/m.g"}) write(file);
    set_path("a:b");
    struct Row {
        char const* name;
        bool exact;
        std::string file;
    };
    for (Row const& row : {Row{"f", false, path("b/f")},
                           {"f", true, path("a/f.g")},
                           {"f.g", false, path("a/f.g")},
                           {"m", true, path("a/@double/m.g")},
                           {"m", false, ""},
                           {".g", false, ""},
                           {"", false, ""}}) {
        std::vector<char> narrow(gdFileNameCapacity, 'x');
        EXPECT_EQ(gdFindFirstFileName(row.name, row.exact, narrow.data()), !row.file.empty());
        EXPECT_EQ(narrow.data(), row.file) << row.name;
    }
    std::u16string file;
    EXPECT_FALSE(gdFindFirstFileNameMaybeIgnoringDynamicMethods(u"m", true, file, true));
    EXPECT_FALSE(gdFindFirstFileName("f", true, nullptr));
    EXPECT_FALSE(gdFindFirstFileName(u"f", true, nullptr));
}

TEST_F(FileQueriesTest, ResultThatDoesNotFitIsNotFound) {
    register_function("fits", std::u16string(4352, u'x'));
    register_function("long", std::u16string(4353, u'x'));
    register_function("wide", std::u16string(2177, u'é'));
    std::vector<char16_t> out(gdFileNameCapacity);
    std::vector<char> narrow(gdFileNameCapacity);

    EXPECT_TRUE(gdFindFirstFileName(u"fits", true, out.data()));
    EXPECT_FALSE(gdFindFirstFileName(u"long", true, out.data()));
    EXPECT_EQ(out[0], u'\0');
    EXPECT_EQ(gdIsGantroFile(u"long", out.data(), false), 0);
    EXPECT_FALSE(gdFindFirstFileName(std::u16string(4352, u'x').c_str(), false, out.data()));

    EXPECT_TRUE(gdFindFirstFileName("fits", true, narrow.data()));
    EXPECT_TRUE(gdFindFirstFileName(u"wide", true, out.data()));
    EXPECT_FALSE(gdFindFirstFileName("wide", true, narrow.data()));
    EXPECT_EQ(narrow[0], '\0');
}

TEST_F(FileQueriesTest, SearchRunsWithoutCachingAndOnlyPlainFormsRaise) {
    dispatcher().set_Constructor(intern(u".bad"), 1, nullptr,
                                 [](Gdispatcher* dispatcher, char16_t const*) -> Glm_file* {
                                     host::fail(dispatcher->caching ? "caching" : "off", "");
                                 });
    write("a/f.bad");
    set_path("a");
    std::vector<char16_t> out(gdFileNameCapacity);
    EXPECT_EQ(error_of([&] { gdIsGantroFile(u"f", out.data(), false); }).id, "off");
    EXPECT_EQ(error_of([&] { gdFindFirstFileName(u"f", true, out.data()); }).id, "off");
    EXPECT_TRUE(dispatcher().caching);

    std::u16string file = u"kept";
    EXPECT_EQ(gdIsGantroFile(u"f", file, false), 0);
    EXPECT_FALSE(gdFindFirstFileName(u"f", true, file));
    EXPECT_EQ(file, u"kept");
}

TEST_F(FileQueriesTest, FoldersOfThePathAreFoundByWholeNamesAndByTheirFunctions) {
    for (char const* file : {"xa/b/f.g", "a/b/f.g", "a/b/private/f.g", "off/f.g"}) write(file);
    set_path("xa/b:a/b");
    std::pair<std::u16string, std::u16string> const rows[] = {
        {u"b", upath("xa/b")}, {u"a/b", upath("a/b")}, {upath("a/b"), upath("a/b")},
        {u"A/b", u"kept"},     {u"private", u"kept"},  {u"", u"kept"}};
    for (auto const& [folders, expected] : rows) {
        std::u16string text = u"kept";
        EXPECT_EQ(gdIsDirOnPath(folders, text), expected != u"kept");
        EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(gdGetFunctionDirHandle(function("a/b/f.g")),
              dispatcher().GetCurrentPath()->GetEntries().back());
    EXPECT_EQ(gdGetFunctionDirHandle(function("off/f.g")), nullptr);
    EXPECT_EQ(gdGetFunctionDirHandle(lookup("disp")->as_gantro_fn()), nullptr);
}

TEST_F(FileQueriesTest, NoFileOrFolderIsFoundWithoutACurrentDispatcher) {
    write("a/f.g");
    set_path("a");
    Gfh_GANTRO_fn* const f = function("a/f.g");
    std::pair<char const*, std::function<bool()>> const finds_nothing[] = {
        {"kind of file",
         [] {
             std::array<char16_t, gdFileNameCapacity> buffer{u'x'};
             std::u16string file = u"stale";
             return gdIsGantroFile(u"f", buffer.data(), false) == 0 && buffer[0] == u'\0' &&
                    gdIsGantroFile(u"f.g", file, true) == 0 && file.empty();
         }},
        {"first file",
         [] {
             std::array<char16_t, gdFileNameCapacity> wide{u'x'};
             std::array<char, gdFileNameCapacity> narrow{'x'};
             std::u16string file = u"stale";
             return !gdFindFirstFileName(u"f", false, wide.data()) && wide[0] == u'\0' &&
                    !gdFindFirstFileName("f", false, narrow.data()) && narrow[0] == '\0' &&
                    !gdFindFirstFileNameMaybeIgnoringDynamicMethods(u"f.g", true, file, true) &&
                    file.empty();
         }},
        {"folder on the path",
         [] {
             std::u16string text = u"kept";
             return !gdIsDirOnPath(u"a", text) && text == u"kept";
         }},
        {"folder of a function", [f] { return gdGetFunctionDirHandle(f) == nullptr; }},
    };
    test::WithoutACurrentDispatcher([&] {
        for (auto const& [what, finds] : finds_nothing) EXPECT_TRUE(finds()) << what;
    });
    EXPECT_NE(gdGetFunctionDirHandle(f), nullptr);
}

struct RecordedFileTest : test::WorldTest {
    using Fields = std::vector<std::pair<char const*, std::string>>;

    static Gprotected_gxArray make_struct(Fields const& fields) {
        std::vector<char const*> names;
        for (auto const& field : fields) names.push_back(field.first);
        Gprotected_gxArray record(gxCreateStructMatrix(1, 1, names));
        for (int i = 0; auto const& field : fields) {
            gxSetFieldByNumber(record.get(), 0, i++, gxCreateString(field.second));
        }
        return record;
    }

    std::string normalized(std::string const& file, std::string const& separator = "/",
                           std::string const& marker = "@") {
        return normalized_under(file, {{"pathsep", ":"}, {"filesep", separator}, {"at", marker}});
    }

    std::string normalized_under(std::string const& file, Fields const& conventions) {
        char const* names[] = {"pathsep", "filesep", "at"};
        bool unresolved = true;
        char16_t const* result =
            gdGetNormalizedFilename(&unresolved, &dispatcher(), make_struct(conventions).get(),
                                    make_struct({{"file", file}}).get(), names);
        EXPECT_EQ(result, result ? intern(result) : nullptr);
        EXPECT_FALSE(unresolved && result);
        return unresolved ? "unresolved" : test::narrow(result);
    }
};

TEST_F(RecordedFileTest, LeadingFoldersAreDroppedButNeverAClassOrPrivateFolder) {
    for (char const* file : {"a/f.g", "b/f.g", "b/@C/m.g", "b/private/p.g", "a/m.g", "a/p.g"}) {
        write(file);
    }
    set_path("a:b");
    std::pair<char const*, std::string> const rows[] = {
        {"/old/b/f.w", path("b/f.g")},
        {"/old/c/f.g", path("a/f.g")},
        {"f", path("a/f.g")},
        {"/old/@C/m.g", path("b/@C/m.g")},
        {"/old/@D/m.g", "unresolved"},
        {"/old/x@D/m.g", path("a/m.g")},
        {"/old/private/p.g", path("b/private/p.g")},
        {"/old/private/f.g", "unresolved"},
        {"/old/myprivate/f.g", path("a/f.g")},
        {"/old/disp.g", "unresolved"},
        {"%/old/b/f.g>local", "%" + path("b/f.g") + ">local"},
        {"%/old/b/f.g", path("b/f.g")},
        {"%script", "%"},
        {"%", "unresolved"},
        {"GANTRO built-in function", "GANTRO built-in function"},
        {"", "(null)"},
    };
    for (auto const& [file, expected] : rows) EXPECT_EQ(normalized(file), expected) << file;
    remove("b/f.g");
    EXPECT_EQ(normalized("/old/b/f.g"), path("a/f.g"));
}

TEST_F(RecordedFileTest, ForeignSpellingsAreTranslated) {
    for (char const* file : {"a/f.g", "b/f.g", "b/@C/f.g"}) write(file);
    set_path("a:b");
    EXPECT_EQ(normalized(R"(C:b\f.g)", "\\"), path("b/f.g"));
    EXPECT_EQ(normalized(R"(\\b\f.g)", "\\"), path("a/f.g"));
    EXPECT_EQ(normalized(R"(\\f.g)", "\\"), path("a/f.g"));
    EXPECT_EQ(normalized("old|$C|f.g", "|", "$"), path("b/@C/f.g"));

    EXPECT_EQ(normalized("f.g", ""), "unresolved");
    EXPECT_EQ(normalized_under("f.g", {{"filesep", "/"}, {"at", "@"}}), "unresolved");
    EXPECT_EQ(normalized_under("f.g", {{"pathsep", ":"}, {"filesep", "/"}}), "unresolved");
}

TEST_F(RecordedFileTest, ConstructorInNestedClassFoldersIsFoundInThePackage) {
    write("a/+p/@C/C.g");
    set_path("a");
    EXPECT_EQ(normalized("/old/@p/@C/C.g"), path("a/+p/@C/C.g"));
    EXPECT_EQ(normalized("/old/@q/@C/C.g"), "unresolved");
}

TEST_F(RecordedFileTest, MethodOfAHandleClassIsSoughtInTheFirstFolderOfItsPackage) {
    write("a/+p/other.g");
    write("b/+p/@C/C.g");
    set_path("a:b");
    gxDefineClass("p.C", class_index("p.C"), "handle");
    EXPECT_EQ(normalized("/old/+p/@C/m.g"), "unresolved");
    write("a/+p/@C/m.g");
    EXPECT_EQ(normalized("/old/+p/@C/m.g"), path("a/+p/@C/m.g"));
    gxDefineClass("p.C", class_index("p.C"), "value");
    EXPECT_EQ(normalized("/old/+p/@C/m.g"), "unresolved");
}

}  // namespace
