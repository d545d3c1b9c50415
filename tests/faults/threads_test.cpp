// Contexts on threads of their own share nothing that is unguarded. Only the "tsan" preset sees all
// of that, and first uses race only in a process that has run no other test.
#include <array>
#include <latch>
#include <set>
#include <thread>

#include "g_dispatcher2/GxArrayLeakingUtil.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "platform/console/console.hpp"
#include "platform/errors/raise.hpp"
#include "platform/settings/switches.hpp"
#include "tests/support/fake_module.hpp"
#include "tests/support/world.hpp"

namespace {

using namespace Brennvik::GantroComponents;
using Brennvik::PathManagement::GetIRIFromString;
using testing::SizeIs;

constexpr int kThreads = 8;
constexpr int kLives = 3;

constexpr char const* kLoggers[] = {"ruvo_dispatcher", "g_dispatcher::builtinfcn", "timing"};

/// One life of a context and its host. The folder "shared" is on every thread's path.
class Life {
public:
    // The members are initialised before this body runs, so the context is already active when the
    // console, the handlers and the leak indicator are set. They come before the interpreter is
    // made, so that its start already meets them.
    Life(std::string name, test::TempFolder const& shared)
        : name_(std::move(name)), shared_(shared.path("shared")) {
        // Each text carries the life's name, so output that strays from another thread's context
        // fails a comparison. `b/plus.g` shadows the builtin `plus`: with `b` on the path, the
        // shared `sum` prints 0 instead of 3.
        own_.write("a/f.g", "'a " + name_ + "'");
        own_.write("b/f.g", "'b " + name_ + "'");
        own_.write("b/plus.g", "0");
        own_.write("b/broken.g", "f(");
        // One call of `show` crosses three kinds of lookup: the method in the class folder, `g`
        // through the import of `p.*`, and `hidden` in the private folder of the package.
        own_.write("part/@" + name_ + "/show.g", "import p.*\ng");
        own_.write("part/+p/g.g", "hidden");
        own_.write("part/+p/private/hidden.g", "'hidden " + name_ + "'");

        Brennvik::current_working_folder::GetCurrentWorkingFolder().SetLocation(
            GetIRIFromString(own_.upath()));
        services::io::SetConsole(&console_);
        matrix::setErrorMode(1);
        // The handlers count in plain integers without a lock, so a call from another life's
        // thread would itself be a race.
        matrix::setWarningHandler([this](auto const&, auto const&) { ++warnings_; });
        ruvo::setSink([this](auto const&, auto const&) { ++usage_records_; });
        Brennvik::builtin_leak_assert_guard::SetGxArrayLeakIndicator(true);
        interpreter_.emplace();
        own_.write("component/other.g", "1");
        GetCurrentComponentRegistry().Register(
            {u"component", {}, {GetIRIFromString(own_.upath("component"))}, {}});
    }

    Gdispatcher const& dispatcher() const { return interpreter_->dispatcher(); }

    void call_and_query() {
        interpreter_->set_path("a:part:" + shared_);
        EXPECT_EQ(run("f"), "a " + name_);
        EXPECT_EQ(run("sum"), "3");
        EXPECT_EQ(run("show(object('" + name_ + "'))"), "hidden " + name_);
        EXPECT_EQ(run("which('f')"), own_.path("a/f.g"));
        EXPECT_EQ(run("builtinproperty('plus', 'module')"), "lang");
        EXPECT_GT(usage_records_, 0);
    }

    // Relies on `call_and_query` having run with `a` in front: the same two lines must now answer
    // from `b`, which a stale cached function would not do.
    void change_the_path() {
        interpreter_->set_path("b:a:missing:" + shared_);
        EXPECT_EQ(run("f"), "b " + name_);
        EXPECT_EQ(run("sum"), "0");
        EXPECT_GT(warnings_, 0);
    }

    // `getLastError` must still hold this thread's own last failure, although the other threads
    // raise errors too. In tasks mode `rehash` is refused; otherwise it prints nothing.
    void fail() {
        EXPECT_EQ(run("broken"), "host:syntax");
        EXPECT_EQ(run("absent(1)"), "GANTRO:UndefinedFunction");
        EXPECT_EQ(run("disp(1, 2)"), "GANTRO:maxrhs");
        EXPECT_EQ(matrix::getLastError().id, "GANTRO:maxrhs");
        EXPECT_EQ(run("rehash"), qkIsTasksMode() ? "corvane:threadpool:DisallowedBuiltin" : "");
    }

