// What a builtin library implements.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/interfaces/function_handle.hpp"

class Gdispatcher;
class Glm_file;

/// Makes the module of a code file, given its interned full path; or answers null.
using FileModuleFactory = Glm_file* (*)(Gdispatcher*, char16_t const*);

/// A library's package functions by guid.
using BuiltinGuidMap = std::unordered_map<std::string, std::unique_ptr<Gfh_GANTRO_fn>>;

namespace Brennvik::builtin {

/// The code of one builtin.
class BVG_EXPORT BuiltinFcn {
public:
    virtual ~BuiltinFcn() = default;
    virtual void invoke(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) = 0;
};

using BuiltinFactory = std::shared_ptr<BuiltinFcn> (*)();

/// The factory of a builtin that is a plain function.
template <auto entry>
std::shared_ptr<BuiltinFcn> MakeBuiltin() {
    struct Function final : BuiltinFcn {
        void invoke(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override {
            entry(nout, outs, nin, ins);
        }
    };
    return std::make_shared<Function>();
}

/// The one service of a builtin library. Each dispatcher gets an object of its own.
class BVG_EXPORT IBuiltinModule {
public:
    virtual ~IBuiltinModule() = default;

    /// Called at every load; `terminate` follows once for each load that succeeded.
    virtual void initialize(BuiltinGuidMap& package_functions) = 0;
    virtual void terminate() = 0;
    /// `extension` comes without its dot.
    virtual FileModuleFactory getConstructor(char16_t const* extension) = 0;
    virtual BuiltinFactory getBuiltinFactory(std::string const& guid) = 0;
};

}  // namespace Brennvik::builtin
