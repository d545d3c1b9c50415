#include "platform/errors/catalog.hpp"

#include <unicode/msgfmt.h>
#include <vector>

#include "platform/errors/message_texts_internal.hpp"
#include "platform/text/convert.hpp"

namespace tq::i18n {
namespace {

struct ArgumentText {
    icu::UnicodeString operator()(std::int64_t number) const {
        return (*this)(std::to_string(number));
    }
    icu::UnicodeString operator()(std::string const& text) const {
        return icu::UnicodeString::fromUTF8(text);
    }
    icu::UnicodeString operator()(std::u16string const& text) const {
        return {text.data(), static_cast<std::int32_t>(text.size())};
    }
};

std::u16string to_standard(icu::UnicodeString const& text) {
    return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

std::u16string unformatted(nomra_core::MsgID const& message) {
    std::u16string text = utf8_to_ustring(message.id());
    for (auto const& argument : message.arguments()) {
        text += u' ' + to_standard(std::visit(ArgumentText(), argument.value));
    }
    return text;
}

}  // namespace

BvLocale const& BvLocale::global() {
    static constexpr BvLocale locale;
    return locale;
}

std::u16string MessageCatalog::get_message(nomra_core::MsgID const& message,
                                           BvLocale const& locale) {
    char const* const pattern = find_message_pattern(message.id());
    if (!pattern) return unformatted(message);

    std::vector<icu::Formattable> arguments;
    for (auto const& argument : message.arguments()) {
        arguments.emplace_back(std::visit(ArgumentText(), argument.value));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat const format(icu::UnicodeString::fromUTF8(pattern),
                                    icu::Locale(locale.name()), status);
    icu::UnicodeString text;
    icu::FieldPosition no_field;
    format.format(arguments.data(), static_cast<std::int32_t>(arguments.size()), text, no_field,
                  status);
    return U_SUCCESS(status) ? to_standard(text) : unformatted(message);
}

}  // namespace tq::i18n
