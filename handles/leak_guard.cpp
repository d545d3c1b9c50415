#include <boost/core/noncopyable.hpp>
#include <exception>
#include <vector>

#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "handles/outputs.hpp"
#include "platform/arrays/array_lists.hpp"
#include "platform/context/context.hpp"
#include "platform/diagnostics/terminate.hpp"
#include "platform/errors/raise.hpp"

namespace Brennvik {
namespace {

using LeakInfoSlot = velmar::jvr::Slot<GxArrayLeakInfo>;

/// All switches are off until one is set, so reading them makes no record.
bool IsOn(bool GxArrayLeakInfo::*which) {
    GxArrayLeakInfo const* const info = LeakInfoSlot::find();
    return info && info->*which;
}

struct AllocListScope : boost::noncopyable {
    AllocListScope() { matrix::pushAllocListContext(); }
    ~AllocListScope() { matrix::popAllocListContext(); }
};

struct ArrayListScope : boost::noncopyable {
    ArrayListScope() { matrix::pushArrayListContext(); }
    ~ArrayListScope() { matrix::popArrayListContext(keep, std::uncaught_exceptions() != 0); }

    std::vector<gxArray_tag*> keep;
};

struct ErrorModeScope : boost::noncopyable {
    explicit ErrorModeScope(int mode) { matrix::setErrorMode(mode); }
    ~ErrorModeScope() { matrix::setErrorMode(saved); }

    int const saved = matrix::getErrorMode();
};

}  // namespace

/// Fresh lists, under the error mode of the caller.
class builtin_leak_assert_guard::LeakCheckContext {
public:
    explicit LeakCheckContext(int error_mode) : error_mode_(error_mode) {}

    void keep(std::span<gxArray_tag* const> arrays) {
        arrays_.keep.assign(arrays.begin(), arrays.end());
    }

private:
    AllocListScope blocks_;
    ArrayListScope arrays_;
    ErrorModeScope error_mode_;
};

void builtin_leak_assert_guard::CloseContext::operator()(LeakCheckContext* context) const noexcept {
    delete context;
}

void builtin_leak_assert_guard::open() {
    context_.reset(new LeakCheckContext(matrix::getErrorMode()));
}

void builtin_leak_assert_guard::release(std::span<gxArray_tag* const> keep) {
    if (!is_active()) return;
    context_->keep(keep);
    context_.reset();
}

void builtin_leak_assert_guard::CheckAndReportLeakingArray(int nout, gxArray_tag** outs) {
    if (!is_active()) return;

    // While the list is asked, returned values count like the call's other arrays.
    std::vector<gxArray_tag*> lowered;
    for (gxArray_tag* output : ReturnedOutputs(nout, outs)) {
        if (!output || gxGetArrayScope(output) != gxSCOPE_RETURNED) continue;
        lowered.push_back(output);
        gxSetArrayScope(output, gxSCOPE_TEMPORARY);
    }
    ReportLeakingArray();
    for (gxArray_tag* output : lowered) gxSetArrayScope(output, gxSCOPE_RETURNED);
}

void builtin_leak_assert_guard::ReportLeakingArray() {
    if (!is_active() || GetIsGxArrayLeaking() || matrix::isArrayListContextEmpty()) return;

    SetIsGxArrayLeaking(true);
    if (GetShouldAssertWhenFindLeak() && tq_diag_terminate()) {
        velmar::core::diag::terminate(
            "Found at least one gxArray leaking. For information on gxArray leaks see: "
            "docs/array-leaks.md",
            "export/include/g_dispatcher2/GxArrayLeakingUtil", 76,
            "void Brennvik::builtin_leak_assert_guard::ReportLeakingArray()");
    }
}

bool builtin_leak_assert_guard::GetGxArrayLeakIndicator() {
    return IsOn(&GxArrayLeakInfo::leak_indicator);
}

void builtin_leak_assert_guard::SetGxArrayLeakIndicator(bool on) {
    LeakInfoSlot::get().leak_indicator = on;
}

bool builtin_leak_assert_guard::GetIsGxArrayLeaking() {
    return IsOn(&GxArrayLeakInfo::leaking_found);
}

void builtin_leak_assert_guard::SetIsGxArrayLeaking(bool leaking) {
    LeakInfoSlot::get().leaking_found = leaking;
}

bool builtin_leak_assert_guard::GetShouldAssertWhenFindLeak() {
    return IsOn(&GxArrayLeakInfo::assert_when_found);
}

void builtin_leak_assert_guard::SetShouldAssertWhenFindLeak(bool stop) {
    LeakInfoSlot::get().assert_when_found = stop;
}

}  // namespace Brennvik
