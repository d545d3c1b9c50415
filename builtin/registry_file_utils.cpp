/*
 * Finds the bundles in the platform's builtins folder and makes a module for each one that is
 * wanted. ReadBuiltinRegistries works out the folder, then installs, sorts and filters the
 * bundles; constructing a module registers what its manifest declares. An exception during
 * discovery is caught and at most logged, so callers get no sign of it, while a broken manifest
 * still stops the process. LoadMockDispatcherModule is the separate way to the mock module, which
 * normal discovery skips.
 */
#include "builtin/registry_file_utils.hpp"

#include <algorithm>
#include <boost/exception/diagnostic_information.hpp>
#include <string>
#include <unordered_set>

#include "builtin/Glm_builtin.hpp"
#include "builtin/diagnostics.hpp"
#include "builtin/jsonreader.hpp"
#include "builtin/platform_tag.hpp"
#include "platform/bundles/installer.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

namespace {

using builtin_cppmicroservices_util::getPropertyValue;
using cppmicroservices::AnyMap;
using cppmicroservices::Bundle;
using velmar::core::log::Logger;
using ExclusionSet = std::unordered_set<std::u16string>;

bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
    return text.ends_with(suffix);
}

std::u16string AppendArchDirectory(std::u16string const& folder) {
    return folder + u'/' + kPlatformTag;
}

/// Raises std::out_of_range for the empty text.
std::u16string GetBinDirectory(std::u16string const& folder) {
    std::u16string const bin = u"/bin";
    // "/opt/x/bin" comes back unchanged. "/opt/x/bin/tarvix64" is cut after "/bin", to
    // "/opt/x/bin"; the last match counts. "/opt/x/lib" fits neither case and becomes
    // "/opt/x/lib/..".
    if (EndsWith(folder, bin)) return folder;
    if (auto const found = folder.rfind(AppendArchDirectory(bin)); found != folder.npos) {
        return folder.substr(0, found + bin.size());
    }
    return folder + (folder.at(folder.size() - 1) == u'/' ? u".." : u"/..");
}

std::u16string BundleFolder(std::u16string const& arch_folder) {
    namespace pathname = tq::filesystem::detail;
    return pathname::concatenate_pathname(pathname::make_native_form(arch_folder), u"builtins");
}

bool IsMockDispatcherModule(AnyMap const& headers) {
    return getPropertyValue<std::string>(headers, "bvbuiltin_module") == "mockDispatcherModule";
}

bool IsExcluded(AnyMap const& headers, ExclusionSet const& excluded) {
    // With nothing excluded the header is not read, so bvbuiltin_regxml is required only when
    // there are names to exclude.
    return !excluded.empty() && excluded.contains(tq::i18n::to_ustring(
                                    getPropertyValue<std::string>(headers, "bvbuiltin_regxml")));
}

/// The dispatcher owns the module.
Glm_builtin* CreateModule(Gdispatcher* dispatcher, Bundle const& bundle) {
    return new Glm_builtin(dispatcher, bundle, bundle.GetHeaders(),
                           tq::i18n::to_ustring(bundle.GetLocation()));
}

void CreateModules(Gdispatcher& dispatcher, std::u16string const& folder,
                   ExclusionSet const& excluded, Logger const& logger) {
    std::vector<Bundle> bundles = velmar::cppmicroservices::installAndStart(folder);
    // A class or package name declared by two libraries belongs to the later one, so sorting by
    // symbolic name makes the winner independent of the order in which the bundles were installed.
    std::sort(bundles.begin(), bundles.end(), [](Bundle const& a, Bundle const& b) {
        return a.GetSymbolicName() < b.GetSymbolicName();
    });
    for (Bundle const& bundle : bundles) {
        AnyMap const& headers = bundle.GetHeaders();
        if (!IsExcluded(headers, excluded) && !IsMockDispatcherModule(headers)) {
            CreateModule(&dispatcher, bundle);
        } else if (logger.enabled(kLogSkippedBundles)) {
            logger.write(kLogSkippedBundles, "skipping excluded bundle " + bundle.GetLocation());
        }
    }
}

}  // namespace

void ReadBuiltinRegistries(Gdispatcher& dispatcher, char16_t const* platform_folder,
                           char16_t const* const* excluded_bundles) {
    std::u16string arch_folder = platform_folder;
    // Only a folder that ends in "/bin" equals its own bin directory, so "/opt/x/bin" becomes
    // "/opt/x/bin/tarvix64" and other folders are taken as they stand.
    if (GetBinDirectory(arch_folder) == arch_folder) arch_folder = AppendArchDirectory(arch_folder);

    static Logger const logger(kBuiltinLoggerName);
    velmar::core::log::TraceScope const scope(logger, __PRETTY_FUNCTION__);

    ExclusionSet excluded;
    // The list ends at a null entry; a null list excludes nothing.
    for (auto name = excluded_bundles; name && *name; ++name) excluded.insert(*name);
    std::u16string const folder = BundleFolder(arch_folder);
    try {
        // Modules created before a failure stay with the dispatcher; the remaining bundles get
        // none.
        CreateModules(dispatcher, folder, excluded, logger);
    } catch (tq::filesystem::InvalidArgument const& error) {
        if (logger.enabled(kLogDiscoveryFailures)) {
            logger.write(kLogDiscoveryFailures, "Unable to install builtins from " +
                                                    tq::i18n::to_string(folder) + "\n" +
                                                    error.what());
        }
    } catch (...) {
        if (logger.enabled(kLogDiscoveryFailures)) {
            logger.write(kLogDiscoveryFailures, boost::current_exception_diagnostic_information());
        }
    }
}

Glm_builtin* LoadMockDispatcherModule(Gdispatcher* dispatcher) {
    std::u16string const folder = BundleFolder(AppendArchDirectory(u"bin"));
    for (Bundle const& bundle : velmar::cppmicroservices::install(folder)) {
        // The first mock bundle wins; any further one gets no module.
        if (IsMockDispatcherModule(bundle.GetHeaders())) return CreateModule(dispatcher, bundle);
    }
    return nullptr;
}
