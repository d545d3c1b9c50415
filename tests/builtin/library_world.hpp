// A world whose builtin libraries a test declares in manifests and directs through hooks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "platform/bundles/bundle_entry.hpp"
#include "tests/support/world.hpp"

namespace test {

inline constexpr char kBuiltinLog[] = "g_dispatcher::builtinfcn";

/// The lists hold JSON texts, except those of names.
struct Manifest {
    std::vector<std::string> functions = {};
    std::vector<std::string> extensions = {};
    std::vector<std::string> classes = {};
    std::vector<std::string> packages = {};
    std::string startup = {};

    /// The manifest of the module `name`, at the path "lib/NAME", in the component "NAME part".
    std::string text(std::string const& name) const;
};

/// An entry of "fcn_reg" with one handle, whose guid is the name. `keys` replace or join the
/// handle's own.
std::string Function(std::string const& name, std::string const& keys = {},
                     std::string const& toolbox_location = {});

/// `text` with its first `from` replaced.
std::string Replaced(std::string text, std::string const& from, std::string const& to);

/// A deferred world without the shipped bundles. All its libraries share these hooks.
class LibraryWorld : public World {
public:
    LibraryWorld();
    ~LibraryWorld();

    void add_library(std::string const& name, Manifest const& manifest);
    void add_library_text(std::string const& name, std::string const& manifest);
    /// The path of a library's file.
    std::string location(std::string const& name) const;

    /// The handle registered under a name, a method or package function too; or null.
    Gfh_GANTRO_fn* builtin(std::string const& name);
    Glm_GANTRO_fn& module_of(std::string const& name) { return *builtin(name)->get_LoadModule(); }

    /// What the libraries did since the last call: "open", "make GUID", "initialize",
    /// "constructor EXTENSION", "call GUID ARGUMENT..." and "terminate".
    std::vector<std::string> take_events() { return std::exchange(events_, {}); }
    /// Runs `action`, which may throw, whenever that event occurs.
    void on(std::string const& event, std::function<void()> action) { hooks_[event] = action; }

    /// What a library offers; at first, the one sound service. That has no factory for the guid
    /// "absent", a null function for "hollow", and no constructor for extensions in "z".
    std::vector<cppmicroservices::ServiceFactory> services;
    /// What `initialize` was last given.
    BuiltinGuidMap const* package_functions = nullptr;

    /// For the libraries.
    void report(std::string const& event);

private:
    std::vector<std::string> events_;
    std::map<std::string, std::function<void()>> hooks_;
};

struct LibraryTest : testing::Test, LibraryWorld {};

/// For what happens once in a process: runs `body`, expectations included, in a new one.
void InOwnProcess(std::function<void()> const& body);

}  // namespace test
