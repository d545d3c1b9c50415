#include "platform/bundles/installer.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

namespace velmar::cppmicroservices {
namespace {

namespace fs = std::filesystem;
using ::cppmicroservices::Any;
using ::cppmicroservices::AnyMap;
using ::cppmicroservices::Bundle;
using Json = nlohmann::json;

/// Values are copied, printed and destroyed by recursion.
constexpr std::size_t kMaxManifestDepth = 64;

/// Builds the values as the parser meets them. A fault raises std::runtime_error.
class ManifestBuilder final : public Json::json_sax_t {
public:
    bool null() override { return add(std::monostate()); }
    bool boolean(bool truth) override { return add(truth); }
    bool number_integer(std::int64_t number) override { return add(number); }
    bool number_unsigned(std::uint64_t number) override {
        return std::in_range<std::int64_t>(number) ? add(static_cast<std::int64_t>(number))
                                                   : add(static_cast<double>(number));
    }
    bool number_float(double number, std::string const&) override { return add(number); }
    bool string(std::string& text) override { return add(text); }
    bool binary(Json::binary_t&) override { return false; }  // JSON text has no such value

    bool start_array(std::size_t) override { return open(std::vector<Any>()); }
    bool end_array() override { return close(); }
    bool start_object(std::size_t) override { return open(AnyMap()); }
    bool key(std::string& name) override {
        std::get<AnyMap>(*open_.back()).members.emplace_back().key = name;
        return true;
    }
    bool end_object() override { return close(); }

    bool parse_error(std::size_t, std::string const&, Json::exception const& error) override {
        throw std::runtime_error(error.what());
    }

    AnyMap take_manifest() {
        if (auto* object = std::get_if<AnyMap>(&document_)) return std::move(*object);
        throw std::runtime_error("it is not a JSON object");
    }

private:
    Any::Value& place_of_next_value() {
        if (open_.empty()) return document_;
        if (auto* object = std::get_if<AnyMap>(open_.back()))
            return object->members.back().value.value;
        return std::get<std::vector<Any>>(*open_.back()).emplace_back().value;
    }

    template <class T>
    bool add(T value) {
        place_of_next_value().emplace<T>(std::move(value));
        return true;
    }

    template <class Container>
    bool open(Container empty) {
        if (open_.size() == kMaxManifestDepth) throw std::runtime_error("it is nested too deeply");
        open_.push_back(&place_of_next_value());
        open_.back()->emplace<Container>(std::move(empty));
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    Any::Value document_;
    // The unfinished arrays and objects, outermost first. Only the last one grows, so none moves.
    std::vector<Any::Value*> open_;
};

AnyMap ReadManifest(fs::path const& file) {
    try {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("it cannot be opened");
        ManifestBuilder builder;
        Json::sax_parse(in, &builder);
        return builder.take_manifest();
    } catch (std::runtime_error const& error) {
        throw tq::filesystem::InvalidArgument("Cannot read the manifest " + file.string() + ": " +
                                              error.what());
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
