#include "platform/text/letter_case.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace tq::i18n {

std::u16string LowerCase::operator()(std::u16string_view text) const {
    std::u16string lower(text.size(), u'\0');
    detail::transform(text, *this, lower);
    return lower;
}

std::size_t detail::transform(std::u16string_view text, LowerCase, std::span<char16_t> out) {
    if (out.size() < text.size()) return text.size();
    std::size_t written = 0;
    for (std::size_t read = 0; read < text.size();) {
        UChar32 character;
        U16_NEXT(text, read, text.size(), character);
        UChar32 const lower = u_tolower(character);
        U16_APPEND_UNSAFE(out, written, lower);
    }
    return written;
}

int detail::compare(std::u16string_view a, std::u16string_view b, CasePolicy policy) {
    return policy == case_sensitive ? a.compare(b) : to_lower(a).compare(to_lower(b));
}

int lcctype::strcmp(char16_t const* a, char16_t const* b) { return u_strcmp(a, b); }

}  // namespace tq::i18n
