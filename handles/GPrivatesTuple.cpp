#include "handles/GPrivatesTuple.hpp"

#include <algorithm>
#include <utility>

#include "dispatcher/handle_watch.hpp"
#include "dispatcher/scopes.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_file.hpp"
#include "g_dispatcher2/gdSearch.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "platform/filesystem/pathname.hpp"
#include "search/candidates.hpp"

using namespace Brennvik::PathManagement;

GPrivatesTuple::GPrivatesTuple(Gdispatcher* dispatcher, char16_t const* hdir)
    : dispatcher_(dispatcher), hdir_(hdir) {
    dispatcher_->private_folders[hdir_] = this;
}

GPrivatesTuple::~GPrivatesTuple() {
    clear();
    dispatcher_->erase_Private(hdir_);
}

void GPrivatesTuple::add(int funcidx, Gfh_file* function) { functions_.emplace(funcidx, function); }

void GPrivatesTuple::add_alias(int alias, int funcidx) {
    if (Gfh_file* const function = find(funcidx)) add(alias, function);
}

void GPrivatesTuple::clear() {
    for (auto const& [funcidx, function] : functions_) function->privates_ = nullptr;
    functions_.clear();
    postponed_.clear();
    state_ = PrivateTableState::Empty;
}

void GPrivatesTuple::complete_for(int funcidx) {
    if (!needs_fill() && state_ != PrivateTableState::Filling && is_postponed(funcidx))
        try_again(funcidx);
    if (needs_fill()) populate();
}

bool GPrivatesTuple::needs_fill() const {
    return state_ == PrivateTableState::Empty ||
           (state_ == PrivateTableState::FilledIncomplete && dispatcher_->caching);
}

void GPrivatesTuple::try_again(int funcidx) {
    // Making a handle may delete another that the table holds: that one is tried again by name in
    // its turn, and the rest of the table stays.
    RaisedFlag const retrying(retrying_);
    std::vector<File> const files = postponed_;  // making a handle may change the list
    for (File const& file : files) {
        if (file.funcidx != funcidx) continue;
        if (enter_file(file.path)) break;
        if (state_ == PrivateTableState::Filled && may_give_handle_later(file.path))
            state_ = PrivateTableState::FilledIncomplete;
    }
    std::erase_if(postponed_, [funcidx](File const& file) { return file.funcidx == funcidx; });
}

void GPrivatesTuple::populate() {
    if (state_ == PrivateTableState::Filling) return;

    // Making a handle runs the host's code, which may change the path, clear this table or delete
    // a handle that it holds. Each spoils the pass. The fill starts again as often as the path
    // changes, but only `kMaxRestartsAfterLoss` times for the others: then it keeps what lives.
    IGpathctx const& path_context = *dispatcher_->pathctx;
    Failures failures;
    try {
        for (unsigned losses = 0;;) {
            clear();
            state_ = PrivateTableState::Filling;
            lost_.clear();
            std::uint32_t const generation = path_context.get_change_count();
            bool const complete = enter_files(failures);
            if (generation != path_context.get_change_count()) continue;
            bool const cleared = state_ != PrivateTableState::Filling;
            if ((cleared || !lost_.empty()) && losses++ != kMaxRestartsAfterLoss) continue;
            // A table that was asked to be cleared is filled again on next use.
            if (cleared) {
                state_ = PrivateTableState::Empty;
            } else {
                state_ = complete ? PrivateTableState::Filled : PrivateTableState::FilledIncomplete;
                // The files whose handles went are tried again by name when they are asked for.
                for (char16_t const* path : std::exchange(lost_, {})) postpone(path);
            }
            break;
        }
    } catch (...) {
        clear();
        throw;
    }
    if (failures.first_error) std::rethrow_exception(failures.first_error);
}

void GPrivatesTuple::forget(Gfh_file const* function) {
    bool const filling = state_ == PrivateTableState::Filling;
    if (!filling && !retrying_) return clear();
    std::erase_if(functions_, [function](auto const& entry) { return entry.second == function; });
    // Asked of the base: the module may be going.
    char16_t const* const path = function->get_LoadModule()->Glm_GANTRO_fn_impl::get_hFullPath();
    if (filling) {
        lost_.push_back(path);
    } else {
        postpone(path);
    }
}

