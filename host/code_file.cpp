#include "host/code_file.hpp"

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "g_dispatcher2/Gfh_file.hpp"
#include "host/class_system.hpp"
#include "host/errors.hpp"
#include "host/evaluator.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

class CodeFunction;

class CodeFile final : public Glm_file {
public:
    using Glm_file::Glm_file;

    GANTRO_FunctionType get_FunctionType() const override { return FunctionType_CodeFile; }
    char16_t const* get_aspects(int& funcidx, int& typeidx, bool& is_public, bool& is_static,
                                bool& is_first) override;
    Gfh_GANTRO_fn* findWithinFileFunction(char const* name) override;
    void load_file() override;
    void unload_file() override;

    void load_on_demand() {
        if (!is_loaded() && !is_loading()) load();
    }
    /// Null unless the file, as it is loaded, defines that local function.
    CodeFunction* local_function(int funcidx) const;
    /// For a local function that goes: the hooks of the file's deletion, which run while the
    /// file's other functions still stand, must not find it.
    void forget_local(CodeFunction const* function);

private:
    CodeFunction* main_function() const;
    CodeFunction* local_handle(std::string const& name);

    // A handle outlives its definition, since whoever looked it up may still call it.
    std::unordered_map<int, CodeFunction*> locals_;
};

class CodeFunction final : public Gfh_file {
public:
    CodeFunction(CodeFile& file, CodeFunction* parent, int funcidx)
        : Gfh_file(file.get_dispatcher(), &file, parent, funcidx, /*typeidx=*/0,
                   /*is_public=*/false, /*is_static=*/false, /*is_first=*/false),
          file_(file) {}
    ~CodeFunction() override { file_.forget_local(this); }

    bool is_defined() const { return statements_ != nullptr; }

    void define(std::vector<Expression> statements, std::vector<Import> const& imports) {
        statements_ = std::make_shared<std::vector<Expression>>(std::move(statements));
        erase_imports();
        for (Import const& import : imports) host::add_import(*get_dispatcher(), this, import);
    }

    /// The imports stay until the next definition: erasing them calls the rebind hook, whose
    /// failure would leave the file loaded and without its code.
    void undefine() { statements_.reset(); }

    void dispatch_file(int nout, gxArray_tag** outs, int /*nin*/, gxArray_tag** /*ins*/) override {
        // Shared with this call, because `unload` does not wait for it as `clear` does.
        auto const statements = statements_;
        if (!statements) {
            fail(error_id::kRemovedFunction,
                 std::string("The function ") + get_partial_name() + " is no longer in its file.");
        }
        for (Expression const& statement : *statements) {
            if (&statement == &statements->back()) {
                evaluate(*get_dispatcher(), this, statement, nout, outs);
            } else {
                gxArray_tag* unused = nullptr;
                evaluate(*get_dispatcher(), this, statement, 0, &unused);
                gxDestroyArray(unused);
            }
        }
    }

    /// A lookup asks for the imports before anything that would load the file.
    std::vector<char const*> const& get_imports(bool all) const override {
        file_.load_on_demand();
        return Gfh_file::get_imports(all);
    }

    Gfh_GANTRO_fn* get_hidden_file(int funcidx) const override {
        file_.load_on_demand();
        if (CodeFunction* const local = file_.local_function(funcidx)) return local;
        return file_.get_private(funcidx);
    }

    void get_hiddens_file(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                          std::vector<char16_t const*>& paths) const override {
        file_.load_on_demand();
        for (Gfh_GANTRO_fn* handle : file_.get_FunctionHandles()) {
            if (handle == file_.local_function(funcidx != 0 ? funcidx : handle->get_funcidx())) {
                handles.push_back(handle);
                paths.push_back(file_.get_hFullPath());
            }
        }
        get_privates(funcidx, handles, paths);
    }

private:
    CodeFile& file_;
    std::shared_ptr<std::vector<Expression> const> statements_;
};

std::string read_text(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    std::array<char, 4096> block;
    while (in) {
        in.read(block.data(), block.size());
        text.append(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (!in.eof()) {
        std::string const reason = std::generic_category().message(errno);
        fail(error_id::kUnreadableFile, "Cannot read " + path + ": " + reason + ".");
    }
    return text;
}

/// A handle keeps the class index that it is made with, so a file in a class folder that is not on
/// the path yet needs the index that its class will have.
char16_t const* CodeFile::get_aspects(int& funcidx, int& typeidx, bool& is_public, bool& is_static,
                                      bool& is_first) {
    char16_t const* const extension =
        Glm_file::get_aspects(funcidx, typeidx, is_public, is_static, is_first);
    auto* const classes = dynamic_cast<ClassSystem*>(get_dispatcher()->object_system);
    if (typeidx == 0 && classes) {
        std::string const class_name = class_name_of(get_hdir());
        if (!class_name.empty()) typeidx = classes->reserve_index(class_name);
    }
    return extension;
}

Gfh_GANTRO_fn* CodeFile::findWithinFileFunction(char const* name) {
    auto* const found = static_cast<CodeFunction*>(Glm_file::findWithinFileFunction(name));
    return found && found->is_defined() ? found : nullptr;
}

void CodeFile::load_file() {
    std::string const path = tq::i18n::ustring_to_utf8(get_hFullPath());
    FileSource source = read_file(read_text(path), path);
    for (FunctionSource& function : source.functions) {
        CodeFunction* const handle =
            function.name.empty() ? main_function() : local_handle(function.name);
        handle->define(std::move(function.statements), source.imports);
    }
}

void CodeFile::unload_file() {
    for (Gfh_GANTRO_fn* handle : get_FunctionHandles()) {
        static_cast<CodeFunction*>(handle)->undefine();
    }
}

CodeFunction* CodeFile::main_function() const {
    return static_cast<CodeFunction*>(get_FunctionHandle());
}

CodeFunction* CodeFile::local_function(int funcidx) const {
    if (locals_.empty()) return nullptr;
    auto const found = locals_.find(funcidx);
    return found != locals_.end() && found->second->is_defined() ? found->second : nullptr;
}

void CodeFile::forget_local(CodeFunction const* function) {
    auto const found = locals_.find(function->get_funcidx());
    if (found != locals_.end() && found->second == function) locals_.erase(found);
}

CodeFunction* CodeFile::local_handle(std::string const& name) {
    Gdispatcher& dispatcher = *get_dispatcher();
    int const funcidx = dispatcher.set_hfuncname_to_funcidx(dispatcher.intern_name(name));
    if (auto const found = locals_.find(funcidx); found != locals_.end()) return found->second;
    return locals_[funcidx] = new CodeFunction(*this, main_function(), funcidx);
}

}  // namespace

Glm_file* make_code_file(Gdispatcher* dispatcher, char16_t const* hfull_path) {
    auto file = std::make_unique<CodeFile>(dispatcher, hfull_path);
    new CodeFunction(*file, nullptr, /*funcidx=*/0);
    return file.release();
}

}  // namespace host
