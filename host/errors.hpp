// The host's own errors, and how any error is shown.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.hpp"

namespace host {

namespace error_id {
inline constexpr char kBadArgument[] = "host:badArgument";
inline constexpr char kRemovedFunction[] = "host:removedFunction";
inline constexpr char kSyntax[] = "host:syntax";
inline constexpr char kTooDeep[] = "host:tooDeep";
inline constexpr char kUnexpected[] = "host:unexpected";
inline constexpr char kUnknownClass[] = "host:unknownClass";
inline constexpr char kUnreadableFile[] = "host:unreadableFile";
}  // namespace error_id

/// An error or a warning, in UTF-8.
struct Diagnostic {
    std::string id;
    std::string text;
};

/// Throws a UserError.
[[noreturn]] BVG_EXPORT void fail(char const* id, std::string_view text);

/// The exception being handled. One that has no identifier gets kUnexpected.
BVG_EXPORT Diagnostic current_error();

}  // namespace host
