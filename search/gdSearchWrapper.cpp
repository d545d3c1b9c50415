#include "search/gdSearchWrapper.hpp"

using Brennvik::PathManagement::PathEntryType;

gdSearchWrapper::gdSearchWrapper(gdSearch* search, bool /*has_extension*/) {
    gdSearch::PathEntryPtr entry;
    char16_t const* name = nullptr;
    auto const add = [&](Names& names, Entries& entries) {
        names.push_back(name);
        entries.push_back(entry.get());
    };

    while (search && search->find(entry, &name) > 0) {
        add(all_names_, all_entries_);
        switch (entry->GetType()) {
            case PathEntryType::PrivateFolder:
                private_names_.push_back(name);
                break;
            case PathEntryType::ClassFolder:
                add(class_names_, class_entries_);
                break;
            case PathEntryType::Folder:
                add(plain_names_, plain_entries_);
                break;
            default:
                break;
        }
    }
}
