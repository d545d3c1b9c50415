#pragma once

#include <string>
#include <vector>

#include "platform/bundles/any.hpp"
#include "platform/bundles/bundle.hpp"

namespace velmar::cppmicroservices {

/// The bundles of a folder, in the order of their file names: every NAME.so that has a NAME.json
/// beside it, under the symbolic name NAME. No library is opened.
///
/// Raises tq::filesystem::InvalidArgument, naming the folder or file, when the folder cannot be
/// listed or a manifest is not a JSON object.
BVG_EXPORT std::vector<::cppmicroservices::Bundle> install(std::u16string const& folder);

/// Starting is lazy: a bundle's code first runs when its services are asked for.
inline std::vector<::cppmicroservices::Bundle> installAndStart(std::u16string const& folder) {
    return install(folder);
}

}  // namespace velmar::cppmicroservices
