#include "g_dispatcher2/error_annotation.hpp"
#include "platform/errors/raise.hpp"
#include "tests/builtin/library_world.hpp"
#include "tests/support/fake_module.hpp"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using velmar::core::except::UserError;

struct BuiltinHandleTest : LibraryTest {
    /// The builtin that the error of calling `name` is laid to, or "nobody".
    std::string blamed(std::string const& name) {
        try {
            call(builtin(name), 0);
        } catch (UserError const& error) {
            return Brennvik::Dispatcher::GetBuiltinName(error).value_or("nobody");
        }
        return "no error";
    }

    std::vector<std::string> which(std::string const& name) {
        char16_t const *path, *short_path, *comment;
        EXPECT_TRUE(builtin(name)->get_which(path, short_path, comment));
        return {narrow(path), narrow(short_path), narrow(comment)};
    }
};

struct NamedError : UserError, gnutil::except::INamedFuncException {
    using UserError::UserError;
};

TEST_F(BuiltinHandleTest, ErrorIsLaidToTheInnermostBuiltinThatUsersMaySee) {
    add_library("lib", {.functions = {Function("inner"), Function("outer"), Function("_hidden"),
                                      Function("wrapper"), Function("named")}});
    on("call inner", [] { throw UserError("test:inner", u"text"); });
    on("call _hidden", [] { throw UserError("test:hidden", u"text"); });
    on("call named", [] { throw NamedError("test:named", u"text"); });
    on("call outer", [&] { call(builtin("inner"), 0); });
    on("call wrapper", [&] { call(builtin("_hidden"), 0); });
    matrix::setErrorMode(1);

    EXPECT_EQ(blamed("_hidden"), "nobody");
    EXPECT_EQ(blamed("named"), "nobody");
    EXPECT_EQ(matrix::getLastError().id, "");
    EXPECT_EQ(blamed("wrapper"), "wrapper");
    EXPECT_EQ(blamed("outer"), "inner");
    EXPECT_EQ(matrix::getLastError().id, "test:inner");
    EXPECT_THAT(narrow(matrix::getLastError().message), HasSubstr("inner"));
}

TEST_F(BuiltinHandleTest, WhichTextsShowLocationClassAndWhetherItIsOnThePath) {
    std::string const method = R"("type": "char")";
    add_library("lib",
                {.functions = {Function("on", "", "local"), Function("off", "", "a/b"),
                               Function("m_on", method, "local"), Function("m_off", method, "a/b"),
                               Function("secret"), Function("m_secret", method)}});
    auto const at = [&](std::string const& place, char const* comment) {
        std::string const text = "built-in (" + root.path("toolbox/" + place) + ")";
        return ElementsAre(text, text, comment);
    };

    EXPECT_THAT(which("on"), at("local/on", "(null)"));
    EXPECT_THAT(which("off"), at("a/b/off", "(not on path)"));
    EXPECT_THAT(which("m_on"), at("local/@char/m_on", "char method"));
    EXPECT_THAT(which("m_off"), at("a/b/@char/m_off", "char method (not on path)"));
    EXPECT_THAT(which("secret"),
                ElementsAre("built-in (undocumented)", "built-in (undocumented)", "(null)"));
    EXPECT_THAT(which("m_secret"), ElementsAre("built-in (undocumented char method)",
                                               "built-in (undocumented)", "char method"));
}

TEST_F(BuiltinHandleTest, CountsAreAnsweredOnlyWhenTheInputsAreStated) {
    add_library("lib", {.functions = {Function("stated", R"("nargin": 2)"),
                                      Function("unstated", R"("nargout": 1)")}});
    std::array counts = {0, 0};

    auto const error = error_of([&] { builtin("unstated")->narginout(&counts[0], &counts[1]); });
    EXPECT_EQ(error.id, "GANTRO:narginout:doesNotApply");
    EXPECT_THAT(error.text, HasSubstr("unstated"));
    EXPECT_THAT(counts, ElementsAre(0, 0));
    builtin("stated")->narginout(&counts[0], &counts[1]);
    EXPECT_THAT(counts, ElementsAre(2, 255));
}

TEST_F(BuiltinHandleTest, FunctionObjectIsLoadedOnRequestAndLivesAsLongAsItsHandle) {
    add_library("lib", {.functions = {Function("f")}});

    auto const function = builtin("f")->getBuiltinFcn();
    module_of("f").unload();
    EXPECT_FALSE(function.expired());
    stop();
    EXPECT_TRUE(function.expired());
}

TEST_F(BuiltinHandleTest, OnlyHandlesOfLibrariesAreBuiltins) {
    add_library("lib", {.functions = {Function("f")}});
    Gfh_GANTRO_fn* const other = (new FakeModule(dispatcher()))->add("other");

    EXPECT_TRUE(gd_is_fh_builtin(builtin("f")));
    EXPECT_TRUE(gd_is_fh_builtin(lookup("f")));
    EXPECT_FALSE(gd_is_fh_builtin(other));
    EXPECT_FALSE(gd_is_fh_builtin(other->lookup()));
    EXPECT_FALSE(gd_is_fh_builtin(lookup("undefined")));
    EXPECT_FALSE(gd_is_fh_builtin(static_cast<Gfunction_handle*>(nullptr)));
}

}  // namespace
}  // namespace test
