// Finding the files that a name can mean. The paths found are interned in the current
// dispatcher's table; without a current dispatcher nothing is found.
#pragma once

#include <string>
#include <vector>

#include "platform/search_path/path.hpp"

class Gfh_GANTRO_fn;

/// Hands out the files of one name, folder by folder, and within a folder the extension listed last
/// first. An empty name finds every file.
///
/// The hits are fixed at construction. The extension list is borrowed and must outlive the search;
/// the paths handed out are interned. One thread uses it.
class BVG_EXPORT gdSearch {
public:
    using Policy = Brennvik::PathManagement::FilenameMatchingPolicy;
    using PathEntryPtr = Brennvik::PathManagement::PathEntryPtr;

    struct Tuple {
        static bool less(Tuple const& a, Tuple const& b) { return a.rank < b.rank; }

        int rank = 0;
        PathEntryPtr entry;
        char16_t const* name = nullptr;
    };

    /// Over a whole path; the name may have a folder part.
    gdSearch(Brennvik::PathManagement::IPath const& path, std::u16string const& name,
             std::vector<std::u16string> const& extensions, Policy policy);
    /// In one entry, which may be empty.
    gdSearch(std::u16string const& name, std::vector<std::u16string> const& extensions,
             Policy policy, PathEntryPtr const& entry);
    gdSearch(gdSearch const&) = delete;
    gdSearch& operator=(gdSearch const&) = delete;
    virtual ~gdSearch();

    /// The next hit's rank, which is 1 + its extension's position; 0, with the outputs untouched,
    /// when there is none.
    virtual int find(PathEntryPtr& entry, char16_t const** path);
    virtual int find(char16_t const** path);

    /// What the last find answered: its hit, or rank 0 with neither entry nor path before the first
    /// find and after the last.
    Tuple const& current_hit() const { return current_; }

private:
    gdSearch(std::vector<Brennvik::PathManagement::FoundItem> found,
             std::vector<std::u16string> const& extensions, Policy policy);
    void rank_next_entry();

    Tuple current_;
    std::vector<Tuple> pending_;  // the rest of one entry, lowest rank first
    std::vector<std::u16string> const& extensions_;
    Policy policy_;
    std::vector<Brennvik::PathManagement::FoundItem> found_;
    std::vector<Brennvik::PathManagement::FoundItem>::const_iterator cursor_;
};

/// The first hit of exact letter case, else the first of any; answers as gdSearch::find does.
BVG_EXPORT int gdSearchFile(std::u16string const& name,
                            std::vector<std::u16string> const& extensions,
                            Brennvik::PathManagement::IPath const& path, char16_t const** found);
BVG_EXPORT int gdSearchFile(std::u16string const& name,
                            std::vector<std::u16string> const& extensions,
                            gdSearch::PathEntryPtr const& entry, char16_t const** found);

/// The function of the first hit in one entry, or null.
BVG_EXPORT Gfh_GANTRO_fn* gdGetFcn(std::u16string const& name,
                                   std::vector<std::u16string> const& extensions,
                                   gdSearch::PathEntryPtr const& entry);
BVG_EXPORT Gfh_GANTRO_fn* gdGetFcnCaseSensitive(std::u16string const& name,
                                                std::vector<std::u16string> const& extensions,
                                                gdSearch::PathEntryPtr const& entry);
BVG_EXPORT Gfh_GANTRO_fn* gdGetFcnForFuncidx(int funcidx, gdSearch::PathEntryPtr const& entry);
