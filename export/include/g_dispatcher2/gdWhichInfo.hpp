// The which query: what a name means in a given place, and in which file that is defined.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/export.hpp"

class Gdispatcher;
class Gfh_GANTRO_fn;
class gdSearch;
struct GArgumentTypeIndexes;

namespace tq::i18n {
class codecvt_ustring_to_string;
}

/// One query for a name as a user types it: "f", "f.g", "a/f" or "@Shape/area". Make it, call
/// `find` once and read the candidates. A host may derive from it and replace any step on its own.
///
/// It borrows the dispatcher, the text and the context, and is used on the dispatcher's thread.
/// After an error it can only be destroyed. The paths are interned and outlive it.
class BVG_EXPORT gdWhichInfo {
public:
    /// With `all` every candidate is kept, else only the best. The name is seen from `context`, or
    /// when that is null from the running function. `client_integer` is for derived classes.
    gdWhichInfo(Gdispatcher* dispatcher, char16_t const* name, int client_integer, bool all,
                Gfh_GANTRO_fn* context, bool ignore_dynamic_methods);
    gdWhichInfo(gdWhichInfo const&) = delete;
    gdWhichInfo& operator=(gdWhichInfo const&) = delete;

    /// These three prepare the query, in this order; false refuses the name.
    virtual bool set_hPartial();
    virtual bool set_iFuncidx();
    virtual bool set_pfhgf_context();
    /// Adds a host's own candidates, which rank just after the exact imports.
    virtual void fill_special() {}
    /// The class whose method is wanted; 0 for a plain function.
    virtual int get_iTypeidxC(Gfh_GANTRO_fn* /*function*/) const { return 0; }
    /// The argument classes to find methods for; null for those of every class.
    virtual GArgumentTypeIndexes const* get_pGArgumentTypeIndexes() const { return nullptr; }
    virtual bool filter_says_textfile(Gfh_GANTRO_fn* function, char16_t const* /*path*/) {
        return function == nullptr;
    }
    virtual bool filter_says_erase(Gfh_GANTRO_fn* /*function*/, char16_t const* /*path*/,
                                   bool /*text_file*/, int /*typeidx*/) {
        return false;
    }
    virtual bool filter_says_best(Gfh_GANTRO_fn* function, char16_t const* path, bool text_file,
                                  int typeidx);
    virtual ~gdWhichInfo();

    /// The best candidate's path; null when there is none or the name is refused.
    virtual char16_t const* find();

    /// Two lists of equal length, the best candidate first. A file that is no function has a null
    /// handle.
    std::vector<Gfh_GANTRO_fn*> const& candidate_functions() const { return functions_; }
    std::vector<char16_t const*> const& candidate_paths() const { return paths_; }

protected:
    using FolderText = std::array<char16_t, 4097>;

    void fill_imports();
    void fill_star_based_imports();
    void fill_hidden_and_non_contextual();
    /// Drops duplicates and unsuitable candidates, and picks the best.
    void filter();

    void append(Gfh_GANTRO_fn* function, char16_t const* path) {
        functions_.push_back(function);
        paths_.push_back(path);
    }
    bool has_folder_part() const { return folder_.front() != u'\0'; }

    bool ignore_dynamic_methods_;
    Gdispatcher* dispatcher_;
    char16_t const* name_;
    int client_integer_;
    bool all_;
    char16_t const* hname_ = nullptr;
    char16_t const* extension_ = nullptr;  ///< its dot in `hname_`, or null
    int typeidx_ = 0;                      ///< the class that the folder part names
    int funcidx_ = 0;
    int funcidx_with_extension_ = 0;
    bool names_private_folder_ = false;
    FolderText folder_;
    FolderText class_folder_;  ///< `folder_` with "@" before its last name
    Gfh_GANTRO_fn* context_;
    std::vector<Gfh_GANTRO_fn*> functions_;
    std::vector<char16_t const*> paths_;
    bool best_found_ = false;
    tq::i18n::codecvt_ustring_to_string* utf8_converter_;

private:
    bool sees_imports() const;
    void fill_imported(std::vector<char const*> const& imports);
    void fill_private_files();
    void fill_package_files();
    void fill_hits(gdSearch& search);
    void fill_from_path();
    /// Answers false, having read no candidate since, once a hook deletes one that it holds;
    /// when `last`, it passes over what went instead.
    bool filter_candidates(std::vector<Gfh_GANTRO_fn*>& functions,
                           std::vector<char16_t const*>& paths, bool last);
    bool accepts_redirect_target(char16_t const* target) const;
    bool matches_folder_part(char16_t const* path) const;
};

/// The path of a name's best candidate on the current dispatcher, or null. Its handle, which may be
/// null even then, goes to `function` unless that is null.
BVG_EXPORT char16_t const* gdFind(char16_t const* name, Gfh_GANTRO_fn** function,
                                  bool ignore_dynamic_methods);

/// Says whether to keep a candidate; either argument may be null.
class BVG_EXPORT gdSelector {
public:
    virtual ~gdSelector() = default;
    virtual bool select(Gfh_GANTRO_fn* function, char16_t const* path) = 0;
};

/// Refuses the files of a private folder, unless that is the working folder.
class BVG_EXPORT gdNonPrivateFunctionSelector : public gdSelector {
public:
    bool select(Gfh_GANTRO_fn* function, char16_t const* path) override;
};

/// Refuses the main function of a file whose name or extension differs from the one requested.
/// Without a requested extension, which is borrowed, any registered one will do.
class BVG_EXPORT gdCaseSensitiveFunctionSelector : public gdSelector {
public:
    gdCaseSensitiveFunctionSelector(char16_t const* extension, int funcidx)
        : extension_(extension), funcidx_(funcidx) {}
    bool select(Gfh_GANTRO_fn* function, char16_t const* path) override;

private:
    char16_t const* extension_;
    int funcidx_;
};

/// Appends the selector's answer for each candidate to `keep`, and counts those that are true.
BVG_EXPORT std::size_t gdApplySelector(std::vector<Gfh_GANTRO_fn*> const& functions,
                                       std::vector<char16_t const*> const& paths,
                                       gdSelector& selector, std::vector<bool>& keep);