/// One pass over the folder; answers whether it is complete. A file is not tried again in the fill
/// in which it failed, or one that spoils every pass would never let the fill end.
bool GPrivatesTuple::enter_files(Failures& failures) {
    bool complete = true;
    for (char16_t const* path : search({}, FilenameMatchingPolicy::FileSystemDefault)) {
        bool const has_failed = std::count(failures.paths.begin(), failures.paths.end(), path) > 0;
        if (has_failed || (!postponed_.empty() && is_postponed(funcidx_of(path)))) {
            postpone(path);
            continue;
        }
        try {
            if (!enter_file(path) && may_give_handle_later(path)) complete = false;
        } catch (...) {
            if (!failures.first_error) failures.first_error = std::current_exception();
            failures.paths.push_back(path);
            postpone(path);
        }
    }
    return complete;
}

/// Answers whether the file gave a handle. The first file of a name wins, also over an alias.
bool GPrivatesTuple::enter_file(char16_t const* path) {
    auto* const function = dynamic_cast<Gfh_file*>(dispatcher_->create_fh_GANTRO_fn(path));
    if (!function) return false;

    int const funcidx = function->get_funcidx();
    if (has_own_entry(funcidx)) return true;
    functions_[funcidx] = function;
    function->privates_ = this;
    for (int alias : dispatcher_->get_aliases(funcidx)) add(alias, function);
    return true;
}

/// Caching off keeps a kind's library from loading, and a module may still be making its handle.
bool GPrivatesTuple::may_give_handle_later(char16_t const* path) const {
    return !dispatcher_->caching || dispatcher_->file_modules.contains(path);
}

void GPrivatesTuple::postpone(char16_t const* path) {
    int const funcidx = funcidx_of(path);
    if (!has_own_entry(funcidx)) postponed_.push_back({funcidx, path});
}

bool GPrivatesTuple::is_postponed(int funcidx) const {
    return std::any_of(postponed_.begin(), postponed_.end(),
                       [funcidx](File const& file) { return file.funcidx == funcidx; });
}

bool GPrivatesTuple::has_own_entry(int funcidx) const {
    Gfh_file const* const function = find(funcidx);
    return function && function->get_funcidx() == funcidx;
}

int GPrivatesTuple::funcidx_of(char16_t const* path) const {
    std::u16string const name = tq::filesystem::detail::extract_stem(path);
    return name.empty() ? 0 : dispatcher_->set_sfuncname_to_funcidx(name.c_str());
}

std::vector<char16_t const*> GPrivatesTuple::search(std::u16string const& name,
                                                    FilenameMatchingPolicy policy) const {
    PathEntryPtr const entry = Brennvik::Dispatcher::GetPathEntryForFolder(
        dispatcher_, hdir_, GetPathEntryFactory(), true);
    auto const extensions = dispatcher_->GetExtensionStrings();
    gdSearch hits(name, *extensions, policy, entry);

    std::vector<char16_t const*> paths;
    for (char16_t const* path = nullptr; hits.find(&path) != 0;) paths.push_back(path);
    return paths;
}

void GPrivatesTuple::get_privates(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                  std::vector<char16_t const*>& paths) const {
    bool const wants_all = funcidx == 0;
    if (!wants_all && !needs_fill() && !find(funcidx) && !is_postponed(funcidx)) return;

    std::u16string const name = wants_all ? u"" : dispatcher_->get_unicodefuncname(funcidx);
    // The host's code that making a module runs (its kind's factory, and the rebind notice that
    // its new handle sends) may delete a handle found before; then the search starts again.
    gdCollectOnSteadyPath(this, *dispatcher_->pathctx, handles, paths, [&] {
        for (char16_t const* path : search(name, FilenameMatchingPolicy::CaseInsensitive)) {
            Gfh_GANTRO_fn* const function = dispatcher_->create_fh_GANTRO_fn(path);
            if (!function || (!wants_all && function->get_funcidx() != funcidx)) continue;
            gdAddUniqueCandidate(handles, paths, function,
                                 function->get_LoadModule()->get_hFullPath());
        }
    });
}
