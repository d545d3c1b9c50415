// The texts by which users name functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/convert.hpp"

/// The two sides of "file>local".
struct UserText {
    std::u16string file;
    std::u16string local;  ///< empty when no local function is named
};

inline UserText gdSplitUserText(std::u16string_view text) {
    std::size_t const marker = text.find(u'>');
    if (marker == text.npos) return {std::u16string(text), {}};
    return {std::u16string(text.substr(0, marker)), std::u16string(text.substr(marker + 1))};
}

/// Nothing for a text with a character outside ASCII, or with a zero, which would cut it short.
inline std::optional<std::string> gdToAsciiName(std::u16string_view text) {
    if (text.find(u'\0') != text.npos) return std::nullopt;
    return tq::i18n::to_ascii(text);
}
