// The outputs of a call, in the two forms in which a caller may ask for them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/GxArrayLeakingUtil.hpp"

/// The entries that count after a call: those asked for, or else the optional first one.
inline std::span<gxArray_tag*> ReturnedOutputs(int nout, gxArray_tag** outs) {
    if (nout < 0) return {};
    return {outs, nout == 0 && outs[0] ? 1 : static_cast<std::size_t>(nout)};
}

/// The caller's inputs, which a function may pass through as outputs but never owns.
using Inputs = std::span<gxArray_tag* const>;

/// The function writes straight into the caller's entries.
class RawOutputs {
public:
    RawOutputs(int nout, gxArray_tag** outs, Inputs inputs)
        : nout_(nout), outs_(outs), inputs_(inputs) {
        if (nout >= 0) outs[0] = nullptr;
        if (nout > 1) std::fill(outs + 1, outs + nout, nullptr);
    }

    gxArray_tag** entries() { return outs_; }

    /// Gives the caller what `function` returned, and checks it.
    void deliver(Gfh_GANTRO_fn const& function, Brennvik::builtin_leak_assert_guard& guard) {
        if (!ReturnedOutputs(nout_, outs_).empty()) accept_returned(function);
        if (guard.is_active()) {
            guard.CheckAndReportLeakingArray(nout_, outs_);
            guard.release(ReturnedOutputs(nout_, outs_));
        }
    }

    /// For an error after delivery. Returned values are on no array list any more, and a caller
    /// takes no outputs from a call that failed, so they are destroyed; an input passed through
    /// is only let go, since it stays its caller's.
    void withdraw();

private:
    void accept_returned(Gfh_GANTRO_fn const& function);

    int nout_;
    gxArray_tag** outs_;
    Inputs inputs_;
};

/// The function writes into a list of raw entries, whose arrays then move to the caller's.
class OwningOutputs {
public:
    OwningOutputs(int nout, matrix::unique_gxarray_ptr* outs, Inputs inputs)
        : nout_(nout), outs_(outs), inputs_(inputs) {
        if (nout > kOutputsWithoutAllocation) many_.resize(static_cast<std::size_t>(nout));
    }

    gxArray_tag** entries() { return many_.empty() ? few_ : many_.data(); }

    void deliver(Gfh_GANTRO_fn const& function, Brennvik::builtin_leak_assert_guard& guard) {
        if (!ReturnedOutputs(nout_, entries()).empty()) accept_returned(function);
        if (guard.is_active()) guard.ReportLeakingArray();
    }

    /// For an error after delivery. The caller's entries keep, and in time free, what was
    /// delivered; the copy of an input passed through goes at once.
    void withdraw();

private:
    static constexpr int kOutputsWithoutAllocation = 8;

    void accept_returned(Gfh_GANTRO_fn const& function);
    /// For an error before delivery: the caller's entries stay as they were, and what the function
    /// made and the copies made for it go.
    void discard(std::span<gxArray_tag*> returned) noexcept;

    int nout_;
    matrix::unique_gxarray_ptr* outs_;
    Inputs inputs_;
    gxArray_tag* few_[kOutputsWithoutAllocation] = {};
    std::vector<gxArray_tag*> many_;
    std::vector<std::size_t> copies_;  ///< the entries that hold a copy of an input
};

inline RawOutputs PrepareOutputs(int nout, gxArray_tag** outs, Inputs inputs) {
    return {nout, outs, inputs};
}
inline OwningOutputs PrepareOutputs(int nout, matrix::unique_gxarray_ptr* outs, Inputs inputs) {
    return {nout, outs, inputs};
}
