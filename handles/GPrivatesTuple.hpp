#pragma once

#include <boost/core/noncopyable.hpp>
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/search_path/path_entry.hpp"

class Gdispatcher;
class Gfh_GANTRO_fn;
class Gfh_file;

enum class PrivateTableState : std::uint32_t {
    Empty = 0,
    Filling = 1,
    Filled = 2,
    FilledIncomplete = 3,  ///< some file gave no handle, but may give one later
};

/// The functions of one private folder, found by one search when they are first needed.
///
/// The loaded modules of that folder and of its parent share it, and the last to let go deletes it.
/// It stands in the dispatcher's `private_folders` all its life. Its handles are borrowed: each
/// points back at the table and clears it when it goes.
class GPrivatesTuple : boost::noncopyable {
public:
    GPrivatesTuple(Gdispatcher* dispatcher, char16_t const* hdir);
    ~GPrivatesTuple();

    PrivateTableState state() const { return state_; }
    std::uint32_t reference_count() const { return reference_count_; }
    /// Lets the table be used as it stands.
    void mark_filled() { state_ = PrivateTableState::Filled; }

    /// What the table holds now, or null.
    Gfh_file* find(int funcidx) const {
        auto const entry = functions_.find(funcidx);
        return entry == functions_.end() ? nullptr : entry->second;
    }
    /// Whether `find` can answer every name without `complete_for` being called first.
    bool is_ready() const { return state_ == PrivateTableState::Filled && postponed_.empty(); }
    /// Fills an empty table, or an incomplete one while caching is on, and tries again the files of
    /// this name that failed or whose handles went.
    void complete_for(int funcidx);

    /// Both leave an index that is present alone.
    void add(int funcidx, Gfh_file* function);
    void add_alias(int alias, int funcidx);
    void clear();
    /// A handle that the table holds is going: a fill drops the handle's entries and starts again,
    /// and keeps its file to be tried again by name once past its bound; a try of a file by name
    /// drops them and keeps the file so at once; otherwise the table is cleared.
    void forget(Gfh_file const* function);

    /// A file that fails does not keep the others out; the first error is raised at the end.
    void populate();

    /// Appends every file of the name (of any name for index 0) to a candidate list.
    void get_privates(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                      std::vector<char16_t const*>& paths) const;

    friend void intrusive_ptr_add_ref(GPrivatesTuple* table) { ++table->reference_count_; }
    friend void intrusive_ptr_release(GPrivatesTuple* table) {
        if (--table->reference_count_ == 0) delete table;
    }

private:
    struct File {
        int funcidx;
        char16_t const* path;
    };
    struct Failures {
        std::vector<char16_t const*> paths;
        std::exception_ptr first_error;
    };

    std::vector<char16_t const*> search(
        std::u16string const& name, Brennvik::PathManagement::FilenameMatchingPolicy policy) const;
    bool needs_fill() const;
    void try_again(int funcidx);
    bool enter_files(Failures& failures);
    bool enter_file(char16_t const* path);
    bool may_give_handle_later(char16_t const* path) const;
    void postpone(char16_t const* path);
    bool is_postponed(int funcidx) const;
    bool has_own_entry(int funcidx) const;
    int funcidx_of(char16_t const* path) const;

    Gdispatcher* dispatcher_;
    char16_t const* hdir_;
    std::uint32_t reference_count_ = 0;
    PrivateTableState state_ = PrivateTableState::Empty;
    std::vector<char16_t const*> lost_;  ///< the files whose handles the running pass lost
    bool retrying_ = false;              ///< files are being tried again by name
    std::unordered_map<int, Gfh_file*> functions_;
    /// The files that failed or whose handles went, each followed by those of its name that it
    /// hides.
    std::vector<File> postponed_;
};
