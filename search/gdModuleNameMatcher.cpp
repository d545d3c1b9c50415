/*
 * Decides whether a module is the one that a text names. The constructor analyses the text once,
 * into a function index, folder texts and a full function name, and matches() compares a module
 * with these results. Modules that are files go by function index and folder, the others by their
 * full path. The dispatcher is the one that was current at construction.
 */
#include "search/gdModuleNameMatcher.hpp"

#include <algorithm>
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "dispatcher/names.hpp"
#include "search/Gpathctx.hpp"

namespace {

/// The index of the full name that `funcidx` has in the running function.
int ApplyImports(Gdispatcher& dispatcher, int funcidx) {
    Gfh_GANTRO_fn const* scope = dispatcher.GetCurrentlyExecutingFunctionScope();
    if (!scope) return funcidx;
    int const imported = dispatcher.remap_import_funcidx(funcidx, scope->get_imports(true));
    if (imported != funcidx) return imported;
    // Asked only when the imports above left the index unchanged, so those take precedence.
    return dispatcher.remap_import_funcidx(funcidx, scope->get_star_based_imports());
}

}  // namespace

gdModuleNameMatcher::gdModuleNameMatcher(char16_t const* text, bool path_only)
    : dispatcher_(Gdispatcher::getDispatcher()), text_(text), path_only_(path_only) {
    // Otherwise `function_name_` is not set here; with `path_only`, matches() never reaches the
    // comparison that uses it.
    if (!path_only && *text) {
        int const funcidx = dispatcher_->set_sfuncname_to_funcidx(text);
        function_name_ = dispatcher_->get_hfuncname(ApplyImports(*dispatcher_, funcidx));
    }

    // Emptied first, so that both lengths below are 0 if the analysis writes no folder.
    folder_.front() = class_folder_.front() = u'\0';
    int typeidx;
    bool is_public, is_constructor, is_first, is_private;
    char16_t const* extension =
        gdGetPathnameAspects(dispatcher_, text, funcidx_, typeidx, is_public, is_constructor,
                             is_first, is_private, folder_.data(), class_folder_.data(), false);
    folder_length_ = std::u16string_view(folder_.data()).size();
    class_folder_length_ = std::u16string_view(class_folder_.data()).size();
    extension_not_registered_ = extension && !IsRegisteredExtension(*dispatcher_, extension, true);
}

bool gdModuleNameMatcher::matches(Glm_GANTRO_fn const& module) const {
    if (module.is_file()) return matches_file(module);
    if (path_only_ || !module.get_hFullPath()) return false;
    std::u16string_view const path = module.get_hFullPath();
    return path == text_ || path == gdUtf8ToUtf16(function_name_);
}

bool gdModuleNameMatcher::matches_file(Glm_GANTRO_fn const& module) const {
    Gfh_GANTRO_fn const* main_function = module.get_FunctionHandle();
    if (!main_function || extension_not_registered_ || funcidx_ == 0) return false;
    int const funcidx = main_function->get_funcidx();
    // A module whose function has another index still fits if that index is an alias of the wanted
    // one.
    if (funcidx != funcidx_ &&
        std::ranges::count(dispatcher_->get_aliases(funcidx_), funcidx) == 0) {
        return false;
    }
    char16_t const* path = module.get_hFullPath();
    // Without a folder in the text, or without a path for the module, the function index alone
    // decides.
    return folder_length_ == 0 || !path ||
           Gpathctx::MatchesPartialPath(path, folder_.data(), folder_length_, class_folder_.data(),
                                        class_folder_length_);
}
