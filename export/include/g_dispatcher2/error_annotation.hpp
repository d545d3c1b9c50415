// Naming the builtin in which an error arose.
#pragma once

#include <boost/optional/optional.hpp>
#include <string>

#include "platform/errors/exception.hpp"

namespace Brennvik::Dispatcher {

BVG_EXPORT boost::optional<std::string> GetBuiltinName(
    velmar::core::except::IUserException const& error);
BVG_EXPORT bool HasBuiltinName(velmar::core::except::IUserException const& error);
/// Replaces an earlier name.
BVG_EXPORT void AnnotateWithBuiltinName(velmar::core::except::IUserException& error,
                                        std::string const& name);
/// Records the error, under a line that names the builtin, when the error mode asks for that.
BVG_EXPORT void SetLastError(velmar::core::except::IUserException& error, std::string builtin_name);

}  // namespace Brennvik::Dispatcher
