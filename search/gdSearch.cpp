#include "g_dispatcher2/gdSearch.hpp"

#include <algorithm>
#include <array>

#include "dispatcher/current_dispatcher.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/filesystem/pathname.hpp"
#include "search/extension_rank.hpp"
#include "search/folder_search.hpp"
#include "search/partial_path.hpp"

using namespace Brennvik::PathManagement;
namespace pathname = tq::filesystem::detail;

namespace {

using Extensions = std::vector<std::u16string>;

constexpr std::array gdSearchEntryKindOrder{PathEntryType::Folder, PathEntryType::ClassFolder,
                                            PathEntryType::PackageFolder,
                                            PathEntryType::PrivateFolder};
constexpr std::size_t kExpectedHitsPerEntry = 7;

std::vector<FoundItem> gdBuildSearchResults(IPath const& path, std::u16string const& name,
                                            Extensions const& extensions,
                                            FilenameMatchingPolicy policy) {
    if (name.empty())
        return FindFilesByExtensions(path, gdSearchEntryKindOrder, extensions, policy);

    std::u16string const native = pathname::make_native_form(name, true);
    auto const elements = pathname::extract_pathname_elements(native);
    auto found = path.Find(gdSearchEntryKindOrder, {elements.stem, extensions}, policy);

    auto const folders = SplitPartialPathname(std::u16string(elements.parent));
    std::erase_if(found, [&](FoundItem const& item) {
        return !DoesPartialPathnameMatchPathEntryIRI(path, {folders.data(), folders.size()},
                                                     *item.GetPathEntry(), policy);
    });
    return found;
}

std::vector<FoundItem> FindInEntry(PathEntryPtr const& entry, std::u16string const& name,
                                   Extensions const& extensions, FilenameMatchingPolicy policy) {
    if (!entry) return {};
    if (name.empty()) return FindFilesByExtensions(entry, extensions, policy);

    std::u16string const stem = pathname::extract_stem(pathname::make_native_form(name, true));
    std::vector<FoundItem> found;
    for (PathItem& item : entry->Find({stem, extensions}, policy)) {
        found.emplace_back(std::move(item), entry);
    }
    return found;
}

char16_t const* InternFullPath(PathItem const& item) {
    return Gdispatcher::getDispatcher()->unicode_names->insert(gdFullPathOf(item));
}

Gfh_GANTRO_fn* FunctionOfFile(char16_t const* path) {
    return path ? Gdispatcher::getDispatcher()->create_fh_GANTRO_fn(path) : nullptr;
}

}  // namespace

gdSearch::gdSearch(IPath const& path, std::u16string const& name, Extensions const& extensions,
                   Policy policy)
    : gdSearch(gdBuildSearchResults(path, name, extensions, policy), extensions, policy) {}

gdSearch::gdSearch(std::u16string const& name, Extensions const& extensions, Policy policy,
                   PathEntryPtr const& entry)
    : gdSearch(FindInEntry(entry, name, extensions, policy), extensions, policy) {}

gdSearch::gdSearch(std::vector<FoundItem> found, Extensions const& extensions, Policy policy)
    : extensions_(extensions), policy_(policy), found_(std::move(found)), cursor_(found_.begin()) {
    pending_.reserve(kExpectedHitsPerEntry);
}

gdSearch::~gdSearch() = default;

int gdSearch::find(PathEntryPtr& entry, char16_t const** path) {
    if (pending_.empty()) {
        // The paths handed out are interned in the current dispatcher's table. Without one the
        // library knows no file, as it knows no function.
        if (cursor_ == found_.end() || !Gdispatcher::getDispatcher()) {
            current_ = {};
            return 0;
        }
        rank_next_entry();
    }
    current_ = std::move(pending_.back());
    pending_.pop_back();
    *path = current_.name;
    entry = current_.entry;
    return current_.rank;
}

int gdSearch::find(char16_t const** path) {
    PathEntryPtr entry;
    return find(entry, path);
}

void gdSearch::rank_next_entry() {
    PathEntryPtr const& entry = cursor_->GetPathEntry();
    FilenameMatcher const matches = entry->GetFilenameMatcher(policy_);
    for (; cursor_ != found_.end() && cursor_->GetPathEntry() == entry; ++cursor_) {
        PathItem const& item = cursor_->GetPathItem();
        pending_.push_back(
            {gdExtensionRank(matches, extensions_, item.extension), entry, InternFullPath(item)});
    }
    std::sort(pending_.begin(), pending_.end(), Tuple::less);
}

int gdSearchFile(std::u16string const& name, Extensions const& extensions, IPath const& path,
                 char16_t const** found) {
    int const rank = gdSearch(path, name, extensions, gdSearch::Policy::CaseSensitive).find(found);
    if (rank > 0) return rank;
    return gdSearch(path, name, extensions, gdSearch::Policy::CaseInsensitive).find(found);
}

int gdSearchFile(std::u16string const& name, Extensions const& extensions,
                 PathEntryPtr const& entry, char16_t const** found) {
    int const rank = gdSearch(name, extensions, gdSearch::Policy::CaseSensitive, entry).find(found);
    if (rank > 0) return rank;
    return gdSearch(name, extensions, gdSearch::Policy::CaseInsensitive, entry).find(found);
}

Gfh_GANTRO_fn* gdGetFcn(std::u16string const& name, Extensions const& extensions,
                        PathEntryPtr const& entry) {
    char16_t const* path = nullptr;
    gdSearchFile(name, extensions, entry, &path);
    return FunctionOfFile(path);
}

Gfh_GANTRO_fn* gdGetFcnCaseSensitive(std::u16string const& name, Extensions const& extensions,
                                     PathEntryPtr const& entry) {
    char16_t const* path = nullptr;
    gdSearch(name, extensions, gdSearch::Policy::CaseSensitive, entry).find(&path);
    return FunctionOfFile(path);
}

Gfh_GANTRO_fn* gdGetFcnForFuncidx(int funcidx, PathEntryPtr const& entry) {
    return gdAskCurrentDispatcher([funcidx, &entry](Gdispatcher const& dispatcher) {
        return gdGetFcn(dispatcher.get_unicodefuncname(funcidx), *dispatcher.GetExtensionStrings(),
                        entry);
    });
}
