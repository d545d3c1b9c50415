#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/export.hpp"

class Gfh_GANTRO_fn;

/// The view of the dispatcher's tables that the class system and the resolver use.
class BVG_EXPORT IGantroFunctionTable {
public:
    virtual ~IGantroFunctionTable() = default;

    /// The registered extensions, lowest precedence first; valid while the dispatcher lives.
    virtual std::shared_ptr<std::vector<std::u16string> const> GetExtensionStrings() const = 0;
    /// The main function of a code file, whose module is made on first use; or null.
    virtual Gfh_GANTRO_fn* create_fh_GANTRO_fn(char16_t const* full_path) = 0;
    /// Whether the function is only the help text of the builtin of its name.
    virtual bool is_help_file(Gfh_GANTRO_fn const& function) const = 0;
    virtual bool is_builtin_function(std::u16string const& name) const = 0;
    virtual bool is_builtin_funcidx(int funcidx) const = 0;
    virtual Gfh_GANTRO_fn* getBuiltinByName(std::u16string const& name) const = 0;
    virtual void NotifyOfFunctionRebindForAllFunctions() = 0;
};
