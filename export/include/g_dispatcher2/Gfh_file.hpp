#pragma once

#include <vector>

#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/Glm_file.hpp"

/// A function of a code file, and the base of a host's file kinds, which supply `dispatch_file`.
///
/// It runs in the class context of its file's main function and sees the private functions of its
/// folder. Ownership, thread and errors are those of the base.
class BVG_EXPORT Gfh_file : public Gfh_GANTRO_fn_impl {
public:
    Gfh_file(Gdispatcher* dispatcher, Glm_file* module, Gfh_file* parent, int funcidx, int typeidx,
             bool is_public, bool is_static, bool is_first);
    ~Gfh_file() override;

    void dispatch(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch(int nout, matrix::unique_gxarray_ptr* outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) override;
    void dispatch_with_reuse(int nout, matrix::unique_gxarray_ptr* outs, int nin,
                             gxArray_tag** ins) override;

    bool get_which(char16_t const*& path, char16_t const*& short_path,
                   char16_t const*& comment) const override;
    Gfh_GANTRO_fn* get_hidden(int funcidx) const override;
    /// Function index 0 asks for all of them.
    void get_hiddens(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                     std::vector<char16_t const*>& paths) const override;
    Gfh_GANTRO_fn* get_private(int funcidx) const override;
    bool isPackageFunction() const override;
    void dispatch_gf(int /*nout*/, gxArray_tag** /*outs*/, int /*nin*/,
                     gxArray_tag** /*ins*/) override {}
    void ensure_loading_of_load_module() override;

    /// Runs the function; its module is loaded.
    virtual void dispatch_file(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) = 0;
    virtual void dispatch_file_with_reuse(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins);

    /// These load the module and answer private functions. A kind with local functions overrides
    /// both to put those first.
    virtual Gfh_GANTRO_fn* get_hidden_file(int funcidx) const;
    virtual void get_hiddens_file(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                  std::vector<char16_t const*>& paths) const;

    void get_privates(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                      std::vector<char16_t const*>& paths) const;

    using FileCall = void (Gfh_file::*)(int, gxArray_tag**, int, gxArray_tag**);
    /// Makes the call in the class context of the file's main function.
    void dispatch_file_common(FileCall call, int nout, gxArray_tag** outs, int nin,
                              gxArray_tag** ins);
    void executeDispatch(FileCall call, int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
        (this->*call)(nout, outs, nin, ins);
    }

private:
    friend class GPrivatesTuple;

    GPrivatesTuple* privates_ = nullptr;  // the table that holds this handle under its own name
    bool is_class_part_ = false;
};
