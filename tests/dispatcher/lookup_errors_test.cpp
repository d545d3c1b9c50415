#include "dispatcher/lookup_errors.hpp"

#include "g_dispatcher2/error_annotation.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/errors/catalog.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

namespace legacy = GANTRO::legacy_two_part;
using Brennvik::Dispatcher::AnnotateWithBuiltinName;
using Brennvik::Dispatcher::GetBuiltinName;
using nomra_core::MsgID;
using velmar::core::except::IMsgIDException;

struct LookupErrorsTest : test::ScriptedWorldTest {
    /// Expects that calling `handle` raises `message`, under `id` if that is given.
    void expect_error(Gfunction_handle* handle, MsgID const& message, std::string const& id = {}) {
        try {
            call(handle, 0);
            ADD_FAILURE() << "no " << message.id();
        } catch (IMsgIDException const& error) {
            EXPECT_EQ(error.GetID(), id.empty() ? message.id() : id);
            EXPECT_EQ(error.GetMsgID().id(), message.id());
            EXPECT_TRUE(error.GetMsgID().arguments() == message.arguments())
                << test::narrow(error.GetMessage());
            builtin_name = GetBuiltinName(error).value_or("(none)");
        }
    }

    std::string builtin_name;
};

TEST_F(LookupErrorsTest, UndefinedFunctionIsWordedForTheNameAndTheCall) {
    std::string const id = "GANTRO:UndefinedFunction";
    expect_error(lookup("f"), legacy::UndefinedFunctionText(u"f"), id);
    expect_error(lookup("f", nullptr, {"char"}), legacy::UndefinedFunctionTextCommandFunction(u"f"),
                 id);
    expect_error(lookup("path"), legacy::UndefinedFunctionTextPathMayBeBad(), id);
    expect_error(lookup("help", nullptr, {"char"}), legacy::UndefinedFunctionTextPathMayBeBad(),
                 id);
}

TEST_F(LookupErrorsTest, BuiltinThatNeedsArgumentsIsNamedInTheErrorAndTheLastError) {
    dispatcher().add_Builtin(unlisted_function("area"), nullptr);
    expect_error(lookup("area"), legacy::minrhs());
    EXPECT_EQ(builtin_name, "area");
    EXPECT_EQ(matrix::getLastError().id, "");

    matrix::setErrorMode(1);
    expect_error(lookup("area"), legacy::minrhs());
    using Catalog = tq::i18n::MessageCatalog;
    EXPECT_EQ(matrix::getLastError().id, legacy::minrhs().id());
    EXPECT_EQ(matrix::getLastError().message, Catalog::get_message(legacy::error_using()) +
                                                  u" area\n" +
                                                  Catalog::get_message(legacy::minrhs()));
}

TEST_F(LookupErrorsTest, CaseMismatchTellsAWrongNameFromAWrongExtension) {
    write("a/Foo.g");
    write("a/f.G");
    set_path("a");
    expect_error(lookup("foo"),
                 GANTRO::dispatcher::InexactCaseMatch("foo", "Foo", upath("a/Foo.g")));
    expect_error(lookup("f"),
                 GANTRO::dispatcher::InexactCaseMatchForExtension(
                     "f", u".g", upath("a/f.G"), "f", u".G", "f", u".g", "f", u".g", "f", u".g"));
}

TEST_F(LookupErrorsTest, CaseMismatchOfARedirectNamesTheFileBehindIt) {
    auto* redirect = new test::FakeRedirect(dispatcher(), index("p.foo"));
    redirect->method.full_path = u"/a/+p/Foo.g";
    expect_error(lookup("p.foo"),
                 GANTRO::dispatcher::InexactCaseMatch("p.foo", "Foo", u"/a/+p/Foo.g"));
    EXPECT_THAT(error_of([&] { dispatcher().case_sensitivity_error(u"p.foo", redirect); }).text,
                testing::HasSubstr("/a/+p/Foo.g"));
}

TEST_F(LookupErrorsTest, CaseMismatchOfARedirectThatItsFileKindDeletesNamesTheFile) {
    static std::function<void()> making;
    dispatcher().set_Constructor(intern(u".t"), 1, nullptr,
                                 [](Gdispatcher* dispatcher, char16_t const* path) -> Glm_file* {
                                     if (making) making();
                                     return new test::FakeFileModule(*dispatcher, path);
                                 });
    auto* const redirect = new test::FakeRedirect(dispatcher(), index("p.foo"));
    redirect->method.full_path = upath("a/+p/Foo.t");
    bool deleted = false;
    making = [&] {
        if (!std::exchange(deleted, true)) delete redirect->get_LoadModule();
    };

    auto const error = error_of([&] { dispatcher().case_sensitivity_error(u"p.foo", redirect); });
    making = nullptr;
    EXPECT_TRUE(deleted);
    EXPECT_EQ(error.id, "GANTRO:dispatcher:InexactCaseMatch");
    EXPECT_THAT(error.text, testing::HasSubstr(path("a/+p/Foo.t")));
}

TEST_F(LookupErrorsTest, CaseMismatchOutlivesTheFunctionThatWasFound) {
    write("a/Foo.g");
    set_path("a");
    Gfunction_handle* const error = lookup("foo");
    delete function("a/Foo.g")->get_LoadModule();
    expect_error(error, GANTRO::dispatcher::InexactCaseMatch("foo", "Foo", upath("a/Foo.g")));
}

TEST(CheckedSize, SizeBeyondAnIntIsAnError) {
    EXPECT_EQ(CheckedSizeToInt(2147483647u), 2147483647);
    EXPECT_EQ(test::error_of([] { CheckedSizeToInt(2147483648u); }).id,
              "GANTRO:legacy_two_part:p64bitsize");
}

TEST(ErrorAnnotation, LaterNameReplacesTheEarlier) {
    velmar::core::except::UserError error("test:id", u"text");
    EXPECT_FALSE(Brennvik::Dispatcher::HasBuiltinName(error));
    AnnotateWithBuiltinName(error, "first");
    AnnotateWithBuiltinName(error, "second");
    EXPECT_TRUE(Brennvik::Dispatcher::HasBuiltinName(error));
    EXPECT_EQ(GetBuiltinName(error).value_or(""), "second");
}

}  // namespace
