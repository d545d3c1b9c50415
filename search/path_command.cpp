// The command that lists, answers and sets the search path.
#include <boost/core/demangle.hpp>
#include <cxxabi.h>

#include "builtin/text_arguments.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/console/console.hpp"
#include "platform/diagnostics/timer.hpp"
#include "platform/search_path/path_manager.hpp"
#include "platform/text/convert.hpp"

namespace {

using namespace Brennvik::PathManagement;

void ListPath(IPath const& path) {
    using services::io::uendl;
    auto& console = services::io::uout();
    console << uendl << u"\t\tGANTROPATH" << uendl << uendl;
    for (PathEntryPtr const& entry : path.GetEntries()) {
        console << u"\t" << GetStringFromIRI(entry->GetLocation()) << uendl;
    }
}

// Joins the entries in path order with a colon between them: "/a" and "/b" give "/a:/b", and a
// path without entries gives the empty text.
std::u16string JoinPath(IPath const& path) {
    std::u16string text;
    for (PathEntryPtr const& entry : path.GetEntries()) {
        if (!text.empty()) text += u':';
        text += GetStringFromIRI(entry->GetLocation());
    }
    return text;
}

/// For a handler of any exception: the path may not be set, so the command must not succeed.
[[noreturn]] void RaiseUnexpectedException() {
    // The type can be asked for only while the exception is being handled, so this must be called
    // from inside a catch block. The pointer can be null, as for an exception that did not come
    // from C++, and is then not read.
    std::type_info const* type = abi::__cxa_current_exception_type();
    std::string const name = type ? boost::core::demangle(type->name()) : "unknown type";
    matrix::detail::do_legacy_gx_error(velmar::core::except::UserError(
        GANTRO::gpath::UnableToModifyGantropath().id(),
        u"Unexpected exception caught: " + tq::i18n::utf8_to_ustring(name)));
}

void gdSetGantropath(std::u16string const& text) {
    if (Brennvik::Dispatcher::IsGantropathDisabled()) {
        gxErrMsgId(GANTRO::dispatcher::gantropathIsDisabled());
    }
    IMainSearchPathManager& manager = GetCurrentMainSearchPathManager();
    // Taken before anything is altered, since the variant that accepts inaccessible folders is
    // also given the path as it was.
    PathPtr const previous = manager.GetMainPath();
    try {
        velmar::core::except::Notification warnings;
        // Relative folders are resolved against the working folder of this moment. The conversion
        // stands inside the try block, so what it throws is turned into the command's errors too.
        std::vector<AbsoluteIRI> const folders = ConvertUstringRangeToAbsoluteIRIs(
            SplitGantroPath(text), Brennvik::current_working_folder::GetCurrentWorkingFolder(),
            warnings);
        if (InaccessibleFolderFeature::IsOn()) {
            manager.SetPathWithInaccessible(folders, warnings, previous);
        } else {
            manager.SetPath(folders, warnings);
        }
        // Reached only when the path was set: an exception above leaves the gathered warnings
        // unreported.
        for (auto const& warning : warnings) gxWarningMsgId(warning.get());
    } catch (PathAlterationNotSupportedException const&) {
        gxErrMsgId(GANTRO::gpath::PathAlterationNotSupported());
    } catch (RecursivePathChangeException const&) {
        gxErrMsgId(GANTRO::gpath::UnableToModifyGantropath());
    } catch (std::bad_alloc const&) {
        gxErrMsgId(GANTRO::legacy_two_part::nomem());
    } catch (...) {
        RaiseUnexpectedException();
    }
}

void SetPathFromArgument(gxArray_tag const* argument) {
    if (!Brennvik::String::isScalarText(argument, true, false)) {
        gxErrMsgId(GANTRO::string::MustBeStringScalarOrCharacterVector());
    }
    ktTicImpl();
    std::u16string text;
    // An argument without elements is not read; the text stays empty and still goes to
    // gdSetGantropath, so it counts as a request to set the path.
    if (gxGetNumberOfElements(argument) != 0) text = gdGetStringArgument(argument, false);
    gdSetGantropath(text);
    ktTocImpl("gantropath");
}

/// The path is the context's, and not a dispatcher's: it is shown and set also when none is
/// current.
void gdGantropathCommand(int nout, gxArray_tag** outs, int nin, gxArray_tag const* const* ins) {
    gdCheckArity(nout, 1, nin, 0, 1);
    if (nout == 0 && nin == 0) ListPath(*GetCurrentMainSearchPathManager().GetMainPath());
    // The answer is made before the argument is applied, so a call with both an output and an
    // argument returns the old path. Swapping the two steps would return the new one.
    if (nout == 1) {
        outs[0] = gxCreateString(JoinPath(*GetCurrentMainSearchPathManager().GetMainPath()));
    }
    if (nin == 1) SetPathFromArgument(ins[0]);
}

}  // namespace

void gdFullGantropathFcn(int nout, gxArray_tag** outs, int nin, gxArray_tag const* const* ins) {
    gdGantropathCommand(nout, outs, nin, ins);
}
