#pragma once

#include <algorithm>

#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace test {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// A world with one module, which holds the function `f`.
struct HandleTest : WorldTest {
    ~HandleTest() override { stop(); }

    /// A hook that adds `event` to `events`.
    auto note(std::string event) {
        return [this, event](auto&&...) { events.push_back(event); };
    }

    bool is_listed(Glm_GANTRO_fn const* candidate) {
        auto const& modules = dispatcher().load_modules;
        return std::count(modules.begin(), modules.end(), candidate) > 0;
    }

    std::vector<std::string> events;
    FakeModule* const module = new FakeModule(dispatcher(), u"/m/f.x");
    FakeFunction* const f = module->add("f");
};

/// Runs a hook for each rebind notice.
struct Rebinds : gdPathNotification {
    explicit Rebinds(std::function<void()> hook) : hook(std::move(hook)) {}
    void function_rebind_notification(Gfh_GANTRO_fn*) override { hook(); }

    std::function<void()> hook;
};

/// A hook that raises the error `id`.
inline auto raises(char const* id) {
    return [id](auto&&...) { host::fail(id, "on purpose"); };
}

/// A call whose outputs are the given numbers.
inline FakeCall returns(std::vector<double> values) {
    return [values](int, gxArray_tag** outs, int, gxArray_tag**) {
        for (double value : values) *outs++ = gxCreateDoubleScalar(value);
    };
}

}  // namespace test
