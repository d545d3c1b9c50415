#pragma once

#include <boost/core/noncopyable.hpp>
#include <string>
#include <sys/types.h>

namespace fuzz {

/// Runs an action in a child process, again and again, and starts another child when one has ended.
/// What the action covers in the libraries counts as the fuzzer's own.
///
/// The process must have no other thread.
class ChildProcess : private boost::noncopyable {
public:
    /// A sanitizer's report, a leak and a hang all count as crashes.
    enum Outcome { Returned, Aborted, Crashed };

    explicit ChildProcess(void (*action)());
    ~ChildProcess();

    Outcome run();
    /// What the last run wrote to standard error.
    std::string errors() const;

private:
    void start();
    Outcome await_end();

    void (*action_)();
    int errors_;        // a file in memory
    int channel_ = -1;  // one byte asks for a run, and one says that it has returned
    pid_t child_ = 0;
};

}  // namespace fuzz
