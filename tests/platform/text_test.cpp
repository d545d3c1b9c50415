#include <array>
#include <gmock/gmock.h>
#include <sstream>

#include "platform/console/console.hpp"
#include "platform/context/context.hpp"
#include "platform/names/namehash.hpp"
#include "platform/text/convert.hpp"
#include "platform/text/letter_case.hpp"

namespace {

using namespace tq::i18n;
using namespace std::string_literals;

std::u16string const kLoneSurrogate = {u'a', 0xD83D, u'b'};

TEST(Conversion, WellFormedTextSurvivesTheRoundTrip) {
    std::pair<std::string, std::u16string> const texts[] = {
        {"", u""}, {"plain", u"plain"}, {"é€😀", u"é€😀"}, {"a\0b"s, u"a\0b"s}};
    codecvt_ustring_to_string const encoder("", false);
    codecvt_string_to_ustring const decoder("", false);
    for (auto const& [narrow, wide] : texts) {
        EXPECT_EQ(ustring_to_utf8(wide), narrow);
        EXPECT_EQ(utf8_to_ustring(narrow), wide);
        EXPECT_EQ(encoder.convert(wide), narrow);
        EXPECT_EQ(decoder.convert(narrow), wide);
    }
}

TEST(Conversion, IllFormedTextIsReplacedOrRefused) {
    std::pair<std::string, std::u16string> const texts[] = {
        {"a\xFFz", u"a\uFFFDz"},
        {"cut\xE2\x82", u"cut\uFFFD"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},             // an overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}};  // a surrogate
    codecvt_string_to_ustring const strict("UTF-8", false);
    for (auto const& [narrow, replaced] : texts) {
        EXPECT_EQ(utf8_to_ustring(narrow), replaced);
        EXPECT_EQ(codecvt_string_to_ustring("UTF-8").convert(narrow), replaced);
        EXPECT_THROW(strict.convert(narrow), ConversionError);
        EXPECT_EQ(strict.convert("fine"), u"fine");
    }
    EXPECT_EQ(ustring_to_utf8(kLoneSurrogate), "a\uFFFDb");
    EXPECT_EQ(codecvt_ustring_to_string("UTF-8").convert(kLoneSurrogate), "a\uFFFDb");
    EXPECT_THROW(codecvt_ustring_to_string("UTF-8", false).convert(kLoneSurrogate),
                 ConversionError);
}

TEST(Conversion, OtherCharacterSetsHaveTheirOwnRange) {
    EXPECT_EQ(codecvt_ustring_to_string("ISO-8859-1").convert(u"é"), "\xE9");
    EXPECT_THROW(codecvt_ustring_to_string("US-ASCII", false).convert(u"é"), ConversionError);
    EXPECT_THROW(codecvt_string_to_ustring("no such set"), ConversionError);
    EXPECT_EQ(to_ascii(u"a\x7F"), "a\x7F");
    EXPECT_EQ(to_ascii(u"a\x80"), std::nullopt);
}

TEST(LetterCase, MappingKeepsTheLengthAndRespectsTheBuffer) {
    EXPECT_EQ(to_lower(u"ÄbC𐐀İ"), u"äbc𐐨i");
    EXPECT_EQ(to_lower(kLoneSurrogate), kLoneSurrogate);

    std::array<char16_t, 2> small{};
    EXPECT_EQ(detail::transform(u"ABC", to_lower, small), 3u);
    EXPECT_THAT(small, testing::Each(u'\0'));

    EXPECT_EQ(detail::compare(u"Äb", u"äB", case_insensitive), 0);
    EXPECT_LT(detail::compare(u"a", u"B", case_insensitive), 0);
    EXPECT_GT(detail::compare(u"a", u"B", case_sensitive), 0);
}

TEST(Names, CaseBlindHashAgreesWithTheLowerCaseForm) {
    for (std::string const name : {"MixedCase", "ÄÖ𐐀", "\u212Aelvin", "Bad\xE2\x82Z"}) {
        EXPECT_EQ(kt_hash_stringi(name), kt_hash_stringi(to_string(to_lower(to_ustring(name)))));
    }
    EXPECT_NE(kt_hash_stringi("ab"), kt_hash_stringi("ba"));
}

TEST(Names, EqualTextsKeepOneAddressAsTheTableGrows) {
    _namehash_context names;
    char const* first = kt_namehash_add(&names, std::string_view("first and more", 5));
    for (int i = 0; i < 5000; ++i) kt_namehash_add(&names, "name" + std::to_string(i));

    EXPECT_STREQ(first, "first");
    EXPECT_EQ(kt_namehash_add(&names, "first\0ignored"s), first);
    EXPECT_NE(kt_namehash_add(&names, "First"), first);
}

TEST(Console, WritesUtf8InOrderEvenWhenAPairIsSplit) {
    velmar::jvr::Context context;
    velmar::jvr::ActiveContext const active(&context);
    std::ostringstream console;
    services::io::SetConsole(&console);

    services::io::uout() << u"é " << u"😀"[0] << u"😀"[1] << services::io::uendl;
    ktPrintf("%s %d", std::string(5000, 'x').c_str(), 7);

    EXPECT_EQ(console.str(), "é 😀\n" + std::string(5000, 'x') + " 7");
}

}  // namespace
