#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "platform/interfaces/function_handle.hpp"

/// The base of every function of a module. A kind supplies the call itself, `dispatch_gf`; the
/// dispatch forms load the module, open a frame around that call and check its outputs.
///
/// Make it with `new`: its module owns it from its construction. It is used on the dispatcher's
/// thread. A call that fails leaves counts, frames and array contexts as they were.
class BVG_EXPORT Gfh_GANTRO_fn_impl : public Gfh_GANTRO_fn {
public:
    /// A handle with a parent is a local function. With function index 0 the module's get_aspects
    /// supplies the index, the class and the three flags. The host hears of the new name before
    /// the handle can be found; should a hook delete the module meanwhile, the handle is not made
    /// and the undefined-function error is raised.
    Gfh_GANTRO_fn_impl(Gdispatcher* dispatcher, Glm_GANTRO_fn_impl* module, Gfh_GANTRO_fn* parent,
                       int funcidx, int typeidx, bool is_public, bool is_static, bool is_first,
                       int priority);
    Gfh_GANTRO_fn_impl(Gfh_GANTRO_fn_impl const&) = delete;
    Gfh_GANTRO_fn_impl& operator=(Gfh_GANTRO_fn_impl const&) = delete;
    /// Runs the host's hooks: the rebind notice as a public handle leaves the public table, and
    /// the clear event. A lookup that they make may answer this handle, to them alone: from the
    /// destructor's start no record of the dispatcher keeps it.
    ~Gfh_GANTRO_fn_impl() override;

    /// Should a hook that hears of the change delete the handle, the change ends there: the
    /// handle's clear event has told of it, and nothing of it is kept.
    void set_aspects(int funcidx, int typeidx, bool is_public, bool is_static, bool is_first);

    Gfunction_handle* lookup() override { return this; }
    void dispatch(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                             gxArray_tag** ins) override;
    bool is_error() const override { return false; }
    Gfh_GANTRO_fn* as_gantro_fn() override { return this; }
    Gfh_GANTRO_fn const* as_gantro_fn() const override { return this; }
    bool isBrennvikCode() const override;

    Gfh_GANTRO_fn* get_parent() const override { return parent_; }
    Gfh_GANTRO_fn* get_ancestor() const override;
    bool get_which(char16_t const*& path, char16_t const*& short_path,
                   char16_t const*& comment) const override;
    Gfh_GANTRO_fn* get_hidden(int /*funcidx*/) const override { return nullptr; }
    Gfh_GANTRO_fn* getFunctionInLexicalScope(std::u16string const& name) const override;
    void get_hiddens(int /*funcidx*/, std::vector<Gfh_GANTRO_fn*>& /*handles*/,
                     std::vector<char16_t const*>& /*paths*/) const override {}
    Gfh_GANTRO_fn* get_private(int /*funcidx*/) const override { return nullptr; }

    int get_funcidx() const override { return funcidx_; }
    int get_typeidx() const override { return typeidx_; }
    int get_priority() const override { return priority_; }
    std::u16string get_unicodefuncname() const override;
    char const* get_hfuncname() const override;
    char const* get_complete_external_name() const override;
    char const* get_complete_name() const override;
    std::u16string get_complete_unicode_name() const override;
    std::u16string GetUserVisibleFullFunctionName() const override;
    char const* get_partial_name() const override;
    std::u16string get_partial_unicode_name() const override;

    bool is_public() const override { return is_public_; }
    bool is_static() const override { return is_static_; }
    bool is_first() const override { return is_first_; }
    bool is_lookup_scope() const override;
    bool is_script() const override { return false; }
    int get_use_count() const override { return use_count_; }
    void set_lookup_scope(bool is_scope) override { is_lookup_scope_ = is_scope; }
    int get_static_level() override { return 0; }

    boost::signals2::connection add_clear_event_subscriber(EventSlot const& slot) override;
    boost::signals2::connection add_rebind_event_subscriber(EventSlot const& slot) override;
    void notify_rebind_event_subscribers() override;

    bool hasValidExtension() override { return has_valid_extension_; }
    void set_static(bool is_static) override { is_static_ = is_static; }
    void set_first(bool is_first) override { is_first_ = is_first; }
    void set_typeidx(int typeidx) override;
    void set_public(bool is_public) override;
    Glm_GANTRO_fn_impl* get_LoadModule() const override;
    bool need_FunctionExecutionFrame() override { return true; }
    IGantroIrAccessor* GetGantroIrAccessor(Gfh_GANTRO_fn const* /*caller*/) const override {
        return nullptr;
    }
    bool CanBeCalledBy(Gfh_GANTRO_fn const* /*caller*/) const override { return true; }
    void increment_use_count() override;
    /// May unload the module and, if that deletes itself, delete this handle.
    void decrement_use_count() override;

    void add_import(char const* name) override;
    std::vector<char const*> const& get_imports(bool all) const override {
        return all ? get_all_imports() : imports_;
    }
    void add_star_based_import(char const* name) override;
    std::vector<char const*> const& get_star_based_imports() const override;
    void erase_imports() override;

    void narginout(int* nargin, int* nargout) override;

