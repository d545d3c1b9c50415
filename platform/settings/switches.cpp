#include "platform/settings/switches.hpp"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/immortal_internal.hpp"
#include "platform/text/convert.hpp"

namespace {

namespace fs = std::filesystem;

std::string default_install_root() {
    std::error_code ignored;
    fs::path const folder = fs::read_symlink("/proc/self/exe", ignored).parent_path();
    return folder.native().ends_with("/bin/tarvix64") ? folder.parent_path().parent_path() : folder;
}

struct Settings {
    std::string const character_set = "UTF-8";
    std::mutex mutex;
    std::string install_root = default_install_root();
    std::map<std::string, bool, std::less<>> features;
};

std::atomic<bool> tasks_mode = false;
std::atomic<bool> standalone_mode = false;

}  // namespace

std::string qkGantroRoot() {
    auto& settings = immortal<Settings>();
    std::scoped_lock const lock(settings.mutex);
    return settings.install_root;
}

void qkSetInstallRoot(std::string_view folder) {
    std::string root = folder.empty() ? fs::path() : fs::weakly_canonical(fs::absolute(folder));
    auto& settings = immortal<Settings>();
    std::scoped_lock const lock(settings.mutex);
    settings.install_root = std::move(root);
}

std::string const& qkGetDefaultCharacterSet() { return immortal<Settings>().character_set; }

bool qkIsTasksMode() { return tasks_mode; }

void qkSetTasksMode(bool on) { tasks_mode = on; }

bool qkIsStandaloneMode() { return standalone_mode; }

void qkSetStandaloneMode(bool on) { standalone_mode = on; }

int qkIsFeatureEnabled(std::string_view name) {
    auto& settings = immortal<Settings>();
    std::scoped_lock const lock(settings.mutex);
    auto const feature = settings.features.find(name);
    return feature != settings.features.end() && feature->second;
}

void qkSetFeature(std::string_view name, bool on) {
    auto& settings = immortal<Settings>();
    std::scoped_lock const lock(settings.mutex);
    settings.features[std::string(name)] = on;
}

std::u16string qkGetToolboxCacheFile(bool must_exist) {
    fs::path const file = fs::path(qkGantroRoot()) / "toolbox/local/toolbox_cache.json";
    std::error_code ignored;
    if (must_exist && !fs::is_regular_file(file, ignored)) return {};
    return tq::i18n::utf8_to_ustring(file.native());
}
