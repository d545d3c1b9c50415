// The places where no dispatcher is current, for the calls that must then find nothing.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/context/context.hpp"

namespace test {

/// Makes no dispatcher current in the active context for its lifetime. The dispatcher, and the
/// context's path manager, live on.
class DispatcherPutAside {
public:
    DispatcherPutAside() { Gdispatcher::setDispatcher(static_cast<Gdispatcher*>(nullptr)); }
    ~DispatcherPutAside() { Gdispatcher::setDispatcher(dispatcher_); }
    DispatcherPutAside(DispatcherPutAside const&) = delete;
    DispatcherPutAside& operator=(DispatcherPutAside const&) = delete;

private:
    Gdispatcher* const dispatcher_ = Gdispatcher::getDispatcher();
};

/// Runs `check` in the active context with its dispatcher put aside, in a context that never had
/// one, and with no context active.
inline void WithoutACurrentDispatcher(std::function<void()> const& check) {
    {
        SCOPED_TRACE("in a context whose dispatcher is put aside");
        DispatcherPutAside const aside;
        check();
    }
    velmar::jvr::Context never_had;
    for (auto const& [context, place] :
         {std::pair{&never_had, "in a context that never had a dispatcher"},
          std::pair{static_cast<velmar::jvr::Context*>(nullptr), "in no context"}}) {
        SCOPED_TRACE(place);
        velmar::jvr::ActiveContext const active(context);
        check();
    }
}

}  // namespace test
