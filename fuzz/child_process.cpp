#include "fuzz/child_process.hpp"

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <span>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fuzz/sandbox.hpp"

namespace fuzz {
namespace {

/// No sanitizer exits with this.
constexpr int kAbortedStatus = 99;
constexpr unsigned kSecondsAllowed = 20;

/// CMakeLists.txt defines these symbols.
char* address_of(std::string const& symbol) {
    void* const address = dlsym(RTLD_DEFAULT, symbol.c_str());
    require(address, "a library exports " + symbol);
    return static_cast<char*>(address);
}

/// One library's coverage counters, and a copy that the parent and its children share.
class Counters {
public:
    explicit Counters(std::string const& library)
        : own_(address_of(library + "_counters"), address_of(library + "_counters_end")),
          shared_(mmap(nullptr, own_.size(), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1,
                       0)) {
        require(shared_ != MAP_FAILED, "memory can be shared");
    }

    void reset() const { std::memset(own_.data(), 0, own_.size()); }
    void publish() const { std::memcpy(shared_, own_.data(), own_.size()); }
    void adopt() const { std::memcpy(own_.data(), shared_, own_.size()); }

private:
    std::span<char> own_;
    void* shared_;
};

Counters const coverage[] = {Counters("platform"), Counters("dispatcher"), Counters("host")};

void publish_coverage() {
    for (Counters const& counters : coverage) counters.publish();
}

/// Both answer false once the other side has gone.
bool send_byte(int channel) { return TEMP_FAILURE_RETRY(send(channel, "", 1, MSG_NOSIGNAL)) == 1; }

bool receive_byte(int channel) {
    char byte;
    return TEMP_FAILURE_RETRY(recv(channel, &byte, 1, 0)) == 1;
}

/// The search for leaks takes far longer than an action, and what is made once is no leak.
void check_for_leaks(void (*action)(), std::size_t bytes_before) {
    std::size_t const bytes_after = __sanitizer_get_current_allocated_bytes();
    if (bytes_after <= bytes_before) return;
    action();
    if (__sanitizer_get_current_allocated_bytes() <= bytes_after) return;
    if (__lsan_do_recoverable_leak_check() != 0) _exit(EXIT_FAILURE);
}

[[noreturn]] void serve(void (*action)(), int channel) noexcept {
    // The fuzzer's own handlers would take the child's end for that of the run.
    __sanitizer_set_death_callback(nullptr);
    std::signal(SIGALRM, SIG_DFL);
    std::signal(SIGABRT, [](int) {
        publish_coverage();
        _exit(kAbortedStatus);
    });
    while (receive_byte(channel)) {
        alarm(kSecondsAllowed);
        for (Counters const& counters : coverage) counters.reset();
        std::size_t const bytes = __sanitizer_get_current_allocated_bytes();
        action();
        publish_coverage();
        check_for_leaks(action, bytes);
        alarm(0);
        send_byte(channel);
    }
    _exit(EXIT_SUCCESS);
}

}  // namespace

ChildProcess::ChildProcess(void (*action)()) : action_(action), errors_(memfd_create("errors", 0)) {
    require(fcntl(errors_, F_SETFL, O_APPEND) == 0, "a file can be made in memory");
}

ChildProcess::~ChildProcess() {
    if (child_ != 0) await_end();
    close(errors_);
}

ChildProcess::Outcome ChildProcess::run() {
    require(ftruncate(errors_, 0) == 0, "the child's errors can be forgotten");
    if (child_ == 0) start();
    Outcome const outcome = send_byte(channel_) && receive_byte(channel_) ? Returned : await_end();
    for (Counters const& counters : coverage) counters.adopt();
    return outcome;
}

std::string ChildProcess::errors() const {
    std::string text(lseek(errors_, 0, SEEK_END), '\0');
    require(pread(errors_, text.data(), text.size(), 0) >= 0, "the child's errors can be read");
    return text;
}

void ChildProcess::start() {
    int ends[2];
    require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "a channel can be made");
    // Around a plain fork the sanitizer takes a million locks, which only threads would need.
    child_ = _Fork();
    require(child_ >= 0, "a child can be started");
    if (child_ == 0) {
        close(ends[0]);
        dup2(errors_, STDERR_FILENO);
        serve(action_, ends[1]);
    }
    close(ends[1]);
    channel_ = ends[0];
}

ChildProcess::Outcome ChildProcess::await_end() {
    close(channel_);
    int status = 0;
    TEMP_FAILURE_RETRY(waitpid(child_, &status, 0));
    child_ = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == kAbortedStatus ? Aborted : Crashed;
}

}  // namespace fuzz
