#include "platform/text/convert.hpp"

#include <algorithm>
#include <boost/numeric/conversion/cast.hpp>
#include <cstdint>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "platform/settings/switches.hpp"

namespace tq::i18n {
namespace {

constexpr UChar32 kReplacementCharacter = 0xFFFD;

std::int32_t icu_length(std::size_t length) { return boost::numeric_cast<std::int32_t>(length); }

void check(UErrorCode status, std::string const& charset) {
    if (U_FAILURE(status)) {
        throw ConversionError("Cannot convert text of the character set \"" + charset +
                              "\": " + u_errorName(status));
    }
}

/// Runs an ICU conversion, which answers the length that it needs. The first guess, one unit for
/// each of the source's, is right for ASCII.
template <class Text, class Conversion>
Text converted(std::size_t source_length, std::string const& charset, Conversion conversion) {
    Text text(source_length, 0);
    if (text.empty()) return text;
    UErrorCode status;
    do {
        status = U_ZERO_ERROR;
        text.resize(conversion(text.data(), icu_length(text.size()), status));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    check(status, charset);
    return text;
}

}  // namespace

class detail::Converter {
public:
    Converter(std::string const& charset, bool substitute)
        : charset_(charset.empty() ? qkGetDefaultCharacterSet() : charset) {
        UErrorCode status = U_ZERO_ERROR;
        icu_.adoptInstead(ucnv_open(charset_.c_str(), &status));
        if (!substitute) {
            ucnv_setFromUCallBack(icu_.getAlias(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                                  nullptr, &status);
            ucnv_setToUCallBack(icu_.getAlias(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                                &status);
        }
        check(status, charset_);
    }

    std::string encode(std::u16string_view text) {
        return converted<std::string>(
            text.size(), charset_, [&](char* out, std::int32_t capacity, UErrorCode& status) {
                return ucnv_fromUChars(icu_.getAlias(), out, capacity, text.data(),
                                       icu_length(text.size()), &status);
            });
    }

    std::u16string decode(std::string_view text) {
        return converted<std::u16string>(
            text.size(), charset_, [&](char16_t* out, std::int32_t capacity, UErrorCode& status) {
                return ucnv_toUChars(icu_.getAlias(), out, capacity, text.data(),
                                     icu_length(text.size()), &status);
            });
    }

private:
    std::string charset_;
    icu::LocalUConverterPointer icu_;
};

codecvt_ustring_to_string::codecvt_ustring_to_string(std::string const& charset, bool substitute)
    : converter_(std::make_unique<detail::Converter>(charset, substitute)) {}

codecvt_ustring_to_string::~codecvt_ustring_to_string() = default;

std::string codecvt_ustring_to_string::convert(std::u16string_view text) const {
    return converter_->encode(text);
}

codecvt_string_to_ustring::codecvt_string_to_ustring(std::string const& charset, bool substitute)
    : converter_(std::make_unique<detail::Converter>(charset, substitute)) {}

codecvt_string_to_ustring::~codecvt_string_to_ustring() = default;

std::u16string codecvt_string_to_ustring::convert(std::string_view text) const {
    return converter_->decode(text);
}

std::u16string utf8_to_ustring(std::string_view text) {
    return converted<std::u16string>(
        text.size(), "UTF-8", [&](char16_t* out, std::int32_t capacity, UErrorCode& status) {
            std::int32_t length = 0;
            u_strFromUTF8WithSub(out, capacity, &length, text.data(), icu_length(text.size()),
                                 kReplacementCharacter, nullptr, &status);
            return length;
        });
}

std::string ustring_to_utf8(std::u16string_view text) {
    return converted<std::string>(
        text.size(), "UTF-8", [&](char* out, std::int32_t capacity, UErrorCode& status) {
            std::int32_t length = 0;
            u_strToUTF8WithSub(out, capacity, &length, text.data(), icu_length(text.size()),
                               kReplacementCharacter, nullptr, &status);
            return length;
        });
}

std::u16string to_ustring(std::string_view text) { return utf8_to_ustring(text); }

std::string to_string(std::u16string_view text) { return ustring_to_utf8(text); }

std::optional<std::string> to_ascii(std::u16string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit > 0x7F; })) {
        return std::nullopt;
    }
    return std::string(text.begin(), text.end());
}

}  // namespace tq::i18n
