#include "host/errors.hpp"

#include "platform/errors/exception.hpp"
#include "platform/text/convert.hpp"

namespace host {

namespace except = velmar::core::except;

void fail(char const* id, std::string_view text) {
    throw except::UserError(id, tq::i18n::utf8_to_ustring(text));
}

Diagnostic current_error() {
    try {
        throw;
    } catch (except::IUserException const& error) {
        return {error.GetID().empty() ? error_id::kUnexpected : error.GetID(),
                tq::i18n::ustring_to_utf8(error.GetMessage())};
    } catch (std::exception const& error) {
        return {error_id::kUnexpected, error.what()};
    } catch (...) {
        return {error_id::kUnexpected, "An error of an unknown kind occurred."};
    }
}

}  // namespace host
