// The calling thread's converters, made on first request and kept until the thread ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/convert.hpp"

tq::i18n::codecvt_ustring_to_string& GetThreadCodecvtUstringToString(std::string const& charset);
tq::i18n::codecvt_string_to_ustring& GetThreadCodecvtStringToUstring(std::string const& charset);

std::string gdUtf16ToUtf8(std::u16string_view text);
std::u16string gdUtf8ToUtf16(std::string_view text);
/// To the host's default character set.
std::string gdUtf16ToDefault(std::u16string_view text);
