#pragma once

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <memory>

#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"

class GPrivatesTuple;
class IFileFolderObserver;

/// The module of one code file, and the base of a host's file kinds.
///
/// A kind's factory makes the module together with its main handle; the kind reads the file in
/// `load_file`. While it is loaded the module sees its folder's private functions and notices when
/// its file changes. Ownership, thread and errors are those of the base.
class BVG_EXPORT Glm_file : public Glm_GANTRO_fn_impl {
public:
    Glm_file(Gdispatcher* dispatcher, char16_t const* hfull_path);
    ~Glm_file() override;

    Gfh_GANTRO_fn* get_private(int funcidx) override {
        return privates_ ? find_private(funcidx) : nullptr;
    }
    void load_gf() override;
    void unload_gf() override;
    char16_t const* get_aspects(int& funcidx, int& typeidx, bool& is_public, bool& is_static,
                                bool& is_first) override;
    Gfh_GANTRO_fn* findWithinFileFunction(char const* name) override;

    /// Reads the file and makes or updates the handles of its local functions.
    virtual void load_file() {}
    /// Also called after a load that failed.
    virtual void unload_file() {}

    /// Starts observing the file as it is now.
    void set_timestamp();
    /// True too for a file that is not being observed.
    bool has_timestamp_changed() const;

    /// The table of the private folder that serves this module's folder, or null.
    GPrivatesTuple* find_PrivatesTuple(bool create) const;
    /// With `reset`, the table is emptied, to be filled again on its next use.
    GPrivatesTuple* attach_PrivatesTuple(bool reset);
    void detach_PrivatesTuple();
    GPrivatesTuple* get_PrivatesTuple() const { return privates_.get(); }
    void __qa_set_PrivatesTuple(GPrivatesTuple* table);

private:
    Gfh_GANTRO_fn* find_private(int funcidx);

    boost::intrusive_ptr<GPrivatesTuple> privates_;
    std::unique_ptr<IFileFolderObserver> observer_;
};
