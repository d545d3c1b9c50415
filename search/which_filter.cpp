// The which query: choosing among the candidates.
#include <algorithm>
#include <boost/container/flat_set.hpp>
#include <string_view>
#include <utility>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "search/Gpathctx.hpp"
#include "search/candidates.hpp"
#include "search/function_kinds.hpp"

namespace {

/// The class index of a file that lies in a class folder and is no function.
constexpr int kUnknownClass = -1;

/// A query with one of these extensions takes a redirect only for a file of exactly its name.
constexpr std::u16string_view kRedirectExtensions[] = {u".g", u".w", u".gnx"};

/// The class that a candidate is a method of; 0 for what is called by its name alone.
int MethodClassOf(Gfh_GANTRO_fn const* function, char16_t const* path) {
    if (function) {
        bool const is_method = !function->is_static() && !function->get_LoadModule()->is_private();
        return is_method ? function->get_typeidx() : 0;
    }
    using Brennvik::Dispatcher::Utilities::PathNameContainsADirectoryWithSentinel;
    return path && PathNameContainsADirectoryWithSentinel(path, u'@') ? kUnknownClass : 0;
}

/// Recognises a function that an earlier candidate already stands for.
class DuplicateDetector {
public:
    explicit DuplicateDetector(Gdispatcher& dispatcher) : dispatcher_(dispatcher) {}

    /// For a redirect, `path` is its target's.
    bool IsDuplicate(Gfh_GANTRO_fn const* function, char16_t const* path, int typeidx) {
        if (gdIsRedirect(function)) {
            Gfh_GANTRO_fn const* target = dispatcher_.create_fh_GANTRO_fn(path);
            return target && !redirect_targets_.insert(target).second;
        }
        if (gd_is_fh_builtin(function)) return !builtin_classes_.insert(typeidx).second;
        return redirect_targets_.contains(function);
    }

private:
    Gdispatcher& dispatcher_;
    boost::container::flat_set<int> builtin_classes_;
    boost::container::flat_set<Gfh_GANTRO_fn const*> redirect_targets_;
};

/// Whether the handle is one of a living module of the dispatcher. It never reads the handle.
bool IsLiveHandle(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const* function) {
    return std::ranges::any_of(dispatcher.load_modules, [&](Glm_GANTRO_fn const* module) {
        return std::ranges::count(module->get_FunctionHandles(), function) != 0;
    });
}

/// Passes over the candidates whose handles are no longer those of a living module: candidates
/// that a derived query gathered itself, which no watch held.
void DropGone(Gdispatcher const& dispatcher, std::vector<Gfh_GANTRO_fn*>& functions,
              std::vector<char16_t const*>& paths) {
    for (std::size_t i = 0; i < functions.size(); ++i) {
        if (functions[i] && !IsLiveHandle(dispatcher, functions[i])) paths[i] = gdGoneCandidatePath;
    }
    gdDropGoneCandidates(functions, paths, 0);
}

template <class T>
void PutFirst(std::vector<T>& list, std::size_t index) {
    if (list.empty()) return;
    auto const chosen = list.begin() + static_cast<std::ptrdiff_t>(index);
    std::rotate(list.begin(), chosen, chosen + 1);
}

}  // namespace

bool gdWhichInfo::filter_says_best(Gfh_GANTRO_fn* function, char16_t const* /*path*/,
                                   bool text_file, int typeidx) {
    if (get_iTypeidxC(function) == typeidx && !text_file) return true;
    return function && (function->get_parent() || function->get_LoadModule()->is_private());
}

bool gdWhichInfo::accepts_redirect_target(char16_t const* target) const {
    if (!extension_ || std::ranges::count(kRedirectExtensions, extension_) == 0) return true;
    int funcidx = 0;
    char16_t const* extension = dispatcher_->get_funcidx_and_extension(target, funcidx);
    return extension && std::u16string_view(extension) == extension_ && funcidx == funcidx_;
}

