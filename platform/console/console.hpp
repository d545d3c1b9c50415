// The console of the active context. Text leaves it as UTF-8.
#pragma once

#include <ostream>
#include <string_view>

#include "platform/export.hpp"

namespace services::io {

/// The standard library has no locale for char16_t: write only UTF-16 text to this stream, and end
/// a line with `uendl`, since std::endl throws std::bad_cast.
BVG_EXPORT std::basic_ostream<char16_t>& uout();
BVG_EXPORT std::basic_ostream<char16_t>& uendl(std::basic_ostream<char16_t>& stream);

/// Sends the console to `destination`, which is borrowed; null restores standard output.
BVG_EXPORT void SetConsole(std::ostream* destination);

}  // namespace services::io

BVG_EXPORT void ktPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
