#include "platform/errors/raise.hpp"

#include <cstdio>
#include <utility>

#include "platform/context/context.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/text/convert.hpp"

namespace {

struct ErrorState {
    int mode = 0;
    matrix::LastError last_error;
    matrix::WarningHandler warning_handler;
};
using ErrorSlot = velmar::jvr::ServiceSlot<ErrorState>;

[[noreturn]] void raise_arity_error(char const* mnemonic) {
    gxErrMsgId(nomra_core::MsgID("GANTRO", mnemonic));
}

}  // namespace

namespace matrix {

int getErrorMode() {
    ErrorState const* state = ErrorSlot::find();
    return state ? state->mode : 0;
}

void setErrorMode(int mode) { ErrorSlot::get().mode = mode; }

void setLastError(std::string const& id, std::u16string const& message, gxArray_tag const*) {
    ErrorSlot::get().last_error = {id, message};
}

LastError getLastError() {
    ErrorState const* state = ErrorSlot::find();
    return state ? state->last_error : LastError();
}

void setWarningHandler(WarningHandler handler) {
    ErrorSlot::get().warning_handler = std::move(handler);
}

namespace detail {

void do_legacy_gx_error(velmar::core::except::IUserException const& error) {
    error.rethrow();
    std::terminate();  // the compiler cannot know that no override of `rethrow` returns
}

void error_maxlhs() { raise_arity_error("maxlhs"); }

void error_maxrhs() { raise_arity_error("maxrhs"); }

void error_minrhs() { raise_arity_error("minrhs"); }

}  // namespace detail
}  // namespace matrix

void gxWarningMsgId(nomra_core::MsgID const& message) {
    std::u16string const text = tq::i18n::MessageCatalog::get_message(message);
    ErrorState const* state = ErrorSlot::find();
    // A copy, because a handler may install another.
    if (auto const handler = state ? state->warning_handler : nullptr) {
        handler(message.id(), text);
    } else {
        std::fprintf(stderr, "warning: %s: %s\n", message.id().c_str(),
                     tq::i18n::ustring_to_utf8(text).c_str());
    }
}
