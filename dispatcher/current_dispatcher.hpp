// Where a dispatcher is current, and what code that has none at hand does when none is.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"

/// Makes no dispatcher current wherever this one is, in every context, active or not. For the
/// dispatcher's destructor.
void LeaveEveryContext(Gdispatcher const& dispatcher);

/// Asks `query` of the current dispatcher. Without one the library knows no function and holds no
/// module, so the answer is the one for "nothing found": a value-initialised answer (null, false,
/// 0, an empty list), or for a query that answers nothing, nothing done.
template <class Query, class... Arguments>
auto gdAskCurrentDispatcher(Query&& query, Arguments&&... arguments) {
    using Answer = std::invoke_result_t<Query, Gdispatcher&, Arguments...>;
    Gdispatcher* dispatcher = Gdispatcher::getDispatcher();
    if (!dispatcher) return Answer();
    return std::invoke(std::forward<Query>(query), *dispatcher,
                       std::forward<Arguments>(arguments)...);
}

/// The modules of the current dispatcher, oldest first; none without one.
std::vector<Glm_GANTRO_fn*> const& gdCurrentModules();
