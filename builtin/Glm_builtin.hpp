#pragma once

#include <memory>
#include <string>

#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "platform/bundles/bundle.hpp"
#include "platform/interfaces/builtin_module.hpp"

class Gfh_builtin;

/// The module of one builtin library. Construction registers what the bundle's manifest declares
/// and runs none of the library's code; the first load opens the library, and locks the module for
/// good.
class Glm_builtin final : public Glm_GANTRO_fn_impl {
public:
    /// A broken manifest stops the process, with a message that names `location`.
    Glm_builtin(Gdispatcher* dispatcher, cppmicroservices::Bundle bundle,
                cppmicroservices::AnyMap const& headers, std::u16string const& location);
    ~Glm_builtin() override;

    GANTRO_FunctionType get_FunctionType() const override { return FunctionType_Builtin; }
    void load_gf() override;
    void unload_gf() override;
    /// Runs the start-up function.
    void PostLoadFcn() override;

    /// The factory of an extension, given with its dot. Raises when the library has none.
    FileModuleFactory get_pfn(char16_t const* extension) const;
    FileModuleFactory lookupConstructor(char16_t const* extension) const {
        return get_pfn(extension);
    }

    /// Terminates the library, at most once for each load that succeeded.
    void terminate();
    void cleanup() { terminate(); }

    /// The extension registry holds its owners as const, and still has to load them.
    Glm_GANTRO_fn_impl* asLoadModule() const { return const_cast<Glm_builtin*>(this); }
    Glm_GANTRO_fn_impl* asLoadModule() { return this; }

    /// A null or empty name leaves the module without one.
    void setModuleName(char const* name);
    /// Interned, or null.
    char const* getModuleName() const { return module_name_; }
    void setComponent(char16_t const* component) { component_ = component; }
    std::u16string const& getComponent() const { return component_; }
    void setRcFunctionName(std::u16string&& name) { rc_function_name_ = std::move(name); }

    /// Takes the handle under its guid. When the guid is taken, deletes it and answers false.
    bool addPackageFunction(std::string const& guid, std::unique_ptr<Gfh_GANTRO_fn> function);
    /// Gives the handle back; null when it is none of this module's package functions.
    std::unique_ptr<Gfh_GANTRO_fn> takePackageFunction(Gfh_GANTRO_fn const* function);

private:
    void populateBuiltinFcnPtr();
    /// Answers false when the library changed the handle list before that position meanwhile.
    bool bindHandleAt(std::size_t at);
    [[noreturn]] void refuseBuiltinWithoutCode(Gfh_builtin const& builtin) const;
    void acquireInterface();
    void initializeLibrary();
    void setupRcFunction();
    void trace(char const* step) const;

    bool initialized_ = false;  // a load succeeded, and the library was not terminated since
    char const* module_name_ = nullptr;
    std::u16string component_;
    std::u16string rc_function_name_;
    int rc_funcidx_ = 0;
    cppmicroservices::Bundle bundle_;
    std::shared_ptr<Brennvik::builtin::IBuiltinModule> interface_;
    BuiltinGuidMap package_functions_;
};
