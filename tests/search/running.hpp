#pragma once

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/call_frame.hpp"

namespace test {

/// Makes a function the running one for a scope, with its module loaded.
class Running {
public:
    explicit Running(Gfh_GANTRO_fn* function)
        : frame_(function, false, Gdispatcher::getDispatcher(), true) {
        function->get_LoadModule()->load();
    }

private:
    gdFunctionCallProtectedDispatcher frame_;
};

}  // namespace test
