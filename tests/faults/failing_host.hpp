// The reference host, with a place to fail at the start of every hook that is allowed to.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/world.hpp"

namespace test {

/// Besides the shipped bundles it has two libraries. "kit" has the builtin `echo`, a method `width`
/// of "char" and the start-up function `setup`; both builtins answer their own name. "notes" has
/// the file kind ".t", whose functions answer the first line of their file.
///
/// These have no place to fail, since they end the process: whatever is called while a manifest is
/// read or a frame closes, and the path notification's notice that a handle is being deleted.
class FailingHost : public World {
public:
    struct Setup {
        bool stacks = true;
        bool batched_notices = false;
    };

    /// `reach` is called with the name of each hook before the hook does its work, and may throw.
    FailingHost(Setup setup, std::function<void(std::string const& hook)> reach);
    ~FailingHost();

    /// Starts the host and installs the hooks that follow configuration.
    void configure();
    /// Has the module of a file tell a listener, which may fail, of its next unload.
    void listen_for_unload(std::string_view file);

    /// What is open or switched that a host at its prompt would not have.
    std::vector<std::string> left_open();

    std::function<void(std::string const& hook)> const reach;
    /// What the class system answers first for a name in the second scope of a component, after
    /// `reach`; nothing when it is empty or answers null.
    std::function<Gfh_GANTRO_fn*(std::u16string const& name)> context_function;

    // Further ways of the file kind and the class system, after `reach`. Each does nothing while
    // it is empty.

    /// Whether the file kind declines a file, whose path is interned; its factory then answers
    /// null.
    std::function<bool(char16_t const* path)> declines_file;
    /// What the class system answers for a method, given the one that it found, which may be null.
    std::function<Gfh_GANTRO_fn*(int funcidx, GArgumentTypeIndexes const& types,
                                 Gfh_GANTRO_fn* method)>
        method_answer;
    /// Runs before the class system answers for a function index.
    std::function<void(int funcidx)> before_function_for_funcidx;
    /// What the class system answers for a function index, given the function that it found, which
    /// may be null.
    std::function<Gfh_GANTRO_fn*(int funcidx, Gfh_GANTRO_fn* function)> function_answer;
    /// Hears of a handle that a name may no longer mean, before `reach`, which may delete it.
    std::function<void(Gfh_GANTRO_fn* function)> rebind_notice;
    /// Hears that a handle is about to be deleted with its module. It must not throw.
    std::function<void(Gfh_GANTRO_fn* function)> delete_notice;
    /// Runs as the host's frame stack pops a frame, which it must not use. It must not throw.
    std::function<void()> popped;

private:
    struct Logger;
    struct Stack;

    Setup setup_;
    std::unique_ptr<Logger> logger_;
    std::shared_ptr<Stack> stack_;
};

}  // namespace test
