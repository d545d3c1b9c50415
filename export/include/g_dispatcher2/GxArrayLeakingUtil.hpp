// The check that a call frees or returns every array it makes; see docs/array-leaks.md.
#pragma once

#include <memory>
#include <span>

#include "platform/arrays/array.hpp"

namespace Brennvik {

/// The switches of the check, one set for each context.
struct GxArrayLeakInfo {
    bool leaking_found = false;
    bool leak_indicator = false;
    bool assert_when_found = false;
};

/// Tracks the arrays that are made while it lives, on the stack of the calling thread.
///
/// It is active when it was requested and the leak indicator was on at its construction; otherwise
/// it does nothing. A leak is never an error of the call: it sets a flag and, if the host asked for
/// that, stops the process.
class BVG_EXPORT builtin_leak_assert_guard {
public:
    explicit builtin_leak_assert_guard(bool requested) {
        if (requested && GetGxArrayLeakIndicator()) open();
    }

    bool is_active() const { return context_ != nullptr; }

    /// Both look for a leak; the first is for a call whose outputs are raw arrays.
    void CheckAndReportLeakingArray(int nout, gxArray_tag** outs);
    void ReportLeakingArray();
    /// Stops tracking now. What is still tracked is freed, except `keep`.
    void release(std::span<gxArray_tag* const> keep);

    /// Whether calls are checked.
    static bool GetGxArrayLeakIndicator();
    static void SetGxArrayLeakIndicator(bool on);
    /// Whether a leak was seen. No further one is reported until this is cleared.
    static bool GetIsGxArrayLeaking();
    static void SetIsGxArrayLeaking(bool leaking);
    /// Whether a leak stops the process.
    static bool GetShouldAssertWhenFindLeak();
    static void SetShouldAssertWhenFindLeak(bool stop);

private:
    class LeakCheckContext;
    struct CloseContext {
        void operator()(LeakCheckContext* context) const noexcept;
    };

    void open();

    std::unique_ptr<LeakCheckContext, CloseContext> context_;
};

}  // namespace Brennvik
