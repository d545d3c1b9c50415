#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/frame_names.hpp"
#include "platform/names/memory.hpp"
#include "tests/handles/fixture.hpp"

namespace test {
namespace {

using Table = std::vector<std::pair<std::string, std::string>>;

TEST(PartialName, ShowsAFunctionAsUsersKnowIt) {
    for (auto const& [complete, expected] : Table{
             {"/a/f.g>f", "f"},
             {"/a/f.g>sub", "f>sub"},
             {"/a/f.g>fsub", "f>fsub"},
             {"/a/f.g>f/g/h", "f>g/h"},
             {"/a.b/f>é", "f>é"},
             {"/f.g>f", "f"},
             {"/a/@Cls/m.g>m", "Cls.m"},
             {"/a/@P/@C/m.g>s", "P.C.m>s"},
             {"/a/@/m.g>m", "m"},
             {"/a/@P/x/m.g>m", "m"},
             {"/a/u/private/f.g>f", "u/private/f"},
             {"/a/@C/private/f.g>f", "@C/private/f"},
             {"private/f.g>f", "private/f"},
             {"/private/f.g>f", "private/f"},
             {"/a/f.g>abc@Cls", "f>@Cls"},
             {"/a/f.g>create_tch%x@Cls", "f>create@Cls"},
             {"/a/f.g>create@Cls", "f>create@Cls"},
             {"f.g>x@Cls", "@Cls"},
             {"f.g>f", ""},
             {"/a/.g>x", ""},
         }) {
        ktUniquePtr<char> const name(gdPartialFunctionName(complete.c_str()));
        EXPECT_STREQ(name.get(), expected.empty() ? nullptr : expected.c_str()) << complete;
        EXPECT_EQ(narrow(gdPartialFunctionName(wide(complete))), expected);
    }
    for (char const* same :
         {"@/f.g>f", "%/f.g>f", "create@/f.g>f", "/a/f.g", "/a<b/f.g>f", ">f", ""})
        EXPECT_STREQ(ktUniquePtr<char>(gdPartialFunctionName(same)).get(), same);
}

TEST(PartialName, TheLastSeparatorIsSoughtWithinTheLengthGiven) {
    for (auto const& [length, expected] :
         std::map<int, std::string>{{0, "/x/y"}, {2, "x/y"}, {4, "y"}})
        EXPECT_EQ(narrow(gdReverseSearchDirSep(u"/x/y", length)), expected);
}

TEST_F(HandleTest, TheCompleteNameJoinsFileAndFunction) {
    struct {
        char const *path, *function, *expected;
    } const cases[] = {
        {"/a/f.g", "sub", "/a/f.g>sub"},
        {"net://host/f.g", "f", "net://host/f.g>f"},
        {"library", "f", "library"},
        {"%none", "f", "%"},
        {"/a/f.g", "x@C", "/a/f.g>@C"},
        {"/a/f.g", "%x@C", "/a/f.g>%x@C"},
        {"%script%1", "create_tch%x@C", "create@C"},
        {"%a/b/%1", "tc%x@C", "a/b/@C"},
        {"%a/b/%1", "x@C", "a/b/x@C"},
        {"%a/b%1", "x@C", "%"},
    };
    for (auto const& c : cases) {
        auto* function = (new FakeModule(dispatcher(), wide(c.path)))->add(c.function);
        EXPECT_EQ(function->get_complete_name(), intern(c.expected)) << c.path << c.function;
        EXPECT_STREQ(function->get_complete_external_name(), c.path[0] == '%' ? nullptr : c.path);
    }
    auto* pathless =
        new FakeFunction(new Glm_GANTRO_fn_impl(&dispatcher(), nullptr), index("bare"));
    EXPECT_STREQ(pathless->get_complete_name(), "bare");
    EXPECT_STREQ(pathless->get_complete_external_name(), "bare");
}

TEST_F(HandleTest, APartialNameIsInternedOrAnError) {
    EXPECT_EQ(module->add("sub")->get_partial_name(), intern("f>sub"));
    auto* nameless = (new FakeModule(dispatcher(), u"/a/.g"))->add("x");
    EXPECT_EQ(error_of([&] { nameless->get_partial_name(); }).id,
              "GANTRO:dispatcher:invalidFunctionName");
}

TEST_F(HandleTest, AClosedModuleShowsOnlyItsMainFunctionAndItsMethods) {
    struct Closed : FakeModule {
        using FakeModule::FakeModule;
        bool AreModuleInternalsVisibleToUser() const override { return false; }
    };
    auto* closed = new Closed(dispatcher(), u"/a/@C/m.g");
    closed->add("m");
    auto* sub = closed->add("sub");
    EXPECT_EQ(narrow(sub->GetUserVisibleFullFunctionName()), "/a/@C/m.g>m");
    EXPECT_STREQ(sub->get_partial_name(), "C.m>sub");
    EXPECT_EQ(narrow(sub->GetUserVisibleFullFunctionName()), "/a/@C/m.g>sub");
    EXPECT_EQ(narrow(module->add("sub")->GetUserVisibleFullFunctionName()), "/m/f.x>sub");
}

TEST_F(HandleTest, TheUsageNameEndsBeforeTheLastPercentSign) {
    EXPECT_EQ(module->add("a%b%c")->getRUVOFullName(nullptr), "/m/f.x>a%b");
    EXPECT_EQ(f->getRUVOFullName(nullptr), "/m/f.x>f");
}

TEST_F(HandleTest, TheFileMarkerTakesNothingAndGivesOneValue) {
    EXPECT_EQ(narrow(gxGetChars(call(gdFileMarker, 0)[0].get())), ">");
    EXPECT_EQ(error_of([&] { call(gdFileMarker, 2); }).id, "GANTRO:maxlhs");
    EXPECT_EQ(error_of([&] { call(gdFileMarker, 1, {"x"}); }).id, "GANTRO:maxrhs");
}

TEST(FrameNames, ADescriptorGivesEachFormOfItsNames) {
    struct {
        char const *file, *complete, *file_name, *partial, *user;
    } const cases[] = {
        {"/a/f.g", "/a/f.g>é", "f.g", "f>é", "é"},
        {"/a/f", "/a/f.g>f", "f", "f", "/a/f.g>f"},
        {"/a/f.g", "/a/f.g>", "f.g", "f>", ""},
        {"/a/.g", "/a/.g>x", ".g", "", "x"},
        {"", "", "", "", ""},
    };
    for (auto const& c : cases) {
        Brennvik::kve::ExecutionFrameDescriptor const frame(wide(c.file), wide(c.complete), 1, 2,
                                                            nullptr, false);
        EXPECT_EQ(frame.GetCompleteFunctionName(), c.complete);
        EXPECT_EQ(narrow(frame.GetFileName()), c.file_name);
        EXPECT_EQ(frame.GetFunctionName(), c.partial);
        EXPECT_EQ(narrow(frame.GetUnicodeFunctionName()), c.partial);
        EXPECT_EQ(frame.GetUserFunctionName(), c.user);
    }
}

}  // namespace
}  // namespace test
