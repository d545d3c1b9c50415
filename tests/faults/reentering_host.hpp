// The failing host, whose hooks may also change what the library is working on, and call into it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "g_dispatcher2/call_frame.hpp"
#include "platform/context/context.hpp"
#include "tests/faults/failing_host.hpp"

namespace test {

class FakeModule;

/// Each hook call draws one deed: nothing, a failure as the failing host's, clearing or deleting
/// modules (among them ones that delete themselves when they unload, and the idle modules of the
/// private folder of a function that runs), destroying or adding handles, looking names up (now and
/// then for a caller that does not run), asking which file a name means, changing or refreshing the
/// path, asking for every function to be rebound, switching to another active context and back,
/// registering a function as public under its own name or another, once or twice, and taking back
/// such a registration, renaming a function with `set_aspects`, or deleting a loaded module.
/// A deed may reach further hooks; below `kMaxDepth` these draw deeds of their own, and deeper ones
/// do nothing. At any depth the host's frame stack may refuse a call, now and then after clearing
/// the modules in use. Some hooks may not fail, and draw only a few deeds whose errors end there:
/// the notice that a handle is about to be deleted looks names up or asks which file a name means,
/// from the handle too; so do the rebind notice, from the handle's name only, and the subscribers
/// to clear events; and the frame stack's `Pop` now and then calls a function, of a module that
/// deletes itself on unload too, without using the frame that pops.
///
/// Some rounds the host also has ways of its own, with objects that the library never holds: its
/// file kind declines one file, making and deleting a module of its own each time it is asked for
/// it; its class system wraps each method that it finds in a handle of its own and deletes the
/// wrapper before; it makes and deletes a scratch handle whenever it is asked for the function of
/// an index; or, now and then, it answers a method or the function of an index with a function of
/// another name, which may go later; or it remembers what it answered for a name, a function of
/// that name or another, and forgets it only when the function's clear event reaches it, so that
/// it may answer a function that is going to the hooks of its going. A way, once taken up, holds
/// for some rounds, as a host is consistent.
///
/// Some modules have a listener that hears of their release, and some handles a subscriber to
/// their clear event; each fails now and then, and the host expects every such error to reach the
/// event manager's exception handler, also at the dispatcher's end.
///
/// Beside the failing host's files and libraries, the world holds modules without a file: some
/// with a "%" path, some with none at all, some that delete themselves on unload. What a deed
/// deleted comes back in a later round. With REENTERING_HOST_TRACE set, each deed is also written
/// to the standard error stream as it starts, so that a run that the address checks stop can be
/// followed.
///
/// A round whose hooks are called more than `kMaxHookCalls` times is stopped: every hook that may
/// fail throws from then on, what the host does of its own ceases, and `stopped` answers true.
class ReenteringHost : public FailingHost {
public:
    struct Setup {
        FailingHost::Setup host;
        bool components = false;
    };

    static constexpr int kMaxDepth = 2;
    /// Far more than any round that ends calls; the most seen is some hundreds.
    static constexpr int kMaxHookCalls = 5000;

    ReenteringHost(Setup setup, std::uint32_t seed);
    ~ReenteringHost();

    /// Configures the host, writes its files and sets its first path.
    void open();
    /// One top-level deed of a host at its prompt: a lookup, a call, a clear, a path change, a
    /// refresh or a rebind. It may fail as the hooks do.
    void play_round();

    /// What a line prints while every hook does nothing but its work, or the error it raises.
    std::string run_quietly(std::string_view line);

    /// The latest deeds of the rounds and of the hooks, the last one last.
    std::string const& history() const { return history_; }
    /// Whether the last round was stopped for calling its hooks too often.
    bool stopped() const { return stopped_; }

private:
    bool one_in(unsigned cases) { return random_() % cases == 0; }
    template <class Range>
    auto const& pick(Range const& range);

    void react(std::string const& hook);
    /// Counts a hook call of the round; throws once there are too many, unless the hook may not
    /// fail. Answers whether the hook may do anything.
    bool count_hook_call(std::string const& hook);
    void take(unsigned deed, std::string const& hook);
    void note(std::string const& deed);

    struct Leaving;
    struct Released;
    struct Stop;

    void play();

