// The failing host, whose hooks may also change what the library is working on, and call into it.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "platform/context/context.hpp"
#include "tests/faults/failing_host.hpp"

namespace test {

/// Each hook call draws one deed: nothing, a failure as the failing host's, clearing or deleting
/// modules (among them ones that delete themselves when they unload), destroying or adding
/// handles, looking names up, changing or refreshing the path, asking for every function to be
/// rebound, or switching to another active context and back. A deed may reach further hooks;
/// below `kMaxDepth` these draw deeds of their own, and deeper ones do nothing.
///
/// Beside the failing host's files and libraries, the world holds modules without a file: some
/// with a "%" path, some with none at all, some that delete themselves on unload. What a deed
/// deleted comes back in a later round. With REENTERING_HOST_TRACE set, each deed is also written
/// to the standard error stream as it starts, so that a run that the address checks stop can be
/// followed.
class ReenteringHost : public FailingHost {
public:
    struct Setup {
        FailingHost::Setup host;
        bool components = false;
    };

    static constexpr int kMaxDepth = 2;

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

private:
    bool one_in(unsigned cases) { return random_() % cases == 0; }
    template <class Range>
    auto const& pick(Range const& range);

    void react(std::string const& hook);
    void take(unsigned deed, std::string const& hook);
    void note(std::string const& deed);

    struct Leaving;

    void make_loose_modules();
    /// One of the functions of that name that are not public, which only the class system finds.
    Gfh_GANTRO_fn* context_function_named(std::u16string const& name);
    void leave_on_unload(Glm_GANTRO_fn& module);
    void lookup_a_name();
    void call_a_name();
    void clear_modules();
    void delete_a_module();
    void change_handles();
    void change_the_path();
    void refresh();
    void rebind_all();
    void visit_another_context();

    Setup const setup_;
    std::mt19937 random_;
    bool const trace_;
    int rounds_ = 0;
    bool open_ = false;
    int depth_ = 0;
    std::string history_;
    velmar::jvr::Context other_context_;
    /// The modules that delete themselves on unload, until they have.
    std::set<Glm_GANTRO_fn const*> leaving_;
};

}  // namespace test
