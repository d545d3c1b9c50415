#pragma once

#include <string>
#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"

namespace host {

/// The path of what the name means to the running function, or null.
BVG_EXPORT char16_t const* which(Gdispatcher& dispatcher, std::u16string const& name);

/// That path first, then those of all else that the name could mean.
BVG_EXPORT std::vector<char16_t const*> which_all(Gdispatcher& dispatcher,
                                                  std::u16string const& name);

}  // namespace host
