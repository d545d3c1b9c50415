// Conversions between UTF-16 and narrow text. Ill-formed input is replaced or refused.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace tq::i18n {

/// An unknown character set, or text that a strict converter cannot represent.
class BVG_EXPORT ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
class Converter;
}

/// Converts UTF-16 to one character set. Costly to make; used by one thread at a time.
class BVG_EXPORT codecvt_ustring_to_string {
public:
    /// An empty name means the default character set. With `substitute`, what cannot be converted
    /// is replaced; without it, it raises ConversionError.
    explicit codecvt_ustring_to_string(std::string const& charset, bool substitute = true);
    ~codecvt_ustring_to_string();
    std::string convert(std::u16string_view text) const;

private:
    std::unique_ptr<detail::Converter> converter_;
};

/// The opposite direction of codecvt_ustring_to_string, under the same rules.
class BVG_EXPORT codecvt_string_to_ustring {
public:
    explicit codecvt_string_to_ustring(std::string const& charset, bool substitute = true);
    ~codecvt_string_to_ustring();
    std::u16string convert(std::string_view text) const;

private:
    std::unique_ptr<detail::Converter> converter_;
};

/// To and from UTF-8, with U+FFFD in place of what is ill-formed. These need no converter object.
BVG_EXPORT std::u16string utf8_to_ustring(std::string_view text);
BVG_EXPORT std::string ustring_to_utf8(std::u16string_view text);

/// To and from the default character set, replacing what cannot be converted.
BVG_EXPORT std::u16string to_ustring(std::string_view text);
BVG_EXPORT std::string to_string(std::u16string_view text);

/// Nothing when the text holds a character outside ASCII.
BVG_EXPORT std::optional<std::string> to_ascii(std::u16string_view text);

}  // namespace tq::i18n
