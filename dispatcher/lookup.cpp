// The question that an interpreter asks before every call. A hit in the caller's scope or in the
// dispatch cache allocates nothing; all else is out of line.
#include <boost/container/small_vector.hpp>
#include <stdexcept>
#include <utility>

#include "dispatcher/FuncidxTuple.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/usage_logging.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/messages.hpp"
#include "g_dispatcher2/resolver.hpp"
#include "platform/components/components.hpp"

using Brennvik::Dispatcher::CreateGArgumentTypeIndexes;

GArgumentTypeIndexes Brennvik::Dispatcher::CreateGArgumentTypeIndexes(
    int /*funcidx*/, int count, int const* class_ids, IGObjectSystem const& object_system,
    IGantroFunctionTable const& table) {
    if (count <= 0) return {};
    return {class_ids[0], object_system.GetDominantTypeFromClassIds(count, class_ids, 0, table)};
}

GArgumentTypeIndexes Brennvik::Dispatcher::CreateGArgumentTypeIndexes(
    int /*funcidx*/, int count, gxArray_tag const* const* arguments,
    IGObjectSystem const& object_system, IGantroFunctionTable const& table) {
    if (count <= 0) return {};
    return {gxGetClassIndex(arguments[0]),
            object_system.GetDominantType(count, arguments, 0, table)};
}

GArgumentTypeIndexes Brennvik::Dispatcher::CreateGArgumentTypeIndexes(
    std::u16string const& /*name*/, int count, int const* class_ids,
    IGObjectSystem const& object_system, IGantroFunctionTable const& table) {
    return CreateGArgumentTypeIndexes(0, count, class_ids, object_system, table);
}

