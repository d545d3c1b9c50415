/*
 * Pins down what may be shared: equal texts share one stored copy, and each thread gets one
 * converter per character set.
 */
#include <gmock/gmock.h>
#include <thread>

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/ustring_namehash.hpp"

namespace {

TEST(UnicodeNames, EqualTextsShareOneCopy) {
    dispatcher::ustring_namehash names;
    std::u16string buffer = u"/a/Föö";
    char16_t const* const copy = names.insert(buffer);
    EXPECT_TRUE(names.is_cached(copy));
    EXPECT_FALSE(names.is_cached(buffer.c_str()));

    // Editing the caller's buffer must leave the stored copy alone, so the new text gets a
    // different pointer and the old text still finds the first.
    buffer[3] = u'f';
    EXPECT_NE(names.insert(buffer), copy);
    EXPECT_EQ(names.insert(u"/a/Föö"), copy);
    EXPECT_EQ(names.insert(copy), copy);
    EXPECT_EQ(names.insert(copy + 3), names.insert(u"Föö"));
    EXPECT_EQ(names.insert(nullptr), nullptr);
    EXPECT_FALSE(names.is_cached(nullptr));
}

TEST(Codecs, EachThreadKeepsOneConverterPerCharacterSet) {
    auto const* const mine = &GetThreadCodecvtUstringToString("UTF-8");
    EXPECT_EQ(GetThreadCodecvtUstringToString("ISO-8859-1").convert(u"é"), "\xe9");
    EXPECT_EQ(&GetThreadCodecvtUstringToString("UTF-8"), mine);
    std::thread([&] { EXPECT_NE(&GetThreadCodecvtUstringToString("UTF-8"), mine); }).join();
}

TEST(Codecs, UnknownCharacterSetFailsEveryTime) {
    EXPECT_THROW(GetThreadCodecvtStringToUstring("no such set"), tq::i18n::ConversionError);
    // The first failure must not leave behind an entry that a second call would return.
    EXPECT_THROW(GetThreadCodecvtStringToUstring("no such set"), tq::i18n::ConversionError);
}

}  // namespace
