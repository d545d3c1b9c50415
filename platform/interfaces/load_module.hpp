// What the interpreter knows of a loaded module: a code file or a builtin library.
#pragma once

#include <boost/optional/optional.hpp>
#include <memory>
#include <vector>

#include "platform/storage/iri.hpp"

class Gfh_GANTRO_fn;

enum GANTRO_FunctionType : int {
    FunctionType_None = 0,
    FunctionType_Builtin = 1,
    FunctionType_Gex = 2,  ///< a native extension
    FunctionType_CodeFile = 4,
    FunctionType_Redirect = 5,  ///< stands for a function of another module
};

/// Hears once that a module unloaded or went. It must be owned by a shared pointer. What
/// `lmReleased` raises goes to the event manager's exception handler, since the module is being
/// destroyed; the other listeners still hear.
class BVG_EXPORT IGlmUnloadEventListener
    : public std::enable_shared_from_this<IGlmUnloadEventListener> {
public:
    virtual ~IGlmUnloadEventListener() = default;
    virtual void lmUnloaded() = 0;
    virtual void lmReleased() = 0;
};

/// Owns the handles of one file or library, the main function first. Text pointers are interned.
class BVG_EXPORT Glm_GANTRO_fn {
public:
    virtual ~Glm_GANTRO_fn() = default;

    virtual bool isBrennvikCode() const = 0;
    /// The folder of a file module, else null.
    virtual char16_t const* get_hdir() const = 0;
    virtual bool is_file() const = 0;
    virtual bool is_private() const = 0;
    virtual Gfh_GANTRO_fn* get_private(int funcidx) = 0;
    virtual GANTRO_FunctionType get_FunctionType() const = 0;
    virtual void setUserMode(bool on) = 0;
    virtual bool getUserMode() = 0;

    // Loading. The two "_gf" operations are a kind's own steps.
    virtual void load_gf() = 0;
    virtual void try_load() = 0;
    virtual void load() = 0;
    virtual void unload_gf() = 0;
    virtual void delete_on_unload() = 0;
    virtual void unload() = 0;
    virtual void check_unload() = 0;
    /// Unloads, unless the module is locked (no effect) or running (it unloads afterwards).
    virtual bool clear() = 0;
    virtual bool is_loaded() const = 0;
    virtual bool is_loading() const = 0;

    /// The identity of the main function; answers the position of the path's extension.
    virtual char16_t const* get_aspects(int& funcidx, int& typeidx, bool& is_public,
                                        bool& is_static, bool& is_first) = 0;
    virtual Gfh_GANTRO_fn* get_FunctionHandle() const = 0;
    virtual std::vector<Gfh_GANTRO_fn*> const& get_FunctionHandles() const = 0;
    /// A path that begins with "%" names a module without a file.
    virtual char16_t const* get_hFullPath() const = 0;
    virtual boost::optional<velmar::storage::vfs::CanonicalAbsoluteIRI> const& get_fullPathIRI()
        const = 0;
    virtual boost::optional<velmar::storage::vfs::AbsoluteIRI> const& get_dirIRI() const = 0;
    virtual Gfh_GANTRO_fn* findWithinFileFunction(char const* name) = 0;

    virtual int get_use_count() const = 0;
    virtual int get_lock_count() const = 0;
    virtual void increment_use_count() = 0;
    virtual void decrement_use_count() = 0;
    virtual void increment_lock_count() = 0;
    virtual void decrement_lock_count() = 0;

    virtual void ReclaimMemory() = 0;
    virtual bool AreModuleInternalsVisibleToUser() const = 0;
    virtual void addListener(IGlmUnloadEventListener* listener) = 0;
    virtual void removeListener(IGlmUnloadEventListener* listener) = 0;
    virtual void PostLoadFcn() = 0;
    virtual void PreUnloadFcn() = 0;
};
