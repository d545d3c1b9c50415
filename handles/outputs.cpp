#include "handles/outputs.hpp"

#include <utility>

#include "g_dispatcher2/messages.hpp"
#include "platform/errors/catalog.hpp"

namespace {

bool IsUnassigned(gxArray_tag const* array) {
    return !array || array->class_id == gxUNASSIGNED_CLASS;
}

void Destroy(gxArray_tag*& entry) { gxDestroyArray(std::exchange(entry, nullptr)); }

[[noreturn]] void RaiseUnassignedOutputs(char const* name) {
    using namespace GANTRO::legacy_two_part;
    gxErrMsgId(unassignedOutputs(
        tq::i18n::MessageCatalog::get_message(unassignedOutputsTextSimple(name))));
}

bool IsInput(gxArray_tag const* array, Inputs inputs) {
    return std::find(inputs.begin(), inputs.end(), array) != inputs.end();
}

/// Clears the entries that hold an input passed through, so that nothing frees what the caller
/// owns.
void LetGoOfInputs(std::span<gxArray_tag*> outputs, Inputs inputs) {
    for (gxArray_tag*& output : outputs)
        if (output && IsInput(output, inputs)) output = nullptr;
}

/// On an error, the outputs that were not yet marked are destroyed.
void MarkAsReturned(std::span<gxArray_tag*> outputs, Inputs inputs) {
    std::size_t done = 0;
    try {
        for (gxArray_tag* output : outputs) {
            if (output && gxGetArrayScope(output) == gxSCOPE_TEMPORARY)
                gxSetArrayScope(output, gxSCOPE_RETURNED);
            ++done;
        }
    } catch (...) {
        LetGoOfInputs(outputs.subspan(done), inputs);
        for (gxArray_tag*& output : outputs.subspan(done))
            if (output && gxGetArrayScope(output) != gxSCOPE_RETURNED) Destroy(output);
        throw;
    }
}

}  // namespace

bool gdHasUnassignedOutputs(int nout, gxArray_tag** outs) {
    if (nout == 0 && outs[0] && IsUnassigned(outs[0])) Destroy(outs[0]);
    return nout > 0 && std::any_of(outs, outs + nout, IsUnassigned);
}

void gdReportUnassignedOutputs(int nout, gxArray_tag** outs, char const* name) {
    for (int i = 0; i < nout; ++i) Destroy(outs[i]);
    RaiseUnassignedOutputs(name);
}

void RawOutputs::accept_returned(Gfh_GANTRO_fn const& function) {
    auto const returned = ReturnedOutputs(nout_, outs_);
    MarkAsReturned(returned, inputs_);
    if (gdHasUnassignedOutputs(nout_, outs_)) {
        LetGoOfInputs(returned, inputs_);
        gdReportUnassignedOutputs(nout_, outs_, function.get_hfuncname());
    }
}

void RawOutputs::withdraw() {
    auto const returned = ReturnedOutputs(nout_, outs_);
    LetGoOfInputs(returned, inputs_);
    for (gxArray_tag*& output : returned) Destroy(output);
}

void OwningOutputs::accept_returned(Gfh_GANTRO_fn const& function) {
    auto const returned = ReturnedOutputs(nout_, entries());
    // An input passed through stays its caller's, so its entry gets an array of its own: a copy,
    // unless it holds that very input already. Every copy is made before any entry changes, since
    // an entry lets go of what it held and that may be an input that another output passes on.
    try {
        for (std::size_t i = 0; i < returned.size(); ++i) {
            if (returned[i] && returned[i] != outs_[i].get() && IsInput(returned[i], inputs_)) {
                returned[i] = gxCreateSharedDataCopy(returned[i]);
                copies_.push_back(i);
            }
        }
    } catch (...) {
        discard(returned);
        throw;
    }
    // Nothing fails from here on: taking an array over and freeing one cannot.
    for (std::size_t i = 0; i < returned.size(); ++i)
        if (returned[i] != outs_[i].get()) outs_[i] = matrix::from_gantro(returned[i]);
    if (nout_ > 0 && gdHasUnassignedOutputs(nout_, entries())) {
        withdraw();
        RaiseUnassignedOutputs(function.get_hfuncname());
    }
}

void OwningOutputs::discard(std::span<gxArray_tag*> returned) noexcept {
    // An entry that still holds its own array keeps it.
    for (std::size_t i = 0; i < returned.size(); ++i)
        if (returned[i] == outs_[i].get()) returned[i] = nullptr;
    LetGoOfInputs(returned, inputs_);
    for (gxArray_tag*& output : returned) Destroy(output);
    copies_.clear();
}

void OwningOutputs::withdraw() {
    for (std::size_t const copy : copies_) {
        outs_[copy].reset();
        entries()[copy] = nullptr;
    }
}
