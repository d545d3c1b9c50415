#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "platform/search_path/path_internal.hpp"

namespace Brennvik::PathManagement {
namespace {

namespace vfs = velmar::storage::vfs;
using velmar::core::except::Notification;

/// The entry of a folder that keeps its place while it cannot be read, brought up to date so that
/// it lists no file that has gone.
Entry::Ptr KeepInPlace(EntryTable& table, AbsoluteIRI const& location, Notification& warnings) {
    try {
        return table.Open(location, warnings);
    } catch (vfs::Exception const&) {
        return table.Find(location);
    }
}

/// Null, with a warning, for a folder that is left out of the path. A folder that cannot be read
/// gets a warning also where it stays.
Entry::Ptr OpenPlainFolder(EntryTable& table, AbsoluteIRI const& folder, Notification& warnings,
                           IPath const* previous) {
    try {
        AbsoluteIRI const spelling = SpellingOf(folder);
        if (TypeOfFolder(spelling.getName()) == PathEntryType::Folder) {
            return table.Open(spelling, warnings);
        }
        warnings.emplace_back(
            nomra_core::MsgID("GANTRO:gpath", "NotAPlainFolder", {GetStringFromIRI(folder)}));
    } catch (vfs::Exception const& error) {
        warnings.emplace_back(CannotReadFolder(folder, error.what()));
        auto const kept =
            previous ? previous->FindEntry(folder, FindEntryMode::AnySpelling) : nullptr;
        if (kept && kept->GetType() == PathEntryType::Folder) {
            return KeepInPlace(table, kept->GetLocation(), warnings);
        }
    }
    return nullptr;
}

class PathFactory final : public IPathFactory {
public:
    PathPtr CreatePath(std::span<AbsoluteIRI const> folders, Notification& warnings) override {
        return Path::Create(table_, folders, warnings, nullptr);
    }

private:
    std::shared_ptr<EntryTable> table_ = EntryTable::Current();
};

}  // namespace

std::shared_ptr<IPathFactory> GetCurrentPathFactory() { return std::make_shared<PathFactory>(); }

std::shared_ptr<Path const> Path::Create(std::shared_ptr<EntryTable> const& table,
                                         std::span<AbsoluteIRI const> folders,
                                         Notification& warnings, IPath const* previous) {
    std::vector<Entry::Ptr> plain_folders;
    std::unordered_set<Entry const*> seen;
    for (AbsoluteIRI const& folder : folders) {
        Entry::Ptr entry = OpenPlainFolder(*table, folder, warnings, previous);
        if (entry && seen.insert(entry.get()).second) plain_folders.push_back(std::move(entry));
    }
    return std::make_shared<Path>(table, plain_folders);
}

Path::Path(std::shared_ptr<EntryTable const> table, std::vector<Entry::Ptr> const& plain_folders)
    : table_(std::move(table)), plain_folders_(plain_folders.begin(), plain_folders.end()) {
    for (Entry::Ptr const& entry : plain_folders) Append(entry);
}

void Path::Append(Entry::Ptr const& entry) {
    positions_.emplace(entry.get(), entries_.size());
    entries_.push_back(entry);
    for (Entry::Ptr const& inner : entry->GetSpecialFolders()) {
        if (inner->GetType() == PathEntryType::PackageFolder) {
            packages_[inner->GetLocation().getName()].push_back({entry.get(), inner});
        }
    }
    for (Entry::Ptr const& inner : entry->GetSpecialFolders()) Append(inner);
}

std::optional<std::size_t> Path::PositionOf(IPathEntry const* entry) const {
    auto const found = positions_.find(entry);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
}

PathEntryPtr Path::IfOnPath(Entry::Ptr entry) const {
    return positions_.contains(entry.get()) ? std::move(entry) : nullptr;
}

PathEntryPtr Path::GetEntry(AbsoluteIRI const& folder) const {
    return IfOnPath(table_->Find(folder));
}

PathEntryPtr Path::FindEntry(AbsoluteIRI const& folder, FindEntryMode mode) const {
    PathEntryPtr entry = GetEntry(folder);
    if (entry || mode == FindEntryMode::AsSpelled) return entry;
    return IfOnPath(table_->FindResolved(folder));
}

bool Path::IsAheadOf(IPathEntry const& a, IPathEntry const& b) const {
    return PositionOf(&a).value_or(entries_.size()) < PositionOf(&b).value_or(entries_.size());
}

bool Path::ForEachEntry(EntryKinds kinds,
                        std::function<bool(PathEntryPtr const&)> const& test) const {
    for (PathEntryType const kind : kinds) {
        for (Entry::Ptr const& entry : entries_) {
            if (entry->GetType() == kind && test(entry)) return true;
        }
    }
    return false;
}

std::vector<FoundItem> Path::Find(EntryKinds kinds, SearchTarget const& target,
                                  FilenameMatchingPolicy policy) const {
    std::vector<std::size_t> hits;
    for (Entry const* entry : table_->WithStem(target.stem)) {
        if (auto const position = PositionOf(entry)) hits.push_back(*position);
    }
    std::sort(hits.begin(), hits.end());

    std::vector<FoundItem> found;
    for (PathEntryType const kind : kinds) {
        for (std::size_t const position : hits) {
            Entry::Ptr const& entry = entries_[position];
            if (entry->GetType() != kind) continue;
            for (PathItem& item : entry->Find(target, policy)) {
                found.emplace_back(std::move(item), entry);
            }
        }
    }
    return found;
}

std::vector<FoundItem> Path::FindByName(EntryKinds kinds, std::u16string_view name) const {
    auto const named = packages_.find(std::u16string(u"+").append(name));
    if (named == packages_.end()) return {};
    std::vector<FoundItem> found;
    for (PathEntryType const kind : kinds) {
        for (Package const& package : named->second) {
            if (package.parent->GetType() != kind) continue;
            found.emplace_back(PathItem{package.parent->GetLocation(), named->first, {}},
                               package.folder);
        }
    }
    return found;
}

PathEntryPtr Path::GetEntryOfFoundItem(FoundItem const& item) const { return item.GetPathEntry(); }

std::vector<FoundItem> FindFilesByExtensions(PathEntryPtr const& entry,
                                             std::span<std::u16string const> extensions,
                                             FilenameMatchingPolicy policy) {
    FilenameMatcher const matches = entry->GetFilenameMatcher(policy);
    std::vector<FoundItem> found;
    for (FileName const& file : entry->GetFileNames()) {
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&](auto const& wanted) { return matches(wanted, file.extension); })) {
            found.emplace_back(PathItem{entry->GetLocation(), file.name, file.extension}, entry);
        }
    }
    return found;
}

std::vector<FoundItem> FindFilesByExtensions(IPath const& path, EntryKinds kinds,
                                             std::span<std::u16string const> extensions,
                                             FilenameMatchingPolicy policy) {
    std::vector<FoundItem> found;
    path.ForEachEntry(kinds, [&](PathEntryPtr const& entry) {
        std::vector<FoundItem> items = FindFilesByExtensions(entry, extensions, policy);
        std::move(items.begin(), items.end(), std::back_inserter(found));
        return false;
    });
    return found;
}

}  // namespace Brennvik::PathManagement
