// Reading a builtin library's manifest; docs/bundles.md lists its keys.
#pragma once

#include <boost/optional/optional.hpp>
#include <string>

#include "platform/bundles/any.hpp"

class Gdispatcher;
class Glm_builtin;

namespace builtin_cppmicroservices_util {

/// Fills the module and registers its extensions, functions, classes and packages. A violation of
/// the format stops the process, with a message that names `location`.
void readBundleInfo(cppmicroservices::AnyMap const& headers, Gdispatcher* dispatcher,
                    Glm_builtin* module, std::u16string const& location);

/// The text of a value; without `fallback` the key is required. With `T` std::string or int, any
/// kind of value will do; with bool it must be a boolean, and gives "true" or "false". A violation
/// raises a std::logic_error.
template <class T>
std::string getPropertyValue(cppmicroservices::AnyMap const& map, std::string const& key,
                             boost::optional<std::string> const& fallback = boost::none);

}  // namespace builtin_cppmicroservices_util
