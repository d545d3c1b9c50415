#include <random>

#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/file_queries.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/arrays/classes.hpp"
#include "tests/search/running.hpp"
#include "tests/support/world.hpp"

namespace {

struct UserTextsTest : test::WorldTest {
    /// Pieces of real names, the characters that mean something in them, and runs near the limits.
    std::u16string random_text() {
        static std::u16string const kPieces[] = {
            u"f",  u"a", u"p",   u"C",  u"m",       u"private", u"+p/", u"@C/",    u"/",
            u"/",  u".", u"../", u"./", u".g",      u"@",       u"+",   u">",      u"%",
            u"\\", u":", u" ",   u"*",  u"file://", u"é",       u"p.C", u"\xD800", {u'\0'}};
        static constexpr std::size_t kRuns[] = {254, 256, 2047, 4094, 4350};
        std::u16string text;
        for (auto count = random() % 8; count > 0; --count) {
            std::u16string const& piece = kPieces[random() % std::size(kPieces)];
            std::size_t const run = random() % 60 == 0 ? kRuns[random() % std::size(kRuns)] : 1;
            text += run == 1 ? piece : std::u16string(run, piece.front());
        }
        return text;
    }

    void normalize(std::u16string const& text) {
        char const* fields[] = {"file", "filesep", "at"};
        Gprotected_gxArray const record(gxCreateStructMatrix(1, 1, fields));
        for (int i = 0; std::u16string_view value : {text.c_str(), u"/", u"@"}) {
            gxSetFieldByNumber(record.get(), 0, i++, gxCreateString(value));
        }
        bool unresolved;
        gdGetNormalizedFilename(&unresolved, &dispatcher(), record.get(), record.get(), fields);
    }

    std::mt19937 random{1};
};

TEST_F(UserTextsTest, AnyTextGivesAnAnswerOrAnErrorWithAnIdentifier) {
    for (char const* file : {"a/private/m.g", "a/@C/m.g", "a/+p/f.g", "a/+p/@C/m.g"}) write(file);
    write("a/f.g", "import p.*\n1\nfunction m\n1");
    set_path("a");
    gxDefineClass("p.C", class_index("p.C"), "handle");
    test::Running const running(function("a/f.g"));

    std::u16string text;
    std::vector<char16_t> out(gdFileNameCapacity);
    std::function<void()> const never_raising[] = {
        [&] { gdWhichInfo(&dispatcher(), text.c_str(), 0, true, nullptr, false).find(); },
        [&] { gdFindFunctionFromUserSpecifiedName(text.c_str()); },
        [&] { gdIsGantroFile(text.c_str(), out.data(), false); },
        [&] { gdFindFirstFileName(text.c_str(), false, out.data()); },
        [&] { gdClearFunctionsByName(text.c_str()); },
        [&] { call(gdGIsLockedFcn, 1, {test::narrow(text)}); },
        [&] { Brennvik::Dispatcher::IsValidFunctionName(text); },
        [&] { normalize(text); },
    };
    std::function<void()> const raising[] = {
        [&] { gdFindFunction(&dispatcher(), text, true); },
        [&] { gdUnlockFunction(gdAcquireGantroFunction(text.c_str())); },
        [&] {
            call(gdInMem, 1, {"-isloaded", test::narrow(text)});
        },
    };
    for (int round = 0; round < 1000; ++round) {
        text = random_text();
        SCOPED_TRACE(test::narrow(text));
        for (auto const& query : never_raising) {
            ASSERT_EQ(error_of(query).id, "") << "query " << &query - never_raising;
        }
        for (auto const& query : raising) {
            ASSERT_NE(error_of(query).id, host::error_id::kUnexpected) << error_of(query).text;
        }
    }
}

}  // namespace
