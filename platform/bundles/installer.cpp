#include "platform/bundles/installer.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

namespace velmar::cppmicroservices {
namespace {

namespace fs = std::filesystem;
using ::cppmicroservices::Any;
using ::cppmicroservices::AnyMap;
using ::cppmicroservices::Bundle;
using Json = nlohmann::json;

/// Values are built, printed and destroyed by recursion.
constexpr int kMaxManifestDepth = 64;

Any ToAny(Json const& value, int depth);

AnyMap ToAnyMap(Json const& object, int depth) {
    AnyMap members;
    for (auto const& [key, value] : object.get_ref<Json::object_t const&>()) {
        members.emplace_hint(members.end(), key, ToAny(value, depth + 1));
    }
    return members;
}

Any ToAny(Json const& value, int depth) {
    if (depth > kMaxManifestDepth) throw std::runtime_error("its values are nested too deeply");
    if (value.is_string()) return Any(value.get<std::string>());
    if (value.is_boolean()) return Any(value.get<bool>());
    if (value.is_object()) return Any(ToAnyMap(value, depth));
    if (value.is_array()) {
        std::vector<Any> elements;
        elements.reserve(value.size());
        for (Json const& element : value) elements.push_back(ToAny(element, depth + 1));
        return Any(std::move(elements));
    }
    if (value.is_null()) return {};

    constexpr std::uint64_t kLargestInteger = std::numeric_limits<std::int64_t>::max();
    bool const too_large =
        value.is_number_unsigned() && value.get<std::uint64_t>() > kLargestInteger;
    if (value.is_number_float() || too_large) return Any(value.get<double>());
    return Any(value.get<std::int64_t>());
}

AnyMap ReadManifest(fs::path const& file) {
    auto const refusal = [&](std::exception const& reason) {
        return tq::filesystem::InvalidArgument("Cannot read the manifest " + file.string() + ": " +
                                               reason.what());
    };
    try {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("it cannot be opened");
        Json const manifest = Json::parse(in);
        if (!manifest.is_object()) throw std::runtime_error("it is not a JSON object");
        return ToAnyMap(manifest, 0);
    } catch (Json::exception const& error) {
        throw refusal(error);
    } catch (std::runtime_error const& error) {
        throw refusal(error);
    }
}

fs::path ManifestOf(fs::path library) { return library.replace_extension(".json"); }

/// The paths are absolute, since the current folder may change before a library is opened.
std::vector<fs::path> ListLibraries(fs::path const& folder) {
    try {
        std::vector<fs::path> libraries;
        for (fs::path const& file : fs::directory_iterator(fs::absolute(folder))) {
            if (file.extension() == ".so" && fs::is_regular_file(ManifestOf(file))) {
                libraries.push_back(file);
            }
        }
        std::sort(libraries.begin(), libraries.end());
        return libraries;
    } catch (fs::filesystem_error const& error) {
        throw tq::filesystem::InvalidArgument(error.what());
    }
}

}  // namespace

std::vector<Bundle> install(std::u16string const& folder) {
    std::vector<Bundle> bundles;
    for (fs::path const& library : ListLibraries(tq::i18n::ustring_to_utf8(folder))) {
        bundles.emplace_back(library.stem(), library, ReadManifest(ManifestOf(library)));
    }
    return bundles;
}

}  // namespace velmar::cppmicroservices