bool gdWhichInfo::matches_folder_part(char16_t const* path) const {
    if (!has_folder_part() || !path) return true;
    std::u16string_view const folder = folder_.data();
    std::u16string_view const class_folder = class_folder_.data();
    return Gpathctx::MatchesPartialPath(path, folder.data(), folder.size(), class_folder.data(),
                                        class_folder.size());
}

void gdWhichInfo::filter() {
    // A hook called here may delete candidates. Within the query's own collection, which starts
    // again when it loses one, the pass is then given up, unless the collection will not start
    // again. A derived query that runs its steps itself has no run, even when it is asked inside
    // another collection, which holds none of its candidates: it filters again.
    gdCollectionRun* const run = gdCollectionRun::Of(this);
    auto functions = std::exchange(functions_, {});
    auto paths = std::exchange(paths_, {});
    if (!run) DropGone(*dispatcher_, functions, paths);
    for (unsigned losses = 0;; ++losses) {
        bool const last = run ? run->is_last() : losses == kMaxRestartsAfterLoss;
        if (filter_candidates(functions, paths, last)) return;
        functions_.clear();
        paths_.clear();
        best_found_ = false;
        if (run) return run->Disturb();
        gdDropGoneCandidates(functions, paths, 0);
    }
}

bool gdWhichInfo::filter_candidates(std::vector<Gfh_GANTRO_fn*>& functions,
                                    std::vector<char16_t const*>& paths, bool last) {
    // What goes is forgotten in the candidates and in what the pass chose.
    WatchOver const watch([&](void const* gone) noexcept {
        bool const held = gdForgetGoneCandidate(functions, paths, 0, gone);
        return gdForgetGoneCandidate(functions_, paths_, 0, gone) || held;
    });
    // On the last pass, what went is passed over.
    auto const gone = [&](std::size_t i) { return paths[i] == gdGoneCandidatePath; };

    DuplicateDetector duplicates(*dispatcher_);
    gdCaseSensitiveFunctionSelector exact_name(extension_, funcidx_);
    bool exact_seen = false;
    std::size_t best = 0;

    auto const given_up = [&] { return watch.lost() && !last; };

    for (std::size_t i = 0; i < functions.size(); ++i) {
        if (given_up()) return false;
        if (gone(i)) continue;
        Gfh_GANTRO_fn* function = functions[i];
        bool const is_redirect = gdIsRedirect(function);
        char16_t const* path = is_redirect ? gdReportedPath(*function) : paths[i];
        int const typeidx = MethodClassOf(function, path);
        bool const text_file = !function && filter_says_textfile(nullptr, path);

        if (is_redirect && !accepts_redirect_target(path)) continue;
        bool const duplicate = function && duplicates.IsDuplicate(function, path, typeidx);
        if (given_up()) return false;
        if (duplicate || gone(i)) continue;
        bool const erase = filter_says_erase(function, path, text_file, typeidx);
        if (given_up()) return false;
        if (erase || gone(i) || !matches_folder_part(path)) continue;

        // Names of another letter case count only as long as there is no exact one.
        bool const exact = exact_name.select(function, path);
        if (exact_seen && !exact) continue;
        if (exact && !std::exchange(exact_seen, true)) {
            functions_.clear();
            paths_.clear();
            best_found_ = false;
            best = 0;
        }

        append(function, paths[i]);
        if (!best_found_ && filter_says_best(function, path, text_file, typeidx)) {
            best_found_ = true;
            best = paths_.size() - 1;
        }
        if (given_up()) return false;
        if (exact && best_found_ && !all_) break;
    }
    if (given_up()) return false;
    // The best goes first; when it went, the first that lives is the best.
    PutFirst(functions_, best);
    PutFirst(paths_, best);
    if (watch.lost()) gdDropGoneCandidates(functions_, paths_, 0);
    if (!all_ && !paths_.empty()) {
        functions_.resize(1);
        paths_.resize(1);
    }
    return true;
}
