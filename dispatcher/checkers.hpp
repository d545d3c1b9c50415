// Predicates that choose among the handles of a name.
#pragma once

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

// `check` is const and takes one handle at a time, so a single checker can be asked about many
// handles in turn.
class BaseFunctionChecker {
public:
    virtual bool check(Gfh_GANTRO_fn* function) const = 0;
    virtual ~BaseFunctionChecker() = default;
};

/// This and the next are asked only about registered handles, which are never null.
class BuiltinChecker final : public BaseFunctionChecker {
public:
    bool check(Gfh_GANTRO_fn* function) const override { return gd_is_fh_builtin(function); }
};

class NonBuiltinChecker final : public BaseFunctionChecker {
public:
    bool check(Gfh_GANTRO_fn* function) const override { return !gd_is_fh_builtin(function); }
};

class SameTypeChecker : public BaseFunctionChecker {
public:
    explicit SameTypeChecker(int typeidx) : typeidx_(typeidx) {}
    bool check(Gfh_GANTRO_fn* function) const override {
        // The null test must stay first: a null handle is turned down, not dereferenced.
        return function && function->get_typeidx() == typeidx_;
    }

private:
    int typeidx_;
};

/// A function rather than a method.
class FunctionChecker final : public SameTypeChecker {
public:
    // Type index 0 is the one carried by a handle that belongs to no class.
    FunctionChecker() : SameTypeChecker(0) {}
};

/// Any handle.
class NoFunctionTypeChecker final : public BaseFunctionChecker {
public:
    bool check(Gfh_GANTRO_fn* function) const override { return function != nullptr; }
};

class OOPSConstructorChecker final : public BaseFunctionChecker {
public:
    // Goes by the static flag alone; neither the name nor the class is compared.
    bool check(Gfh_GANTRO_fn* function) const override { return function && function->is_static(); }
};

class FunctionNoHelpChecker final : public BaseFunctionChecker {
public:
    FunctionNoHelpChecker(Gdispatcher* dispatcher, bool allow_help)
        : dispatcher_(dispatcher), allow_help_(allow_help) {}
    bool check(Gfh_GANTRO_fn* function) const override {
        // When help is allowed, the dispatcher is not asked and every handle but null passes. The
        // null test guards the dereference.
        return function && (allow_help_ || !dispatcher_->is_help_file(*function));
    }

private:
    // Not owned, so the dispatcher must outlive the checker.
    Gdispatcher* dispatcher_;
    bool allow_help_;
};