namespace {

using Strategy = Gdispatcher::CaseMismatchStrategy;

constexpr std::size_t kArgumentsOnStack = 10;

/// What a lookup has found so far.
struct Candidates {
    Gfh_GANTRO_fn* exact = nullptr;    // the latest
    Gfh_GANTRO_fn* inexact = nullptr;  // the first
};

/// The name as the caller's wildcard imports rewrite it, and the caller's wrong-case function
/// unless the class system that is asked deletes it.
struct NameAndCandidate {
    int funcidx;
    Gfh_GANTRO_fn* inexact;
};

/// The class system may delete the caller too, which is then null and rewrites nothing.
[[gnu::cold, gnu::noinline]] NameAndCandidate RemapKeepingCandidate(Gdispatcher& dispatcher,
                                                                    Gfh_GANTRO_fn* const& caller,
                                                                    int funcidx,
                                                                    Gfh_GANTRO_fn* inexact) {
    // A copy, because the list is the caller's.
    std::vector<char const*> const packages = caller->get_star_based_imports();
    if (packages.empty()) return {funcidx, inexact};
    PointersWatch const watch(inexact);
    int const imported = dispatcher.remap_import_funcidx(funcidx, packages);
    return {caller ? imported : funcidx, inexact};
}

/// The name as the list of the caller's imports rewrites it. The class system that is asked may
/// delete the caller, which is then null and rewrites nothing.
[[gnu::cold, gnu::noinline]] int RemapFollowingCaller(Gdispatcher& dispatcher,
                                                      Gfh_GANTRO_fn* const& caller, int funcidx,
                                                      std::vector<char const*> const& imports) {
    int const imported = dispatcher.remap_import_funcidx(funcidx, imports);
    return caller ? imported : funcidx;
}

/// Records the candidate that `weighed` holds unless a hook deletes it while its letter case is
/// weighed; the watch that follows `weighed` (the search's, or the lookup's own) then sets it to
/// null.
void RecordLookupCandidate(Gdispatcher& dispatcher, Gfh_GANTRO_fn* const& weighed, int funcidx,
                           Candidates& found) {
    Gfh_GANTRO_fn* const candidate = weighed;
    if (!candidate) return;
    bool const exact = dispatcher.GetBestCaseMatch(candidate, funcidx) == candidate;
    if (!weighed) return;
    if (exact) {
        found.exact = candidate;
    } else if (!found.inexact) {
        found.inexact = candidate;
    }
}

/// Records the caller's local or private function, and answers the name as its imports rewrite it.
/// `held` is the lookup's own pointer for that function while its letter case is weighed. The
/// private table's fill, the load of the caller's module and the class system asked of an import
/// may delete the caller, which is then null: the lookup goes on as without its scope. A function
/// that differs from the name in letter case leaves the wildcard imports to
/// `AnswerAfterWrongCase`, which follows it across them.
int SearchCallersScope(Gdispatcher& dispatcher, Gfh_GANTRO_fn* const& caller, Gfh_GANTRO_fn*& held,
                       int funcidx, Candidates& found) {
    auto const& imports = caller->get_imports(!caller->is_lookup_scope());
    int imported = funcidx;
    if (!imports.empty()) [[unlikely]] {
        imported = RemapFollowingCaller(dispatcher, caller, funcidx, imports);
        if (!caller) return funcidx;
    }
    if (!RecordOf(dispatcher, imported).is_dotted) {
        if (Gfh_GANTRO_fn* const own = caller->get_hidden(imported)) {
            held = own;
            RecordLookupCandidate(dispatcher, held, imported, found);
        }
    }
    if (found.exact || found.inexact || imported != funcidx || !caller) return imported;
    auto const& packages = caller->get_star_based_imports();
    return packages.empty() ? funcidx : RemapFollowingCaller(dispatcher, caller, funcidx, packages);
}

Gfh_error* Fail(Gdispatcher const& dispatcher, int funcidx, ErrorRaiser raiser) {
    Gfh_error* const error = dispatcher.get_fh_error(funcidx);
    error->set_raiser(std::move(raiser));
    return error;
}

Gfunction_handle* AnswerCaseMismatch(Gdispatcher& dispatcher, int funcidx, int nin,
                                     Gfh_GANTRO_fn* inexact, Strategy strategy) {
    if (strategy == Strategy::Accept) return inexact;
    Gfh_error* const error =
        Fail(dispatcher, funcidx, CaseMismatchRaiser(dispatcher, funcidx, inexact));
    if (strategy == Strategy::Throw || strategy == Strategy::ThrowNoPathSearch) {
        error->dispatch(0, static_cast<gxArray_tag**>(nullptr), nin, nullptr);
    }
    return error;
}

/// Class methods, then the search path. Answers false when a hook deleted a handle that the search
/// held, which is then null in `found`: what it had found, or what it was weighing.
bool SearchMethodsAndPath(Gdispatcher& dispatcher, int funcidx, GArgumentTypeIndexes const& key,
                          Candidates& found, ErrorRaiser& raiser, Strategy strategy) {
    Gfh_GANTRO_fn* weighed = nullptr;
    PointersWatch const watch(found.exact, found.inexact, weighed);
    weighed = dispatcher.object_system->FindMethod(funcidx, key, raiser);
    RecordLookupCandidate(dispatcher, weighed, funcidx, found);
    if (!found.exact && strategy != Strategy::ThrowNoPathSearch) {
        using Refusal =
            velmar::core::except::Exception<GANTRO::gtasks::constraints::NonConcurrentLibrary>;
        try {
            weighed = dispatcher.helper_for_lookup_T(funcidx);
            RecordLookupCandidate(dispatcher, weighed, funcidx, found);
        } catch (Refusal const&) {
            // A library that thread-pool mode refuses is an error only if nothing else answers.
            raiser = DisallowedClassRaiser(dispatcher.get_hfuncname(funcidx));
        }
    }
    return !watch.lost();
}

/// Class methods and the search path, beside `from_scope`, the caller's wrong-case function or
/// null. What a hook deleted is searched for again; after `kMaxRestartsAfterLoss` searches that
/// lost what they held, counted from the `spent` ones of the lookup before, the next answers with
/// what lives. False when a hook deleted `from_scope` within that bound: the lookup then starts
/// again at the caller's scope.
bool SearchRestarting(Gdispatcher& dispatcher, int funcidx, GArgumentTypeIndexes const& key,
                      Gfh_GANTRO_fn* from_scope, Candidates& found, ErrorRaiser& raiser,
                      Strategy strategy, unsigned spent) {
    PointersWatch const scope_watch(from_scope);
    bool const scoped = from_scope != nullptr;
    for (unsigned losses = spent;; ++losses) {
        found = {nullptr, from_scope};
        raiser = nullptr;
        if (SearchMethodsAndPath(dispatcher, funcidx, key, found, raiser, strategy)) return true;
        if (losses == kMaxRestartsAfterLoss) return true;
        if (scoped && !from_scope) return false;
    }
}

/// Caches an exact function that the search found, and answers it, or else the error.
Gfunction_handle* AnswerFound(Gdispatcher& dispatcher, int funcidx, int nin,
                              GArgumentTypeIndexes const& key, Candidates const& found,
                              ErrorRaiser raiser, Strategy strategy) {
    if (found.exact) {
        dispatcher.cache_add(funcidx, key, found.exact);
        return found.exact;
    }
    if (found.inexact) return AnswerCaseMismatch(dispatcher, funcidx, nin, found.inexact, strategy);
    return Fail(dispatcher, funcidx,
                raiser ? std::move(raiser) : UndefinedFunctionRaiser(dispatcher, nin == 0));
}

/// What follows a miss in the dispatch cache of a lookup whose caller's scope found nothing.
[[gnu::noinline]] Gfunction_handle* SearchAndCache(Gdispatcher& dispatcher, int funcidx, int nin,
                                                   GArgumentTypeIndexes const& key,
                                                   Strategy strategy) {
    Candidates found;
    ErrorRaiser raiser;
    SearchRestarting(dispatcher, funcidx, key, nullptr, found, raiser, strategy, 0);
    return AnswerFound(dispatcher, funcidx, nin, key, found, std::move(raiser), strategy);
}

/// The key of the arguments, and the caller's wrong-case function unless the class system that
/// weighs the arguments deleted it.
struct KeyAndCandidate {
    GArgumentTypeIndexes key;
    Gfh_GANTRO_fn* inexact;
};

template <class Argument>
[[gnu::noinline]] KeyAndCandidate KeyKeepingCandidate(Gdispatcher& dispatcher, int funcidx, int nin,
                                                      Argument* arguments, Gfh_GANTRO_fn* inexact) {
    PointersWatch const watch(inexact);
    GArgumentTypeIndexes const key =
        CreateGArgumentTypeIndexes(funcidx, nin, arguments, *dispatcher.object_system, dispatcher);
    return {key, inexact};
}

/// The dispatch cache's answer, or null.
[[gnu::always_inline]] inline Gfh_GANTRO_fn* Cached(Gdispatcher& dispatcher, int funcidx,
                                                    GArgumentTypeIndexes const& key) {
    FuncidxTuple const& record = RecordOf(dispatcher, funcidx);
    if (!record.is_volatile) [[likely]]
        return record.CachedHandle(key);
    dispatcher.cache_invalidate(funcidx, Gdispatcher::Silent);
    return nullptr;
}

/// What the lookup was asked, and the name as the caller's imports rewrote it.
template <class Argument>
struct Question {
    int asked;
    int nin;
    Argument* arguments;
    Strategy strategy;
    int funcidx;
};

/// The road after the caller's scope found only `inexact`, a function that differs from the name
/// `asked` in letter case, and rewrote the name to `funcidx`. The class system asked of the
/// wildcard imports, the one that weighs the arguments, the method search and the search path may
/// delete that function while its file stays; then the lookup starts again at the caller's scope,
/// whose private table makes a new module for the file, and so answers as a lookup made right
/// after. After `kMaxRestartsAfterLoss` losses in all it goes on with what lives. A caller that a
/// hook deletes is null from then on.
template <class Argument>
[[gnu::cold, gnu::noinline]] Gfunction_handle* AnswerAfterWrongCase(
    Gdispatcher& dispatcher, Gfh_GANTRO_fn* const& caller, Question<Argument> const& question,
    Gfh_GANTRO_fn* inexact) {
    int const asked = question.asked;
    int const nin = question.nin;
    Argument* const arguments = question.arguments;
    Strategy const strategy = question.strategy;
    int funcidx = question.funcidx;
    Gfh_GANTRO_fn* weighed = nullptr;
    PointersWatch const watch(weighed);
    for (unsigned losses = 0;; ++losses) {
        if (funcidx == asked && caller) {
            NameAndCandidate const remapped =
                RemapKeepingCandidate(dispatcher, caller, asked, inexact);
            funcidx = remapped.funcidx;
            inexact = remapped.inexact;
        }
        bool const last = losses == kMaxRestartsAfterLoss;
        if (inexact) {
            auto const [key, kept] =
                KeyKeepingCandidate(dispatcher, funcidx, nin, arguments, inexact);
            if (kept || last) {
                if (Gfh_GANTRO_fn* const cached = Cached(dispatcher, funcidx, key)) return cached;
                Candidates found;
                ErrorRaiser raiser;
                if (SearchRestarting(dispatcher, funcidx, key, kept, found, raiser, strategy,
                                     losses))
                    return AnswerFound(dispatcher, funcidx, nin, key, found, std::move(raiser),
                                       strategy);
            }
        } else if (last) {
            break;
        }

        Candidates found;
        funcidx = caller ? SearchCallersScope(dispatcher, caller, weighed, asked, found) : asked;
        if (found.exact) return found.exact;
        if (!found.inexact) break;
        inexact = found.inexact;
    }
    GArgumentTypeIndexes const key =
        CreateGArgumentTypeIndexes(funcidx, nin, arguments, *dispatcher.object_system, dispatcher);
    if (Gfh_GANTRO_fn* const cached = Cached(dispatcher, funcidx, key)) return cached;
    return SearchAndCache(dispatcher, funcidx, nin, key, strategy);
}

/// False when the host's usage service deleted the function.
bool LogUsage(Gdispatcher const& dispatcher, Gfh_GANTRO_fn* const& caller,
              Gfh_GANTRO_fn* const& callee) {
    bool const from_scope =
        caller == dispatcher.base_function || caller == dispatcher.empty_context_function;
    return logFunctionUsageMaybe(caller, callee, dispatcher.usage_logging_mode, from_scope);
}

int ClassIndexOf(int class_id) { return class_id; }
int ClassIndexOf(gxArray_tag const* array) { return gxGetClassIndex(array); }

template <class Argument>
[[gnu::noinline]] Gfunction_handle* AskResolver(Gdispatcher const& dispatcher,
                                                Gfh_GANTRO_fn*& caller, int funcidx, int nin,
                                                Argument const* arguments) {
    if (!dispatcher.resolver)
        throw std::logic_error("Components are on, but the dispatcher has no resolver.");

    boost::container::small_vector<int, kArgumentsOnStack> classes;
    for (int i = 0; i < nin; ++i) classes.push_back(ClassIndexOf(arguments[i]));
    int const* const first = classes.data();

    ErrorRaiser raiser;
    Gfunction_handle* const function =
        dispatcher.resolver->Resolve(RecordOf(dispatcher, funcidx).unicode_name, caller,
                                     {first, first + classes.size()}, raiser);
    return function ? function : Fail(dispatcher, funcidx, std::move(raiser));
}

}  // namespace

