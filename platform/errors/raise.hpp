// Raising errors and warnings of the language. All state here belongs to the active context.
#pragma once

#include <functional>
#include <string>

#include "platform/errors/exception.hpp"

struct gxArray_tag;

namespace matrix {

/// Non-zero when errors are to be recorded as the last error; 0 in a new context.
BVG_EXPORT int getErrorMode();
BVG_EXPORT void setErrorMode(int mode);

struct LastError {
    std::string id;
    std::u16string message;
};
/// `details` may be null; this host keeps none.
BVG_EXPORT void setLastError(std::string const& id, std::u16string const& message,
                             gxArray_tag const* details);
BVG_EXPORT LastError getLastError();

/// Receives each warning. Without one, "warning: ID: text" goes to standard error.
using WarningHandler = std::function<void(std::string const& id, std::u16string const& text)>;
BVG_EXPORT void setWarningHandler(WarningHandler handler);

namespace detail {

/// Throws a copy of `error`.
[[noreturn]] BVG_EXPORT void do_legacy_gx_error(velmar::core::except::IUserException const& error);

/// The arity errors "GANTRO:maxlhs", "GANTRO:maxrhs" and "GANTRO:minrhs".
[[noreturn]] BVG_EXPORT void error_maxlhs();
[[noreturn]] BVG_EXPORT void error_maxrhs();
[[noreturn]] BVG_EXPORT void error_minrhs();

}  // namespace detail
}  // namespace matrix

template <class Message>
[[noreturn]] void gxErrMsgId(Message const& message) {
    matrix::detail::do_legacy_gx_error(velmar::core::except::Exception<Message>(message));
}

BVG_EXPORT void gxWarningMsgId(nomra_core::MsgID const& message);
