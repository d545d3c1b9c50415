// What the interpreter knows of a function. The dispatcher implements these interfaces.
#pragma once

#include <boost/function/function_fwd.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/arrays/array.hpp"

// Declared here because <boost/signals2.hpp> is slow to compile and only subscribers need it.
namespace boost::signals2 {
class connection;
template <typename Signature, typename SlotFunction>
class slot;
}  // namespace boost::signals2

namespace Brennvik::builtin {
class BuiltinFcn;
}

class Gfh_GANTRO_fn;
class Glm_GANTRO_fn;
class IGantroIrAccessor;
struct gxMethod;

/// Describes one breakpoint to the debugger.
class BVG_EXPORT IBreakpointReporter {
public:
    virtual ~IBreakpointReporter() = default;
    virtual void fill_row(gxArray_tag* breakpoints, std::size_t index) const = 0;
    virtual void print(std::basic_ostream<char16_t>& out) const = 0;
};

/// Anything that can be called.
///
/// `outs` has room for max(nout, 1) arrays: a call with no outputs may still give one. The caller
/// owns the outputs and keeps the inputs, which the "with reuse" forms may overwrite.
class BVG_EXPORT Gfunction_handle {
public:
    virtual ~Gfunction_handle() = default;

    virtual Gfunction_handle* lookup() = 0;
    virtual void dispatch(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) = 0;
    virtual void dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                          gxArray_tag** ins) = 0;
    virtual void dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) = 0;
    virtual void dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                                     gxArray_tag** ins) = 0;
    virtual bool is_error() const = 0;
    /// Null unless this is a function of the language.
    virtual Gfh_GANTRO_fn* as_gantro_fn() = 0;
    virtual Gfh_GANTRO_fn const* as_gantro_fn() const = 0;
    /// Whether this is the product's own code rather than a user's.
    virtual bool isBrennvikCode() const = 0;
};

/// A function that belongs to a module, which owns it. Every text pointer is interned.
class BVG_EXPORT Gfh_GANTRO_fn : public Gfunction_handle {
public:
    using EventSlot = boost::signals2::slot<void(), boost::function<void()>>;
    using BreakpointReporters = std::vector<boost::shared_ptr<IBreakpointReporter>>;

    // Where the function stands, and the local and private functions that it sees.
    virtual Gfh_GANTRO_fn* get_parent() const = 0;
    virtual Gfh_GANTRO_fn* get_ancestor() const = 0;
    virtual bool get_which(char16_t const*& path, char16_t const*& short_path,
                           char16_t const*& comment) const = 0;
    virtual Gfh_GANTRO_fn* get_hidden(int funcidx) const = 0;
    virtual Gfh_GANTRO_fn* getFunctionInLexicalScope(std::u16string const& name) const = 0;
    virtual void get_hiddens(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                             std::vector<char16_t const*>& paths) const = 0;
    virtual Gfh_GANTRO_fn* get_private(int funcidx) const = 0;

    // Identity and names.
    virtual int get_funcidx() const = 0;
    virtual int get_typeidx() const = 0;
    virtual int get_priority() const = 0;
    virtual std::u16string get_unicodefuncname() const = 0;
    virtual char const* get_hfuncname() const = 0;
    virtual char const* get_complete_external_name() const = 0;
    virtual char const* get_complete_name() const = 0;
    virtual std::u16string get_complete_unicode_name() const = 0;
    virtual std::u16string GetUserVisibleFullFunctionName() const = 0;
    virtual char const* get_partial_name() const = 0;
    virtual std::u16string get_partial_unicode_name() const = 0;

    // Flags. A static function is a class's constructor.
    virtual bool is_public() const = 0;
    virtual bool is_static() const = 0;
    virtual bool is_first() const = 0;
    virtual bool is_lookup_scope() const = 0;
    virtual bool is_script() const = 0;
    virtual int get_use_count() const = 0;
    virtual void set_lookup_scope(bool is_scope) = 0;
    virtual int get_static_level() = 0;

    // "Clear" fires when the handle goes, "rebind" when its names may resolve differently. What a
    // clear subscriber raises goes to the event manager's exception handler, and the others hear.
    virtual boost::signals2::connection add_clear_event_subscriber(EventSlot const& slot) = 0;
    virtual boost::signals2::connection add_rebind_event_subscriber(EventSlot const& slot) = 0;
    virtual void notify_rebind_event_subscribers() = 0;

    virtual bool hasValidExtension() = 0;
    virtual void set_static(bool is_static) = 0;
    virtual void set_first(bool is_first) = 0;
    virtual void set_typeidx(int typeidx) = 0;
    virtual void set_public(bool is_public) = 0;
    virtual Glm_GANTRO_fn* get_LoadModule() const = 0;
    virtual bool need_FunctionExecutionFrame() = 0;
    virtual IGantroIrAccessor* GetGantroIrAccessor(Gfh_GANTRO_fn const* caller) const = 0;
    virtual bool CanBeCalledBy(Gfh_GANTRO_fn const* caller) const = 0;
    virtual void increment_use_count() = 0;
    virtual void decrement_use_count() = 0;

    // Imports, as interned names. `all` includes those that ForEachImport inherits.
    virtual void add_import(char const* name) = 0;
    virtual std::vector<char const*> const& get_imports(bool all) const = 0;
    virtual void add_star_based_import(char const* name) = 0;
    virtual std::vector<char const*> const& get_star_based_imports() const = 0;
    virtual void erase_imports() = 0;

    virtual void narginout(int* nargin, int* nargout) = 0;

    // Breakpoints.
    virtual void set_breakpoint(std::string const& location, std::string const& condition) = 0;
    virtual void clear_breakpoint(std::string const& location) = 0;
    virtual void report_breakpoints(std::u16string const& subject, BreakpointReporters& out) = 0;
    virtual void setBreakPoint(int line, int column, char const* condition, bool frozen) = 0;
    virtual void clearBreakPoint(int line, int column, char const* condition, bool frozen) = 0;
    virtual bool clearAllBreakPoints() = 0;
    virtual bool hasBreakPoint() const = 0;
    virtual bool isBreakPointFreezed() const = 0;
    virtual std::string getBreakpointCondition() const = 0;

    virtual void getFamilyFunctions(std::vector<Gfh_GANTRO_fn*>& family) = 0;
    virtual gxMethod* getGxMethod() = 0;
    virtual bool isPackageFunction() const = 0;
    virtual void filterSyntheticName(std::u16string& name) const = 0;

    // Usage data.
    virtual bool isRUVOProcessed() const = 0;
    virtual void setRUVOProcessed(bool processed) = 0;
    virtual bool isCalledFromUserCode() const = 0;
    virtual void setCalledFromUserCode(bool called) = 0;
    virtual std::string getRUVOFullName(Gfh_GANTRO_fn const* caller) const = 0;

    virtual std::weak_ptr<Brennvik::builtin::BuiltinFcn> getBuiltinFcn() const = 0;
    virtual void ForEachImport(std::function<void(char const*)> const& visit) const = 0;
};
