// Where, among the file hits of a search, the builtins of the name belong.
#pragma once

#include "platform/search_path/path.hpp"

/// Places the builtins once: before the first hit whose folder is not ahead of theirs. The path and
/// the entry, which may be null, are borrowed.
class BuiltinCollectState {
public:
    using IPath = Brennvik::PathManagement::IPath;
    using IPathEntry = Brennvik::PathManagement::IPathEntry;

    BuiltinCollectState(IPath const* path, IPathEntry const* builtin_folder, int index, bool active)
        : path_(path), builtin_folder_(builtin_folder), index_(index), active_(active) {}
    virtual ~BuiltinCollectState() = default;

    virtual bool IsActive() const { return active_ && !done_; }

    bool ShouldCollectAt(IPathEntry const& hit) const {
        if (!IsActive()) return false;
        return !builtin_folder_ || !path_->IsAheadOf(hit, *builtin_folder_) ||
               hit.GetLocation() == builtin_folder_->GetLocation();
    }

    void MarkDone() { done_ = true; }
    /// The index is the kind of the folders being walked.
    void SetIndex(int index) { index_ = index; }

protected:
    int index() const { return index_; }

private:
    IPath const* path_;
    IPathEntry const* builtin_folder_;
    int index_;
    bool active_;
    bool done_ = false;
};

/// Places builtin functions, which belong among the plain folders only.
class BuiltinFunctionCollectState final : public BuiltinCollectState {
public:
    using BuiltinCollectState::BuiltinCollectState;

    bool IsActive() const override {
        return BuiltinCollectState::IsActive() && index() == function_index_;
    }

private:
    int function_index_ = static_cast<int>(Brennvik::PathManagement::PathEntryType::Folder);
};
