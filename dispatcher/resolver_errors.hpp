#pragma once

#include <vector>

#include "g_dispatcher2/resolver.hpp"

namespace Brennvik::Dispatcher {

/// Keeps the paths of the duplicates, not the handles, which may be gone when it is called.
ErrorRaiser ConflictRaiser(std::vector<Gfh_GANTRO_fn*> const& duplicates);
ErrorRaiser DependencyRaiser(GantroComponents::ComponentDependencyNotRegistered const& error);

}  // namespace Brennvik::Dispatcher
