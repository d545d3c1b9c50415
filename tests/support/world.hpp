// The fixture of the library's tests: the reference host on temporary folders.
//
//     struct LookupTest : test::WorldTest {};
//     TEST_F(LookupTest, FirstFolderWins) {
//         write("a/f.g", "'from a'");
//         write("b/f.g", "'from b'");
//         set_path("a:b");
//         EXPECT_EQ(run("f"), "from a");
//         EXPECT_EQ(error_of("F").id, "GANTRO:dispatcher:InexactCaseMatch");
//     }
//
// A ".g" file has one statement a line: a number, a 'text', `name` or `name(argument, ...)`, the
// last of which gives its value. `import p.f` and `import p.*` hold for the whole file, and
// `function NAME` starts a local function. object('C') makes an object of a class folder "@C".
#pragma once

#include <functional>
#include <gmock/gmock.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/class_system.hpp"
#include "host/errors.hpp"
#include "host/interpreter.hpp"
#include "platform/context/context.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/usage/usage_data.hpp"
#include "tests/support/temp_folder.hpp"

namespace test {

using Arrays = std::vector<matrix::unique_gxarray_ptr>;

/// UTF-8 and back. A null pointer is "(null)".
std::string narrow(char16_t const* text);
std::string narrow(std::u16string_view text);
std::u16string wide(std::string_view text);

/// A value as the host prints it, without the last line feed. Null is "(null)".
std::string printed(gxArray_tag const* value);

/// What `action` raises; both texts are empty when it raises nothing.
host::Diagnostic error_of(std::function<void()> const& action);

/// An active context with a temporary working folder and install root, and a host in it.
///
/// At its end it restores the install root, the thread-pool, standalone, component and diagnostic
/// switches, the features that the library reads and the logs that `enable_log` turned on.
class World {
public:
    enum Start { Now, Deferred };

    /// A deferred world has its context and folders but no services and no dispatcher, until
    /// `start` is called or a verb needs them. Before that a test may change `options`, fill
    /// `root`, call qkSetTasksMode, or make host::Services and dispatchers of its own instead.
    explicit World(Start when = Now);
    ~World();

    void start();
    /// Destroys the host and its dispatcher; `start` makes new ones.
    void stop();

    /// `root` starts with the shipped bundles "code_files" and "lang", the folder "toolbox/lang"
    /// and "toolbox/local/GTLibraries.xml". This takes the bundles away.
    void remove_shipped_bundles();
    /// Puts NAME.so, a link to `library`, and NAME.json among the root's bundles.
    void add_bundle(std::string_view name, std::string const& library, std::string_view manifest);

    host::Interpreter& interpreter();
    Gdispatcher& dispatcher() { return interpreter().dispatcher(); }

    // Files and folders are named relative to the working folder.
    void write(std::string_view file, std::string_view text = {}) { work.write(file, text); }
    void remove(std::string_view file_or_folder) { work.remove(file_or_folder); }
    std::string path(std::string_view relative = {}) const { return work.path(relative); }
    std::u16string upath(std::string_view relative = {}) const { return work.upath(relative); }
    /// Replaces the whole path, which starts as the root's "toolbox/lang".
    void set_path(std::string_view folders) { interpreter().set_path(folders); }
    /// Reads the folders again and clears the files that changed.
    void refresh();

    /// Runs lines at the top level; answers what they print, without the last line feed.
    std::string run(std::string_view lines);
    host::Diagnostic error_of(std::string_view lines);
    static host::Diagnostic error_of(std::function<void()> const& action) {
        return test::error_of(action);
    }

    /// The function index of a name, which gets one if it has none.
    int index(std::string_view name);
    char const* intern(std::string_view name);
    char16_t const* intern(std::u16string_view text);
    /// The class index of "double", "char", "Shape", ...; 0 when there is no such class.
    int class_index(std::string const& name);

    /// Looks a name up for arguments of the named classes.
    Gfunction_handle* lookup(std::string_view name, Gfh_GANTRO_fn* caller = nullptr,
                             std::vector<std::string> const& argument_classes = {},
                             Gdispatcher::CaseMismatchStrategy strategy = Gdispatcher::Defer);
    /// The main function of a code file, on the path or not; it is not loaded by this.
    Gfh_GANTRO_fn* function(std::string_view file);
    /// The path of a handle's module, relative if it lies in the working folder; "builtin" for a
    /// builtin, "error" for an error handle and "(null)" for null.
    std::string file_of(Gfunction_handle const* handle) const;

    /// Calls a function of any of the raw builtin signatures with text arguments. There are
    /// max(nout, 1) outputs, null where none was given.
    template <class Inputs>
    Arrays call(void (*command)(int, gxArray_tag**, int, Inputs), int nout,
                std::vector<std::string> const& texts = {}) {
        return call_with_texts(nout, texts, [&](gxArray_tag** outs, int nin, gxArray_tag** ins) {
            command(nout, outs, nin, const_cast<Inputs>(ins));
        });
    }
    /// The same through a handle's dispatch.
    Arrays call(Gfunction_handle* handle, int nout, std::vector<std::string> const& texts = {});

    /// Collects that logger's lines in `log`.
    void enable_log(std::string const& logger, velmar::core::log::Level mask);

    struct UsageRecord {
        ruvo::RuvoRequest request;
        std::map<std::string, std::string> values;
    };

    TempFolder const work;
    TempFolder const root;
    host::Options options;

    // What was captured so far. `run` empties the console before and after.
    std::ostringstream console;
    std::vector<host::Diagnostic> warnings;
    std::vector<UsageRecord> usage;
    std::vector<std::string> log;

private:
    struct Switches;

    Arrays call_with_texts(int nout, std::vector<std::string> const& texts,
                           std::function<void(gxArray_tag**, int, gxArray_tag**)> const& command);

    std::unique_ptr<Switches> switches_;
    velmar::jvr::Context context_;
    velmar::jvr::ActiveContext active_{&context_};
    std::optional<host::Interpreter> interpreter_;
};

struct WorldTest : testing::Test, World {};

/// Whatever the dispatcher borrows from a derived fixture needs a `stop()` in its destructor.
struct DeferredWorldTest : testing::Test, World {
    DeferredWorldTest() : World(Deferred) {}
};

}  // namespace test