    void set_breakpoint(std::string const& location, std::string const& condition) override;
    void clear_breakpoint(std::string const& location) override;
    void report_breakpoints(std::u16string const& subject, BreakpointReporters& out) override;
    void setBreakPoint(int line, int column, char const* condition, bool frozen) override;
    void clearBreakPoint(int line, int column, char const* condition, bool frozen) override;
    bool clearAllBreakPoints() override;
    bool hasBreakPoint() const override { return breakpoint_ && breakpoint_->is_set; }
    bool isBreakPointFreezed() const override { return breakpoint_ && breakpoint_->is_frozen; }
    std::string getBreakpointCondition() const override;

    void getFamilyFunctions(std::vector<Gfh_GANTRO_fn*>& family) override {
        family.push_back(this);
    }
    gxMethod* getGxMethod() override { return nullptr; }
    bool isPackageFunction() const override { return false; }
    void filterSyntheticName(std::u16string& /*name*/) const override {}

    bool isRUVOProcessed() const override;
    void setRUVOProcessed(bool processed) override { usage_recorded_ = processed; }
    bool isCalledFromUserCode() const override { return called_from_user_code_; }
    void setCalledFromUserCode(bool called) override;
    std::string getRUVOFullName(Gfh_GANTRO_fn const* caller) const override;

    std::weak_ptr<Brennvik::builtin::BuiltinFcn> getBuiltinFcn() const override { return {}; }
    void ForEachImport(std::function<void(char const*)> const& /*visit*/) const override {}

    /// The kind's own call.
    virtual void dispatch_gf(int /*nout*/, gxArray_tag** /*outs*/, int /*nin*/,
                             gxArray_tag** /*ins*/) {}
    virtual void dispatch_gf_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
        dispatch_gf(nout, outs, nin, ins);
    }
    virtual std::u16string get_complete_unicode_external_name() const;
    virtual void ensure_loading_of_load_module();

    /// Stops at this function's entry breakpoint, if it has one. The module is loaded afterwards,
    /// whatever the debugger cleared; if the debugger deleted the function, that is an error.
    void check_for_breakpoint_on_dispatch() {
        if (Gfh_GANTRO_fn_impl::hasBreakPoint()) stop_at_breakpoint();
    }
    void check_for_NaNInf_breakpoint_on_dispatch(int nout, gxArray_tag** outs);

    using Call = void (Gfh_GANTRO_fn_impl::*)(int, gxArray_tag**, int, gxArray_tag**);
    void executeDispatch(Call call, int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
        (this->*call)(nout, outs, nin, ins);
    }

    Gdispatcher* get_dispatcher() const { return dispatcher_; }

protected:
    void set_valid_extension(bool valid) { has_valid_extension_ = valid; }

private:
    friend class gdKeptHandles;

    struct BreakpointRecord {
        std::string condition;
        bool is_set = false;
        bool is_frozen = false;
    };
    struct Events;

    void stop_at_breakpoint();
    Events& events();
    void notify_clear_event_subscribers();
    void notify_rebind_on_import_change();
    std::vector<char const*> const& get_all_imports() const;

    int funcidx_ = 0;
    int typeidx_ = 0;
    bool is_public_ = false;
    bool is_static_ = false;
    bool is_first_ = false;
    int priority_;
    int use_count_ = 0;
    std::vector<char const*> imports_;
    mutable std::mutex imports_mutex_;  // held to write the next two
    mutable std::atomic<bool> all_imports_valid_ = false;
    mutable std::vector<char const*> all_imports_;
    std::vector<char const*> star_imports_;
    std::shared_ptr<BreakpointRecord> breakpoint_;  // shared only to be watched during a stop
    std::shared_ptr<Events> events_;                // made for the first subscriber
    Gdispatcher* dispatcher_;
    Glm_GANTRO_fn_impl* module_;
    Gfh_GANTRO_fn* parent_;
    bool is_lookup_scope_ = true;
    mutable char const* partial_name_ = nullptr;
    mutable char const* complete_name_ = nullptr;
    bool has_valid_extension_ = true;
    bool called_from_user_code_ = false;
    bool usage_recorded_ = false;
    bool kept_under_other_names_ = false;  // a record that the destructor would miss keeps it
    bool going_ = false;                   // its destructor has begun: no record may keep it
};

/// Whether the function belongs to a builtin library; it must not be null.
BVG_EXPORT bool gd_is_fh_builtin(Gfh_GANTRO_fn const* function);
/// Whether the handle is a builtin's; false for null.
BVG_EXPORT bool gd_is_fh_builtin(Gfunction_handle const* handle);

/// The name shown to users for a complete name (path, ">", function). The narrow form answers a
/// text to free with ktFree, or null; the UTF-16 form answers the empty text for none.
BVG_EXPORT char* gdPartialFunctionName(char const* complete_name);
BVG_EXPORT std::u16string gdPartialFunctionName(std::u16string const& complete_name);

/// The position after the last "/" among the first `length` units; `path` when there is none.
BVG_EXPORT char16_t const* gdReverseSearchDirSep(char16_t const* path, unsigned long length);

/// Whether an output that was asked for is missing. With none asked for, an unassigned value in the
/// first place is destroyed.
BVG_EXPORT bool gdHasUnassignedOutputs(int nout, gxArray_tag** outs);
/// Destroys the outputs and raises the error that names the function.
[[noreturn]] BVG_EXPORT void gdReportUnassignedOutputs(int nout, gxArray_tag** outs,
                                                       char const* name);