template <class Argument>
Gfunction_handle* Gdispatcher::lookup_T(Gfh_GANTRO_fn*& caller, Gfh_GANTRO_fn*& held, int funcidx,
                                        int nin, Argument* arguments,
                                        CaseMismatchStrategy strategy) {
    Candidates found;
    int const asked = funcidx;
    if (caller) funcidx = SearchCallersScope(*this, caller, held, funcidx, found);
    if (found.exact) return found.exact;
    if (found.inexact) [[unlikely]] {
        return AnswerAfterWrongCase(*this, caller,
                                    Question<Argument>{asked, nin, arguments, strategy, funcidx},
                                    found.inexact);
    }

    GArgumentTypeIndexes const key =
        CreateGArgumentTypeIndexes(funcidx, nin, arguments, *object_system, *this);
    if (Gfh_GANTRO_fn* const cached = Cached(*this, funcidx, key)) [[likely]]
        return cached;
    return SearchAndCache(*this, funcidx, nin, key, strategy);
}

template <class Argument>
Gfunction_handle* Gdispatcher::lookupWithRUVOLogging(Gfh_GANTRO_fn* caller, int funcidx, int nin,
                                                     Argument* arguments,
                                                     CaseMismatchStrategy strategy) {
    // Any hook may delete the caller, which is then null: the lookup goes on as without it. The
    // handle held across a hook is the caller's own function as it is weighed, then the answer.
    LookupWatch watch(caller);
    Gfunction_handle* const answer =
        Brennvik::GantroComponents::ComponentFeature::IsOn()
            ? AskResolver(*this, watch.caller, funcidx, nin, arguments)
            : lookup_T(watch.caller, watch.held, funcidx, nin, arguments, strategy);
    if (!execution_stack) return answer;

    watch.held = answer->as_gantro_fn();
    if (!watch.held || watch.held->isRUVOProcessed()) return answer;
    // The host's stack or usage service may delete the function; then the name is looked up again.
    bool const suppressed = execution_stack->SuppressesUsageLogging();
    if (!watch.held) [[unlikely]]
        return lookUpAgain(watch.caller, watch.held, funcidx, nin, arguments, strategy);
    if (suppressed || LogUsage(*this, watch.caller, watch.held)) [[likely]]
        return answer;
    return lookUpAgain(watch.caller, watch.held, funcidx, nin, arguments, strategy);
}

