// The host's class system, as the dispatcher sees it.
#pragma once

#include <boost/optional/optional_fwd.hpp>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/export.hpp"

class Gdispatcher;
class Gfh_GANTRO_fn;
class IGantroFunctionTable;
struct gxArray_tag;

namespace Brennvik::GantroComponents {
struct ComponentLookupContext;
}

/// Class indices: 0 is none, the fundamental classes come next, and all others start here.
inline constexpr int kFirstUserTypeIndex = 18;

/// The classes of a call's arguments; both are 0 when there are none.
struct GArgumentTypeIndexes {
    int first = 0;
    int dominant = 0;

    bool operator==(GArgumentTypeIndexes const&) const = default;
};

inline std::size_t hash_value(GArgumentTypeIndexes const& key) noexcept {
    return static_cast<std::size_t>(key.first) * 31 + static_cast<std::size_t>(key.dominant);
}

template <>
struct std::hash<GArgumentTypeIndexes> {
    std::size_t operator()(GArgumentTypeIndexes const& key) const noexcept {
        return hash_value(key);
    }
};

/// Raises the error of a failed lookup, given the function's name. It may be called many times.
using ErrorRaiser = std::function<void(std::u16string const&)>;

/// Whether a static method counts when a name is probed.
enum class FindStaticMethod : int { Yes = 0, No = 1 };

/// Handles that it answers are borrowed, and null means "none".
class BVG_EXPORT IGObjectSystem {
public:
    using LookupContext = boost::optional<Brennvik::GantroComponents::ComponentLookupContext>;
    using FunctionProducer = std::function<Gfh_GANTRO_fn*()>;

    virtual ~IGObjectSystem() = default;

    virtual void AttachDispatcher(Gdispatcher* dispatcher) = 0;
    /// Also called by a dispatcher that was never configured.
    virtual void DetachDispatcher() = 0;

    // Classes. Both name queries answer 0 for a name that is no class, ":all:" among them.
    virtual int GetTypeIndex(char const* class_name) = 0;
    virtual int FindClassIndex(char const* class_name) = 0;
    /// Never null; ":all:" for index 0. The text lives as long as the class system.
    virtual char const* GetClassName(int typeidx) const = 0;
    virtual bool IsClassType(int typeidx) const = 0;
    virtual int GetDominantType(int count, gxArray_tag const* const* arguments, int flags,
                                IGantroFunctionTable const& table) const = 0;
    virtual int GetDominantTypeFromClassIds(int count, int const* class_ids, int flags,
                                            IGantroFunctionTable const& table) const = 0;

    // Methods. A search that fails may leave its reason in `raiser`.
    virtual Gfh_GANTRO_fn* FindMethod(int funcidx, GArgumentTypeIndexes const& types,
                                      ErrorRaiser& raiser) = 0;
    virtual Gfh_GANTRO_fn* FindMethodByName(std::u16string const& name,
                                            GArgumentTypeIndexes const& types,
                                            ErrorRaiser& raiser) = 0;
    virtual Gfh_GANTRO_fn* FindBuiltinMethod(int funcidx, int count, gxArray_tag** arguments,
                                             ErrorRaiser& raiser) = 0;
    virtual void AppendMethodsForArgumentTypes(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                               GArgumentTypeIndexes const& types) = 0;
    /// Both mean that what is known of this method may be out of date.
    virtual void NoteMethod(int typeidx, int funcidx) = 0;
    virtual void ForgetMethod(int typeidx, int funcidx) = 0;

    // Functions that the class system holds itself, such as those of packages.
    virtual Gfh_GANTRO_fn* FindFunctionForFuncidx(int funcidx) = 0;
    virtual void GetFunctionProducers(int funcidx, std::vector<FunctionProducer>& producers) = 0;
    virtual bool RecognizesName(char const* full_name, FindStaticMethod static_methods) = 0;
    virtual Gfh_GANTRO_fn* FindContextFunctionA(std::u16string const& name,
                                                LookupContext const& context) = 0;
    virtual Gfh_GANTRO_fn* FindContextFunctionB(std::u16string const& name,
                                                LookupContext const& context) = 0;
    virtual Gfh_GANTRO_fn* FindContextFunctionC(std::u16string const& name,
                                                LookupContext const& context) = 0;

    // Builtins.
    virtual void AddBuiltinMethod(Gfh_GANTRO_fn* method) = 0;
    virtual void SetInheritable(int funcidx) = 0;
    /// Calls the builtin of that name, past every overload.
    virtual void CallBuiltin(char const* name, int nout, gxArray_tag** outs, int nin,
                             gxArray_tag** ins) = 0;

    virtual void ClearOpaqueLoadModules() = 0;
    virtual void ClearClass(char const* name) = 0;
};
