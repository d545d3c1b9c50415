/*
 * Attaches a builtin's name to an exception and words the last error with it. The name travels
 * inside the exception as a `boost::error_info` and is read back by that same type. Setting the
 * last error does not read this annotation but takes the name as an argument, so the two steps do
 * not depend on each other.
 */
#include "g_dispatcher2/error_annotation.hpp"

#include <boost/exception/get_error_info.hpp>
#include <boost/exception/info.hpp>

#include "g_dispatcher2/messages.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/text/convert.hpp"

namespace Brennvik::Dispatcher {

using velmar::core::except::IUserException;

// Never defined: it only sets this annotation's type apart from others that hold a string.
struct tagBuiltinName;

namespace {

using BuiltinNameInfo = boost::error_info<tagBuiltinName, std::string>;

std::u16string FormatErrorUsingMessage(std::string const& builtin_name,
                                       std::u16string const& message) {
    // Fetched from the catalog at the first call and reused from then on.
    static std::u16string const prefix =
        tq::i18n::MessageCatalog::get_message(GANTRO::legacy_two_part::error_using()) + u' ';
    return prefix + tq::i18n::utf8_to_ustring(builtin_name) + u'\n' + message;
}

}  // namespace

boost::optional<std::string> GetBuiltinName(IUserException const& error) {
    if (std::string const* name = boost::get_error_info<BuiltinNameInfo>(error)) return *name;
    return boost::none;
}

bool HasBuiltinName(IUserException const& error) { return GetBuiltinName(error).has_value(); }

void AnnotateWithBuiltinName(IUserException& error, std::string const& name) {
    // A second name replaces the first.
    error << BuiltinNameInfo(name);
}

void SetLastError(IUserException& error, std::string builtin_name) {
    // In error mode 0 the last error stays as it was.
    if (matrix::getErrorMode() == 0) return;
    matrix::setLastError(error.GetID(), FormatErrorUsingMessage(builtin_name, error.GetMessage()),
                         nullptr);
}

}  // namespace Brennvik::Dispatcher