    // Needs the path that `change_the_path` left, where `b/f.g` comes first. The edit has to show
    // after the refresh alone, without a new path.
    void refresh_and_clear() {
        own_.write("b/f.g", "'edited " + name_ + "'");
        gdRefreshCaches();
        EXPECT_EQ(run("f"), "edited " + name_);
        EXPECT_EQ(run("clear"), "");
        EXPECT_EQ(run("inmem"), "");
    }

private:
    /// What the line prints, or the identifier of its error.
    std::string run(std::string const& line) {
        // Empties the buffer, so that the result holds the output of this line alone.
        console_.str({});
        std::string const id = test::error_of([&] { interpreter_->run(line, "<test>", 1); }).id;
        std::string const printed = console_.str();
        // Drops the last line break and what follows it: "3\n" becomes "3". With no output `rfind`
        // answers `npos`, and the empty string stays as it is.
        return id + printed.substr(0, printed.rfind('\n'));
    }

    // The order of the members matters, because they are destroyed in reverse: the interpreter
    // goes first, while its context is still active and the console and the folder still exist.
    std::string const name_;
    std::string const shared_;
    test::TempFolder const own_;
    std::ostringstream console_;
    int warnings_ = 0;
    int usage_records_ = 0;
    velmar::jvr::Context context_;
    velmar::jvr::ActiveContext const active_{&context_};
    std::optional<host::Interpreter> interpreter_;
};

/// Starts `work` on all threads at once, each with its number, and waits for them.
void OnEveryThread(std::function<void(int)> const& work) {
    // The latch lets no thread go before all eight have arrived, so that their first uses overlap.
    // It is declared before the threads, whose destructors join, and so outlives every wait on it.
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            start.arrive_and_wait();
            work(thread);
        });
    }
}

/// Deferred, so that the threads are the first to configure a dispatcher.
struct Threads : test::DeferredWorldTest {
    // Each thread writes only its own slot of the arrays, and they are read after the join, so the
    // test adds no race of its own. The shared file is written before any thread starts.
    void live_side_by_side() {
        write("shared/sum.g", "plus(1, 2)");
        std::array<int, kThreads> instance_ids;
        std::array<std::string, kThreads> path_names;
        OnEveryThread([&](int thread) {
            for (int i = 0; i < kLives; ++i) {
                Life life("Thread" + std::to_string(thread), work);
                instance_ids[thread] = life.dispatcher().instance_id;
                path_names[thread] = life.dispatcher().get_pathname();
                life.call_and_query();
                life.change_the_path();
                life.fail();
                life.refresh_and_clear();
            }
        });
        // A set drops duplicates, so eight entries mean that no two threads ended with the same
        // value. Each slot keeps what the thread's last life wrote.
        EXPECT_THAT(std::set(instance_ids.begin(), instance_ids.end()), SizeIs(kThreads));
        EXPECT_THAT(std::set(path_names.begin(), path_names.end()), SizeIs(kThreads));
    }
};

// Without logging, whose lock orders the threads and so could hide a race.
TEST_F(Threads, EachRunsADispatcherOfItsOwn) { live_side_by_side(); }

TEST_F(Threads, AllLogAtOnce) {
    for (char const* logger : kLoggers) enable_log(logger, ~velmar::core::log::Level{0});
    live_side_by_side();
    // Two such lines for each life: 2 * 8 * 3 = 48.
    EXPECT_THAT(
        log, testing::Contains(testing::StartsWith("initializing: ")).Times(2 * kThreads * kLives));
}

TEST_F(Threads, AllResolveThroughComponentsInThreadPoolMode) {
    qkSetTasksMode(true);
    ComponentFeature::Set(true);
    live_side_by_side();
}

// Here the threads share one handle instead of having a life each. The test asks it for no imports
// beforehand, so the first answer is worked out while all of them read.
TEST_F(Threads, AllReadTheInheritedImportsOfOneHandle) {
    struct Nested : test::FakeFunction {
        using FakeFunction::FakeFunction;
        void ForEachImport(std::function<void(char const*)> const& visit) const override {
            visit("p.f");
        }
    };
    auto const* const nested = new Nested(new test::FakeModule(dispatcher()), index("nested"));
    OnEveryThread([&](int) { EXPECT_THAT(nested->get_imports(true), SizeIs(1)); });
}

}  // namespace