    void make_loose_modules();
    /// One of the functions of that name that are not public, which only the class system finds.
    Gfh_GANTRO_fn* context_function_named(std::u16string const& name);
    void leave_on_unload(Glm_GANTRO_fn& module);
    void lookup_a_name();
    void call_a_name();
    void look_up_for_idle_caller(std::string const& name, std::string const& caller,
                                 std::vector<std::string> const& classes,
                                 Gdispatcher::CaseMismatchStrategy strategy);
    void expect_being_made(std::string const& file);
    void clear_modules();
    void delete_a_module();
    void delete_a_private_module();
    void change_handles();
    void change_the_path();
    void refresh();
    void rebind_all();
    void visit_another_context();
    void ask_which();
    void ask_which_from(std::string const& text, bool all);
    /// Runs a deed of a hook that may not fail: what it raises ends in `keeper`, and is noted.
    void keep_what_is_raised(std::string const& keeper, std::function<void()> const& deed);
    /// Asks which file `text` means from `context`, and reads every candidate that it answers.
    void which(std::string const& text, bool all, Gfh_GANTRO_fn* context);
    void refuse_the_call();
    void register_a_function();
    void erase_a_registration();
    void rename_a_function();
    void delete_a_loaded_module();
    /// What the hooks that may not fail do: the hook's name, the name of the function that it
    /// hears of, and that function when the hook may still ask it, as the delete notice may.
    void look_from_notice(std::string const& hook, std::string const& name, Gfh_GANTRO_fn* whole);
    void call_from_pop();
    void start_running(std::optional<gdFunctionCallProtectedDispatcher>& frame,
                       Gfh_GANTRO_fn& function);

    // The host's ways of its own, which make and delete objects that the library never held.
    void choose_ways();
    void drop_module_of(std::string const& file);
    bool decline_file(char16_t const* path);
    Gfh_GANTRO_fn* wrap_method(int funcidx, GArgumentTypeIndexes const& types,
                               Gfh_GANTRO_fn* method);
    void ask_with_scratch(int funcidx);
    Gfh_GANTRO_fn* answer_another_name(int funcidx);
    Gfh_GANTRO_fn* answer_remembered(int funcidx);
    /// Forgets the function wherever the host keeps it once its clear event fires, from a
    /// subscriber connected the first time.
    void follow(Gfh_GANTRO_fn& function);

    // Notices of a going that fail now and then.
    void listen_for_release(Glm_GANTRO_fn& module);
    void subscribe_to_clear(Gfh_GANTRO_fn& function);
    void hear_of_going(std::string const& what);
    void hand_on(std::exception_ptr const& error);
    bool has_ways() const { return open_ && !stopped_; }

    Setup const setup_;
    std::mt19937 random_;
    bool const trace_;
    int rounds_ = 0;
    bool open_ = false;
    int depth_ = 0;
    /// The unload hooks that are running, whose deeds may not delete the module that unloads.
    int unloads_running_ = 0;
    std::string history_;
    /// The first deeds of the round.
    std::string round_opening_;
    velmar::jvr::Context other_context_;
    /// The modules that delete themselves on unload, until they have.
    std::set<Glm_GANTRO_fn const*> leaving_;

    /// The modules that have a listener for their release, until they are released.
    std::set<Glm_GANTRO_fn const*> released_heard_;
    /// The errors of notices of a going since the round before ended, and how many of them the
    /// event manager handed on.
    int going_errors_ = 0;
    int going_errors_handed_on_ = 0;

    // What the round marks, each reset as it starts: its hook calls, whether it was stopped, and
    // the hook call at which the frame stack last refused a call without clearing first.
    int hook_calls_ = 0;
    bool stopped_ = false;
    int refused_at_ = 0;
    /// The host's ways, each with the number of rounds that it still holds for, 0 when it is off.
    /// The file is one of `kFiles`.
    std::string declined_file_;
    int declines_file_ = 0;
    int wraps_methods_ = 0;
    int asks_with_scratch_ = 0;
    int answers_other_names_ = 0;
    int remembers_answers_ = 0;
    /// What the class system answers for a name while it remembers, until the function goes.
    std::map<int, Gfh_GANTRO_fn*> remembered_;
    /// The registrations that the host made and has not taken back, of functions that are there.
    struct Registration {
        int funcidx;
        Gfh_GANTRO_fn* function;
    };
    std::vector<Registration> registrations_;
    /// The functions that `follow` watches, until they go.
    std::set<Gfh_GANTRO_fn const*> followed_;
    /// Holds the wrappers and the scratch handles, for the dispatcher's lifetime.
    FakeModule* own_module_ = nullptr;
    /// The wrappers made and not deleted yet, the newest last.
    std::vector<Gfh_GANTRO_fn*> wrappers_;
};

}  // namespace test
