#pragma once

#include <memory>
#include <string>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "platform/interfaces/builtin_module.hpp"

/// The nargin or nargout of a builtin whose manifest does not state it.
inline constexpr int kCountNotStated = 255;

/// One entry point of a builtin library. It gets its code at its module's first load and keeps it.
class Gfh_builtin final : public Gfh_GANTRO_fn_impl {
public:
    /// What the manifest says of the entry point.
    struct Declaration {
        int funcidx = 0;
        char16_t const* toolbox_location = nullptr;  ///< interned; null when undocumented
        bool is_package_function = false;
        std::string guid;
        int typeidx = 0;
        int nargin = kCountNotStated;
        int nargout = kCountNotStated;
        int priority = 0;
        bool allowed = true;  ///< false: thread-pool mode refuses it
    };

    /// The caller registers it: with Gdispatcher::add_Builtin, unless it is a package function.
    Gfh_builtin(Glm_GANTRO_fn_impl* module, Declaration const& declaration);
    ~Gfh_builtin() override;

    bool isBrennvikCode() const override { return true; }
    bool get_which(char16_t const*& path, char16_t const*& short_path,
                   char16_t const*& comment) const override;
    void narginout(int* nargin, int* nargout) override;
    bool isPackageFunction() const override { return is_package_function_; }
    /// Loads the module.
    std::weak_ptr<Brennvik::builtin::BuiltinFcn> getBuiltinFcn() const override;
    void dispatch_gf(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;

    /// Whether the handle has its function object, which it keeps for good.
    bool has_code() const { return function_ != nullptr; }
    /// Null until `set_factory`.
    Brennvik::builtin::BuiltinFactory factory() const { return factory_; }
    void set_factory(Brennvik::builtin::BuiltinFactory factory) { factory_ = factory; }
    /// Takes the function object that the factory made, once it has applied the thread-pool
    /// lists. Answers false for none.
    bool bind(std::shared_ptr<Brennvik::builtin::BuiltinFcn> function);

    std::string const& guid() const { return guid_; }
    char16_t const* toolbox_location() const { return toolbox_location_; }
    bool has_direct_entry_point() const { return direct_entry_point_ != nullptr; }

private:
    int nargin_;
    int nargout_;
    // No manifest key gives one.
    void (*direct_entry_point_)(int, gxArray_tag**, int, gxArray_tag**) = nullptr;
    bool disallowed_in_thread_pool_;
    std::string guid_;
    bool is_package_function_;
    Brennvik::builtin::BuiltinFactory factory_ = nullptr;
    std::shared_ptr<Brennvik::builtin::BuiltinFcn> function_;
    char16_t const* toolbox_location_;
};
