#include "platform/context/context.hpp"
#include "platform/search_path/entry_table_internal.hpp"
#include "platform/text/letter_case.hpp"

namespace Brennvik::PathManagement {
namespace {

namespace vfs = velmar::storage::vfs;
using velmar::core::except::Notification;

struct TableOfContext {
    std::shared_ptr<EntryTable> table = std::make_shared<EntryTable>();
};

}  // namespace

nomra_core::MsgID CannotReadFolder(AbsoluteIRI const& folder, std::string reason) {
    return {"GANTRO:gpath", "CannotReadFolder", {GetStringFromIRI(folder), std::move(reason)}};
}

IPathEntryFactory* GetPathEntryFactory() { return EntryTable::Current().get(); }

std::shared_ptr<EntryTable> const& EntryTable::Current() {
    return velmar::jvr::ServiceSlot<TableOfContext>::get().table;
}

PathEntryPtr EntryTable::CreateEntry(AbsoluteIRI const& folder) {
    if (Entry::Ptr known = Find(folder); known && !known->failure_) return known;
    AbsoluteIRI const spelling = SpellingOf(folder);
    if (Entry::Ptr known = Find(spelling); known && !known->failure_) return known;
    Notification unheard;
    return Open(spelling, unheard);
}

Entry::Ptr EntryTable::Find(AbsoluteIRI const& folder) const {
    auto const found = entries_.find(folder.toString());
    return found == entries_.end() ? nullptr : found->second;
}

Entry::Ptr EntryTable::FindResolved(AbsoluteIRI const& folder) const {
    try {
        return Find(SpellingOf(folder));
    } catch (vfs::Exception const&) {
        return nullptr;
    }
}

std::span<Entry const* const> EntryTable::WithStem(std::u16string_view stem) const {
    auto const found = by_stem_.find(tq::i18n::to_lower(stem));
    if (found == by_stem_.end()) return {};
    return found->second;
}

Entry::Ptr EntryTable::Open(AbsoluteIRI const& spelling, Notification& warnings) {
    Entry::Ptr entry = FindOrAdd(spelling);
    Update(*entry, {++passes_, false, warnings});
    if (entry->failure_) throw vfs::Exception(*entry->failure_);
    return entry;
}

std::vector<Entry::Ptr> EntryTable::GetAll() const {
    std::vector<Entry::Ptr> all;
    for (auto const& row : entries_) all.push_back(row.second);
    return all;
}

void EntryTable::UpdateAll(bool complete) {
    Notification unheard;
    Pass const pass{++passes_, complete, unheard};
    for (Entry::Ptr const& entry : GetAll()) Update(*entry, pass);

    // The index does not point at these, since they have no files.
    std::erase_if(entries_, [](auto const& row) {
        Entry::Ptr const& entry = row.second;
        return entry->failure_ && entry->news_ == Entry::News::None && entry.use_count() == 1;
    });
}

Entry::Ptr EntryTable::FindOrAdd(AbsoluteIRI const& spelling) {
    if (Entry::Ptr known = Find(spelling)) return known;
    return entries_.emplace(spelling.toString(), std::make_shared<Entry>(spelling)).first->second;
}

void EntryTable::Update(Entry& entry, Pass const& pass) {
    if (entry.last_pass_ == pass.number) return;
    bool const is_new = std::exchange(entry.last_pass_, pass.number) == 0;
    if (pass.complete || !IsProvenCurrent(entry.listing_, entry.location_)) {
        if (Read(entry) && !is_new) entry.AddNews(Entry::News::Changed);
    }

    // A private folder that has gone is still asked for its files, and must have none.
    for (Entry::Ptr const& former : entry.special_folders_) Update(*former, pass);

    std::vector<Entry::Ptr> special_folders;
    for (std::u16string const& name : entry.listing_.special_folders) {
        Entry::Ptr inner = FindOrAdd(AbsoluteIRI(entry.location_, name));
        Update(*inner, pass);
        if (inner->failure_) {
            pass.warnings.emplace_back(CannotReadFolder(inner->location_, *inner->failure_));
        } else {
            special_folders.push_back(std::move(inner));
        }
    }
    bool const had_private_folder = entry.GetPrivateFolder() != nullptr;
    entry.special_folders_ = std::move(special_folders);
    if (!is_new && !had_private_folder && entry.GetPrivateFolder()) {
        entry.special_folders_.front()->AddNews(Entry::News::Came);
    }
}

bool EntryTable::Read(Entry& entry) {
    bool changed = false;
    Listing listing;
    try {
        listing = ReadListing(entry.location_);
        entry.failure_.reset();
    } catch (vfs::Exception const& error) {
        changed = !entry.failure_;
        entry.failure_ = error.what();
    }
    if (listing.files != entry.listing_.files) {
        changed = true;
        Reindex(entry, Entry::IndexByStem(listing.files));
    }
    entry.listing_ = std::move(listing);
    return changed;
}

void EntryTable::Reindex(Entry& entry, Entry::StemIndex stems) {
    for (auto const& row : stems) {
        if (!entry.stems_.contains(row.first)) by_stem_[row.first].push_back(&entry);
    }
    for (auto const& row : entry.stems_) {
        if (stems.contains(row.first)) continue;
        auto const holders = by_stem_.find(row.first);
        std::erase(holders->second, &entry);
        if (holders->second.empty()) by_stem_.erase(holders);
    }
    entry.stems_ = std::move(stems);
}

}  // namespace Brennvik::PathManagement
