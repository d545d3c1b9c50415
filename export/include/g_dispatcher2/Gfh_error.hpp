#pragma once

#include <utility>

#include "platform/interfaces/function_handle.hpp"
#include "platform/interfaces/object_system.hpp"

/// What a failed lookup answers: a handle that raises the lookup's error when it is called.
///
/// There is one for each function index, owned by the dispatcher and used on its thread, so it
/// always raises the error of the latest failed lookup of its name. It never fills an output.
class BVG_EXPORT Gfh_error : public Gfunction_handle {
public:
    Gfh_error(Gdispatcher* dispatcher, int funcidx) : dispatcher_(dispatcher), funcidx_(funcidx) {}

    void set_raiser(ErrorRaiser raiser) { raiser_ = std::move(raiser); }

    Gfunction_handle* lookup() override { return this; }
    void dispatch(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                             gxArray_tag** ins) override;
    bool is_error() const override { return true; }
    Gfh_GANTRO_fn* as_gantro_fn() override { return nullptr; }
    Gfh_GANTRO_fn const* as_gantro_fn() const override { return nullptr; }
    bool isBrennvikCode() const override { return false; }

private:
    Gdispatcher* dispatcher_;
    int funcidx_;
    ErrorRaiser raiser_;
};