template <class Argument>
[[gnu::cold, gnu::noinline]] Gfunction_handle* Gdispatcher::lookUpAgain(
    Gfh_GANTRO_fn*& caller, Gfh_GANTRO_fn*& held, int funcidx, int nin, Argument* arguments,
    CaseMismatchStrategy strategy) {
    return Brennvik::GantroComponents::ComponentFeature::IsOn()
               ? AskResolver(*this, caller, funcidx, nin, arguments)
               : lookup_T(caller, held, funcidx, nin, arguments, strategy);
}

// Each begins a cache line, so that the speed of the hit path does not depend on the size of the
// code that the linker puts before it.
[[gnu::flatten, gnu::aligned(64)]] Gfunction_handle* Gdispatcher::lookup(
    Gfh_GANTRO_fn* caller, int funcidx, int nin, gxArray_tag** ins, CaseMismatchStrategy strategy) {
    return lookupWithRUVOLogging(caller, funcidx, nin, ins, strategy);
}

[[gnu::flatten, gnu::aligned(64)]] Gfunction_handle* Gdispatcher::lookup(
    Gfh_GANTRO_fn* caller, int funcidx, int nin, int* class_ids, CaseMismatchStrategy strategy) {
    return lookupWithRUVOLogging(caller, funcidx, nin, class_ids, strategy);
}
