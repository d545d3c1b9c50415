#include "g_dispatcher2/Gfh_file.hpp"

#include <string_view>

#include "dispatcher/codecs.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "platform/filesystem/pathname.hpp"
#include "search/partial_path.hpp"

namespace {

using namespace Brennvik::PathManagement;
using namespace tq::filesystem::detail;

bool HasRegisteredExtension(Gdispatcher const& dispatcher, char16_t const* path) {
    std::u16string const extension = getDottedExtension(extract_extension(make_native_form(path)));
    return IsRegisteredExtension(dispatcher, extension.c_str(), false);
}

/// "A.A" and "A.B.A" are class parts; "pkg.fun" is not.
bool IsClassPart(std::string_view name) {
    std::size_t const dot = name.rfind('.');
    return dot != std::string_view::npos && name.starts_with(name.substr(dot + 1));
}

/// Loads the module of `function`. False when a hook of the load (the module's post-load step,
/// say) deleted the module, and with it the function, which is not read again.
[[gnu::cold, gnu::noinline]] bool LoadStays(Gfh_file const& function, Glm_GANTRO_fn& module) {
    LifeWatch const watch(&function);
    module.load();
    return !watch.lost();
}

/// Loads the module of `function` unless it is loaded, and answers whether the function stays.
bool LoadedAndStays(Gfh_file const& function) {
    Glm_GANTRO_fn* const module = function.get_LoadModule();
    return module->is_loaded() || LoadStays(function, *module);
}

PathEntryPtr EntryOnCurrentPath(Gfh_file const& function) {
    return Brennvik::Dispatcher::GetPathEntryFromPath(*function.get_LoadModule(),
                                                      *function.get_dispatcher()->GetCurrentPath());
}

std::u16string PrivateComment(Gfh_file const& function) {
    PathEntryPtr const entry = EntryOnCurrentPath(function);
    std::u16string const folder = entry ? GetStringFromIRI(entry->GetLocation()) : u"";
    return u"Private to " + extract_filename(extract_parent_path(make_native_form(folder)));
}

std::u16string ClassComment(Gfh_file const& function) {
    IGObjectSystem const& classes = *function.get_dispatcher()->object_system;
    return gdUtf8ToUtf16(classes.GetClassName(function.get_typeidx())) +
           (function.is_static() ? u" constructor" : u" method");
}

}  // namespace

Gfh_file::Gfh_file(Gdispatcher* dispatcher, Glm_file* module, Gfh_file* parent, int funcidx,
                   int typeidx, bool is_public, bool is_static, bool is_first)
    : Gfh_GANTRO_fn_impl(dispatcher, module, parent, funcidx, typeidx, is_public, is_static,
                         is_first, 0),
      is_class_part_(IsClassPart(Gfh_GANTRO_fn_impl::get_hfuncname())) {
    if (parent) return;
    char16_t const* const path = module->get_hFullPath();
    if (!gdIsFilelessPath(path)) set_valid_extension(HasRegisteredExtension(*dispatcher, path));

    // The host heard of this function before it joined its module, so a lookup that the host made
    // then has passed the file over.
    dispatcher->clear_FuncidxTuple(Gfh_GANTRO_fn_impl::get_funcidx(), Gdispatcher::Silent);
}

Gfh_file::~Gfh_file() {
    if (privates_) privates_->forget(this);
}

bool Gfh_file::get_which(char16_t const*& path, char16_t const*& short_path,
                         char16_t const*& comment) const {
    Gfh_GANTRO_fn_impl::get_which(path, short_path, comment);
    dispatcher::ustring_namehash& texts = *get_dispatcher()->unicode_names;
    if (get_LoadModule()->is_private())
        comment = texts.insert(PrivateComment(*this));
    else if (get_typeidx() != 0)
        comment = texts.insert(ClassComment(*this));
    return true;
}

bool Gfh_file::isPackageFunction() const {
    if (get_parent() || get_LoadModule()->get_FunctionHandle()->get_typeidx() != 0) return false;
    PathEntryPtr const entry = EntryOnCurrentPath(*this);
    return entry && entry->GetType() == PathEntryType::PackageFolder;
}

Gfh_GANTRO_fn* Gfh_file::get_hidden(int funcidx) const {
    return get_LoadModule()->is_loading() ? get_private(funcidx) : get_hidden_file(funcidx);
}

// Out of line: inlined, it would have every scope search first ask whether the handle is a plain
// file handle.
[[gnu::noinline]] Gfh_GANTRO_fn* Gfh_file::get_hidden_file(int funcidx) const {
    return LoadedAndStays(*this) ? get_private(funcidx) : nullptr;
}

Gfh_GANTRO_fn* Gfh_file::get_private(int funcidx) const {
    return get_LoadModule()->get_private(funcidx);
}

void Gfh_file::get_hiddens(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                           std::vector<char16_t const*>& paths) const {
    if (get_LoadModule()->is_loading())
        get_privates(funcidx, handles, paths);
    else
        get_hiddens_file(funcidx, handles, paths);
}

void Gfh_file::get_hiddens_file(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                                std::vector<char16_t const*>& paths) const {
    if (LoadedAndStays(*this)) get_privates(funcidx, handles, paths);
}

void Gfh_file::get_privates(int funcidx, std::vector<Gfh_GANTRO_fn*>& handles,
                            std::vector<char16_t const*>& paths) const {
    // Held, because making a handle may unload this module.
    boost::intrusive_ptr<GPrivatesTuple> const table =
        static_cast<Glm_file const*>(get_LoadModule())->get_PrivatesTuple();
    if (table) table->get_privates(funcidx, handles, paths);
}
