#pragma once

#include "platform/storage/working_folder.hpp"

namespace Brennvik::current_working_folder {

/// Where a path or IRI text leads from the active context's working folder. Unlike `absolutize` it
/// keeps "..", whose meaning after a link only the disk knows. Raises vfs::InvalidIRIException.
velmar::storage::vfs::AbsoluteIRI Locate(std::u16string_view text);

}  // namespace Brennvik::current_working_folder
