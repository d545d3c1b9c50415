#pragma once

#include <boost/smart_ptr/intrusive_ptr.hpp>
#include <memory>
#include <new>

#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"

class GPrivatesTuple;
class IFileFolderObserver;

/// The module of one code file, and the base of a host's file kinds.
///
/// A kind's factory makes the module together with its main handle; the kind reads the file in
/// `load_file`. While it is loaded the module sees its folder's private functions and notices when
/// its file changes. Ownership, thread and errors are those of the base.
///
/// Deleted with `delete`, through a pointer of any type, the module is whole while the hooks of its
/// deletion run: they may ask its handles and the module itself what they know, the kind's own
/// part and the private functions of its folder too, and it answers as it did before, except that
/// it loads no more and that the dispatcher no longer lists it under its file. A kind that
/// declares an operator delete of its own, and a module made otherwise than with `new`, hear the
/// hooks from this destructor instead, when the kind's own part has gone: their hooks may ask only
/// what this class and the base answer. So by the time a kind's own destructor runs, its handles
/// are deleted and the release listeners have heard: a kind that keeps pointers to its handles
/// forgets each as that handle goes, in the handle's destructor.
///
/// A kind is made with `new`, plain, aligned, nothrow or at an address: the class declares these
/// forms, so another placement form of the host's is reached as `::new`.
class BVG_EXPORT Glm_file : public Glm_GANTRO_fn_impl {
public:
    Glm_file(Gdispatcher* dispatcher, char16_t const* hfull_path);
    ~Glm_file() override;

    /// Run the deletion's hooks before any part of the module goes, then destroy and free it.
    static void operator delete(Glm_file* module, std::destroying_delete_t) noexcept;
    static void operator delete(Glm_file* module, std::destroying_delete_t,
                                std::align_val_t alignment) noexcept;
    // The global ones, given here, out of line, so that compilers pair them with the operators
    // above; the last four free the storage of a constructor that throws.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void* operator new(std::size_t size, std::nothrow_t const& tag) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment,
                              std::nothrow_t const& tag) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* storage) noexcept;
    static void operator delete(void* storage, std::align_val_t alignment) noexcept;
    static void operator delete(void* storage, std::nothrow_t const& tag) noexcept;
    static void operator delete(void* storage, std::align_val_t alignment,
                                std::nothrow_t const& tag) noexcept;
    static void operator delete(void*, void*) noexcept {}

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
    /// Answers the start of the storage, which the caller frees.
    static void* destroy(Glm_file* module) noexcept;
    /// Leaves the dispatcher's tables of file modules, then begins the base's deletion.
    void begin_file_deletion() noexcept;
    Gfh_GANTRO_fn* find_private(int funcidx);

    boost::intrusive_ptr<GPrivatesTuple> privates_;
    std::unique_ptr<IFileFolderObserver> observer_;
};
