#include <algorithm>

#include "platform/search_path/path_entry_internal.hpp"
#include "platform/text/letter_case.hpp"

namespace Brennvik::PathManagement {

bool NamesMatch(std::u16string_view wanted, std::u16string_view actual,
                FilenameMatchingPolicy policy) {
    return wanted == actual ||
           (policy == FilenameMatchingPolicy::CaseInsensitive &&
            tq::i18n::detail::compare(wanted, actual, tq::i18n::case_insensitive) == 0);
}

PathEntryPtr Entry::GetPrivateFolder() const {
    if (special_folders_.empty()) return nullptr;
    Ptr const& first = special_folders_.front();
    return first->GetType() == PathEntryType::PrivateFolder ? first : nullptr;
}

FilenameMatcher Entry::GetFilenameMatcher(FilenameMatchingPolicy policy) const {
    return [policy](std::u16string_view wanted, std::u16string_view actual) {
        return NamesMatch(wanted, actual, policy);
    };
}

std::vector<PathItem> Entry::Find(SearchTarget const& target, FilenameMatchingPolicy policy) const {
    auto const stem = stems_.find(tq::i18n::to_lower(target.stem));
    if (stem == stems_.end()) return {};

    auto const extension_of = [&](auto const& file) {
        return std::find_if(target.extensions.begin(), target.extensions.end(),
                            [&](std::u16string const& wanted) {
                                return NamesMatch(wanted, file.extension, policy);
                            });
    };
    std::vector<PathItem> items;
    for (std::size_t const position : stem->second) {
        FileName const& file = listing_.files[position];
        if (NamesMatch(target.stem, file.name, policy) &&
            extension_of(file) != target.extensions.end()) {
            items.push_back({location_, file.name, file.extension});
        }
    }
    if (items.size() > 1) {
        std::stable_sort(items.begin(), items.end(), [&](PathItem const& a, PathItem const& b) {
            return extension_of(a) > extension_of(b);
        });
    }
    return items;
}

std::unique_ptr<PathItem> Entry::FindItem(std::u16string_view stem,
                                          std::span<std::u16string const> extensions,
                                          FilenameMatchingPolicy policy) const {
    std::vector<PathItem> items = Find({stem, extensions}, policy);
    return items.empty() ? nullptr : std::make_unique<PathItem>(std::move(items.front()));
}

void Entry::MarkOutOfDate() {
    listing_.proof.reset();
    AddNews(News::Changed);
}

Entry::StemIndex Entry::IndexByStem(std::vector<FileName> const& files) {
    StemIndex stems;
    for (std::size_t position = 0; position < files.size(); ++position) {
        stems[tq::i18n::to_lower(files[position].name)].push_back(position);
    }
    return stems;
}

}  // namespace Brennvik::PathManagement
