#pragma once

#include <vector>

#include "g_dispatcher2/gdSearch.hpp"

/// Runs a search to its end and sorts the hits by the kind of their folder, keeping their order.
/// The names are interned; the entries are borrowed from the search, which must outlive this.
class gdSearchWrapper {
public:
    using Names = std::vector<char16_t const*>;
    using Entries = std::vector<Brennvik::PathManagement::IPathEntry const*>;

    /// A null search has no hits. The flag has no effect.
    gdSearchWrapper(gdSearch* search, bool has_extension);
    virtual ~gdSearchWrapper() = default;

    Names const& private_names() const { return private_names_; }
    Names const& class_names() const { return class_names_; }
    Names const& plain_names() const { return plain_names_; }
    Names const& all_names() const { return all_names_; }

    /// Each is in step with the names of its kind.
    Entries const& class_entries() const { return class_entries_; }
    Entries const& plain_entries() const { return plain_entries_; }
    Entries const& all_entries() const { return all_entries_; }

private:
    Names private_names_;
    Names class_names_;
    Names plain_names_;
    Names all_names_;
    Entries class_entries_;
    Entries plain_entries_;
    Entries all_entries_;
};
