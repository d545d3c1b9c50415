#include "dispatcher/lookup_errors.hpp"

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/error_annotation.hpp"
#include "g_dispatcher2/messages.hpp"
#include "search/function_kinds.hpp"
#include "search/partial_path.hpp"

namespace {

namespace legacy = GANTRO::legacy_two_part;
using velmar::core::except::Exception;

template <class Message>
[[noreturn]] void ThrowUndefined(Message const& message) {
    throw Exception<Message>(message, "GANTRO:UndefinedFunction");
}

[[noreturn]] void ThrowTooFewInputs(std::string const& builtin_name) {
    Exception<legacy::minrhs> error{legacy::minrhs()};
    Brennvik::Dispatcher::AnnotateWithBuiltinName(error, builtin_name);
    Brennvik::Dispatcher::SetLastError(error, builtin_name);
    error.rethrow();
}

/// All that a case-mismatch error tells of the function found. Unlike its handle, it can be kept.
struct FoundFunction {
    std::string name;
    std::u16string path;
};

/// Reads `found` before the test of letter case, whose file kind may delete it.
FoundFunction Describe(Gdispatcher& dispatcher, Gfh_GANTRO_fn* found, int requested_funcidx) {
    bool const is_redirect = gdIsRedirect(found);
    char16_t const* const path =
        is_redirect ? gdReportedPath(*found) : found->get_LoadModule()->get_hFullPath();
    FoundFunction described{found->get_hfuncname(), path ? path : u""};
    if (is_redirect) {
        Gfh_GANTRO_fn* const target = dispatcher.GetBestCaseMatch(found, requested_funcidx);
        if (target && target != found) described.name = target->get_hfuncname();
    }
    return described;
}

/// The registered extension that `extension` differs from in letter case only, or null.
char16_t const* MiscasedExtension(Gdispatcher const& dispatcher, char16_t const* extension) {
    char16_t const* const dotted = dispatcher.unicode_names->insert(getDottedExtension(extension));
    int const position = dispatcher.get_iExtension(dotted, true);
    if (position < 0 || dispatcher.get_iExtension(dotted, false) >= 0) return nullptr;
    return dispatcher.extensions[position];
}

[[noreturn]] void RaiseCaseMismatch(Gdispatcher& dispatcher, std::u16string const& name,
                                    FoundFunction const& found) {
    using GANTRO::dispatcher::InexactCaseMatch;
    using GANTRO::dispatcher::InexactCaseMatchForExtension;

    char const* const requested =
        dispatcher.get_hfuncname(dispatcher.set_sfuncname_to_funcidx(name.c_str()));
    char16_t const* const extension = dispatcher.get_extension(found.path.c_str());
    if (char16_t const* registered =
            extension ? MiscasedExtension(dispatcher, extension) : nullptr) {
        gxErrMsgId(InexactCaseMatchForExtension(requested, registered, found.path, found.name,
                                                extension, found.name, registered, found.name,
                                                registered, found.name, registered));
    }
    throw Exception<InexactCaseMatch>(InexactCaseMatch(requested, found.name, found.path));
}

}  // namespace

void RaiseUndefinedFunction(IGantroFunctionTable const& table, std::u16string const& name,
                            bool no_arguments) {
    if (name == u"path" || name == u"help")
        ThrowUndefined(legacy::UndefinedFunctionTextPathMayBeBad());
    if (!no_arguments) ThrowUndefined(legacy::UndefinedFunctionTextCommandFunction(name));
    if (!table.is_builtin_function(name)) ThrowUndefined(legacy::UndefinedFunctionText(name));
    ThrowTooFewInputs(gdUtf16ToUtf8(name));
}

ErrorRaiser UndefinedFunctionRaiser(IGantroFunctionTable const& table, bool no_arguments) {
    return [&table, no_arguments](std::u16string const& name) {
        RaiseUndefinedFunction(table, name, no_arguments);
    };
}

ErrorRaiser CaseMismatchRaiser(Gdispatcher& dispatcher, int funcidx, Gfh_GANTRO_fn* candidate) {
    return [&dispatcher, found = Describe(dispatcher, candidate, funcidx)](
               std::u16string const& name) { RaiseCaseMismatch(dispatcher, name, found); };
}

ErrorRaiser DisallowedClassRaiser(char const* class_name) {
    using GANTRO::gtasks::constraints::DisallowedClass;
    Exception<DisallowedClass> const error(DisallowedClass(class_name), kDisallowedClassId);
    return [error](std::u16string const&) { error.rethrow(); };
}

void Gdispatcher::case_sensitivity_error(std::u16string const& name, Gfh_GANTRO_fn* found) {
    RaiseCaseMismatch(*this, name, Describe(*this, found, set_sfuncname_to_funcidx(name.c_str())));
}

void RaiseInvalidFunctionName(char const* name) {
    gxErrMsgId(GANTRO::dispatcher::invalidFunctionName(gdUtf8ToUtf16(name ? name : "")));
}

void Gdispatcher::sname_error(char const* name) const { RaiseInvalidFunctionName(name); }
