// Starting the dispatcher and everything around it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/components/components.hpp"
#include "platform/search_path/path_manager.hpp"

namespace host {

/// Gives the active context the services that a dispatcher needs, with an empty path.
struct BVG_EXPORT Services {
    Services();

    Gdispatcher::EventMgrPtr events;
    std::shared_ptr<Brennvik::GantroComponents::IComponentRegistry> registry;
    std::shared_ptr<Brennvik::GantroComponents::ISearchableComponentFactory> components;
    std::shared_ptr<Brennvik::PathManagement::IMainSearchPathManager> path_manager;
};

struct Options {
    /// Folders joined by ":". By default the install root's "toolbox/lang".
    std::optional<std::string> path;
    /// By the manifests' "bvbuiltin_regxml".
    std::vector<std::u16string> excluded_bundles;
    /// By default a new ClassSystem.
    std::shared_ptr<IGObjectSystem> class_system;
    /// Borrowed.
    gdLogging* logger = nullptr;
    /// Whether to install the frame stack and the queryable stack.
    bool stacks = true;
    /// Whether the bundle of the ".g" kind, if there is one, is loaded at once. Without that, a
    /// start-up function in a ".g" file is found only after some other ".g" file was.
    bool load_file_kind = true;
};

/// A configured dispatcher with all that it needs from a host.
///
/// It is made, used and destroyed with one context active, and its dispatcher is that context's
/// current one: that is how the builtins find it. Interpreters of different contexts share only the
/// process-wide switches, such as the install root, which are to be set beforehand. It stays usable
/// after any error.
class BVG_EXPORT Interpreter {
public:
    explicit Interpreter(Options options = {});
    ~Interpreter();
    Interpreter(Interpreter const&) = delete;
    Interpreter& operator=(Interpreter const&) = delete;

    Gdispatcher& dispatcher() const { return *dispatcher_; }
    Services const& services() const { return services_; }

    /// Takes folders joined by ":", and warns of those that it leaves out.
    void set_path(std::string_view folders);

    /// Runs one line at the top level and prints its value on the console. A syntax error names
    /// `file` and `line_number`.
    void run(std::string_view line, std::string_view file, std::size_t line_number);

private:
    // Each member uses those above it until it is destroyed.
    Services services_;
    _namehash_context names_;
    std::shared_ptr<IGObjectSystem> class_system_;
    std::unique_ptr<Gdispatcher> dispatcher_;
    std::unique_ptr<Brennvik::Dispatcher::IResolver> resolver_;
};

}  // namespace host
