/*
 * Builds, once in a process, a temporary tree of small program files and an install root, and
 * starts hosts that work inside it. A host asks for the sandbox first, so the files and the root
 * are in place before its interpreter starts. Errors raised by an action become a plain false,
 * while a broken rule ends the process. After its calls, a fuzzer can have the host checked for
 * anything left running or in use.
 */
#include "fuzz/sandbox.hpp"

#include <cstdlib>
#include <iostream>

#include "host/errors.hpp"
#include "platform/console/console.hpp"
#include "platform/errors/raise.hpp"
#include "platform/settings/switches.hpp"
#include "platform/storage/working_folder.hpp"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// The entries are relative to the working folder, "work", so the last one leads to its sibling
// "root". Folder "c" and "here.g" are not on this path.
constexpr char kPath[] = "a:b:../root/toolbox/lang";

// Where a text is just a digit, it tells the place: 1 for "a", 2 for "b", 3 for "c" and 4 for the
// working folder.
constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
    {"a/f.g", "import p.*\nlocal\nsecret\ninner\nfunction local\n1"},
    {"a/broken.g", "'"},
    {"a/resident.g", "glock"},
    {"a/Mixed.g", "1"},
    {"a/é𝒳.g", "1"},
    {"a/notes.txt", ""},
    {"a/bare", ""},
    {"a/private/secret.g", "1"},
    {"a/@C/C.g", "object('C')"},
    {"a/@C/m.g", "hidden"},
    {"a/@C/private/hidden.g", "1"},
    {"a/@C/@D/D.g", "1"},
    {"a/@double/m.g", "1"},
    {"a/+p/inner.g", "1"},
    {"a/+p/+q/deep.g", "1"},
    {"a/+p/@H/H.g", "object('p.H')"},
    {"a/+p/@H/m.g", "1"},
    {"b/f.g", "2"},
    {"b/f.W", ""},
    {"b/mixed.g", "2"},
    {"b/@C/n.g", "2"},
    {"c/plus.g", "3"},
    {"c/private/secret.g", "3"},
    {"c/@E/E.g", "object('E')"},
    {"here.g", "4"},
};

/// With ".g", the longest name that a file can have.
constexpr std::size_t kLongestStem = 253;

}  // namespace

// It aborts instead of throwing, since succeeds would catch an exception and hide the broken rule.
void require(bool holds, std::string_view rule) {
    if (holds) return;
    std::cerr << "broken rule: " << rule << std::endl;
    std::abort();
}

bool succeeds(std::function<void()> const& action) {
    try {
        action();
        return true;
    } catch (...) {
        host::Diagnostic const error = host::current_error();
        require(error.id != host::error_id::kUnexpected,
                "an error has an identifier: " + error.text);
        return false;
    }
}

Sandbox const& Sandbox::get() {
    static Sandbox const sandbox;
    return sandbox;
}

Sandbox::Sandbox() {
    for (auto const& [file, text] : kFiles) folder.write("work/" + std::string(file), text);
    folder.write("work/b/" + std::string(kLongestStem, 'x') + ".g", "2");

    fs::path const built = BVG_BUILT_ROOT;
    fs::path const root = folder.path("root");
    fs::path const bundles = "bin/tarvix64/builtins";
    fs::create_directories(root / bundles);
    // The bundles are linked one by one into a real folder, so a fuzzer can add its own beside
    // them without writing to the build.
    for (fs::path const& file : fs::directory_iterator(built / bundles)) {
        fs::create_symlink(file, root / bundles / file.filename());
    }
    fs::copy(built / "toolbox", root / "toolbox", fs::copy_options::recursive);
    qkSetInstallRoot(root.native());
}

bool Sandbox::contains(std::u16string_view path) const {
    // The added slash keeps out a sibling folder whose name merely begins the same. The test is on
    // the text alone, so even a file named "a..b" is refused.
    return path.starts_with(folder.upath() + u'/') && path.find(u"..") == path.npos;
}

Host::Host(gdLogging* logger) {
    Brennvik::current_working_folder::GetCurrentWorkingFolder().SetLocation(
        Brennvik::PathManagement::GetIRIFromString(Sandbox::get().folder.upath("work")));
    services::io::SetConsole(&console_);
    matrix::setWarningHandler([](std::string const& id, std::u16string const& /*text*/) {
        require(!id.empty(), "a warning has an identifier");
    });
    host::Options options;
    options.path = kPath;
    options.logger = logger;
    interpreter_.emplace(options);
}

void Host::require_rest() const {
    require(dispatcher().caching, "caching is on again");
    require(!dispatcher().GetCurrentlyExecutingFunction(), "no frame is left");
    for (Glm_GANTRO_fn const* module : dispatcher().load_modules) {
        require(module->get_use_count() == 0 && !module->is_loading(), "no module is left in use");
    }
}

}  // namespace fuzz
