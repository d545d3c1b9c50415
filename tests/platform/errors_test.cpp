/*
 * Checks the texts of messages, the classes and identifiers of the errors raised from them, and
 * where warnings go. The list of messages is read from the library's own header at run time, so a
 * newly declared message is covered without a change here. text_of() gives the catalog's text,
 * which the error tests also use as the expected what().
 */
#include <boost/algorithm/string.hpp>
#include <fstream>
#include <gmock/gmock.h>

#include "platform/context/context.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/errors/raise.hpp"
#include "platform/text/convert.hpp"

namespace {

using nomra_core::MsgID;
using testing::HasSubstr;
using testing::Not;
using velmar::core::except::Exception;
using velmar::core::except::IUserException;

std::string text_of(MsgID const& message) {
    return tq::i18n::to_string(tq::i18n::MessageCatalog::get_message(message));
}

/// Every message that the library declares, with the arguments "<0>", "<1>", ...
std::vector<MsgID> declared_messages() {
    std::vector<MsgID> messages;
    std::ifstream header(MESSAGES_HEADER);
    std::string component;
    for (std::string line; std::getline(header, line);) {
        std::vector<std::string> words;
        // A line such as GANTRO_MESSAGE(Name, 2) gives the words "GANTRO_MESSAGE", "Name" and "
        // 2"; stoi skips the space. An empty line still gives one empty word, so words[0] exists.
        boost::split(words, line, boost::is_any_of("\"(,)"));
        // The component applies to the declarations that follow it, up to the next such line.
        if (words[0] == "inline constexpr char kComponent[] = ") component = words.at(1);
        if (words[0] != "GANTRO_MESSAGE") continue;

        std::vector<nomra_core::MessageArgument> arguments;
        for (int i = 0; i < std::stoi(words.at(2)); ++i) {
            arguments.emplace_back('<' + std::to_string(i) + '>');
        }
        messages.emplace_back(component, words[1], arguments);
    }
    return messages;
}

TEST(Catalog, EveryMessageOfTheLibraryHasATextThatShowsAllItsArguments) {
    auto const messages = declared_messages();
    // Guards against a header that was not found or not understood, with which the loop below
    // would pass without checking anything.
    ASSERT_GE(messages.size(), 40u);
    for (MsgID const& message : messages) {
        std::string const text = text_of(message);
        // A message without a text falls back to its identifier and arguments, as
        // "some:component:unknown a 2" does below, so an identifier in the text means a missing
        // entry. A brace left over means a placeholder that was not filled.
        EXPECT_THAT(text, Not(HasSubstr(message.id())));
        EXPECT_THAT(text, Not(HasSubstr("{"))) << message.id();
        for (auto const& argument : message.arguments()) {
            EXPECT_THAT(text, HasSubstr(std::get<std::string>(argument.value))) << message.id();
        }
    }
}

TEST(Catalog, ArgumentsOfEveryKindAreInsertedAsTheyAre) {
    // The {1} inside the first argument must survive: arguments are inserted once and not searched
    // for placeholders again. The number gets no thousands separators.
    EXPECT_EQ(text_of({"GANTRO:dispatcher", "InexactCaseMatch", {"it's {1}", u"é", 1234567}}),
              "No function is named \"it's {1}\". \"é\", in 1234567, differs only in letter case.");
    EXPECT_EQ(text_of({"some:component", "unknown", {"a", 2}}), "some:component:unknown a 2");
}

TEST(Raise, AnErrorKeepsItsClassWhateverItsIdentifier) {
    // A class derived from MsgID. The error must be thrown as Exception<Refusal>, so that a catch
    // of that exact class works, and not as an exception of the base.
    struct Refusal : MsgID {
        Refusal() : MsgID("GANTRO:gtasks:constraints", "DisallowedClass", {"Shape"}) {}
    };
    EXPECT_THROW(gxErrMsgId(Refusal()), Exception<Refusal>);
    try {
        // The second constructor argument replaces only the identifier; the text still comes from
        // the message.
        matrix::detail::do_legacy_gx_error(Exception<Refusal>(Refusal(), "other:id"));
    } catch (Exception<Refusal> const& error) {
        EXPECT_EQ(error.GetID(), "other:id");
        EXPECT_EQ(error.what(), text_of(Refusal()));
    }
}

TEST(Raise, EachArityErrorHasItsIdentifierAndAText) {
    // Plain function pointers, because each error is raised twice: once for its identifier and
    // once for its text.
    std::pair<void (*)(), std::string> const errors[] = {
        {matrix::detail::error_maxlhs, "GANTRO:maxlhs"},
        {matrix::detail::error_maxrhs, "GANTRO:maxrhs"},
        {matrix::detail::error_minrhs, "GANTRO:minrhs"}};
    for (auto const& [raise, id] : errors) {
        EXPECT_THAT(raise,
                    testing::Throws<IUserException>(testing::Property(&IUserException::GetID, id)));
        EXPECT_THAT(raise, testing::ThrowsMessage<std::exception>(HasSubstr("The call")));
    }
}

TEST(Raise, WarningsReachTheHandlerOfTheirContextElseStandardError) {
    velmar::jvr::Context context;
    std::vector<std::string> heard;
    {
        velmar::jvr::ActiveContext const active(&context);
        matrix::setWarningHandler([&](auto const& id, auto const&) { heard.push_back(id); });
        gxWarningMsgId({"in", "context"});
    }
    testing::internal::CaptureStderr();
    gxWarningMsgId({"GANTRO:dispatcher", "loadLibrary", {"text"}});

    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: GANTRO:dispatcher:loadLibrary: text\n");
    EXPECT_THAT(heard, testing::ElementsAre("in:context"));
}

}  // namespace
