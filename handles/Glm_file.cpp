/*
 * Ties a module to a file path: it lists the module in the dispatcher's tables by path and by
 * folder, reads its functions, and notes the file's state to tell later whether it changed.
 * Loading attaches the table of private functions, reads the file inside a call frame, then
 * creates the observer; unloading drops the functions first, then the observer and the table.
 * Modules whose folders lead to the same private folder share one table through the dispatcher.
 * Deletion begins while the object is still whole, which is why the class has its own operator
 * delete.
 */
#include "g_dispatcher2/Glm_file.hpp"

#include <optional>
#include <string_view>

#include "dispatcher/erase_last.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_file.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/messages.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/storage/observer.hpp"
#include "search/partial_path.hpp"

namespace {

namespace vfs = velmar::storage::vfs;
using namespace Brennvik::PathManagement;
using namespace tq::filesystem::detail;

std::u16string FolderOf(Gdispatcher const& dispatcher, std::u16string_view path) {
    if (dispatcher.iri_paths && vfs::hasIRIPrefix(path))
        return GetStringFromIRI(GetIRIFromString(path).getParent());
    return extract_parent_path(make_native_form(path));
}

/// The private folder that serves `folder`, which may be that folder itself; or empty.
PathEntryPtr PrivateEntryFor(Gdispatcher* dispatcher, char16_t const* folder) {
    auto const is_private = [](PathEntryPtr const& entry) {
        return entry && entry->GetType() == PathEntryType::PrivateFolder;
    };
    PathEntryPtr entry = Brennvik::Dispatcher::GetPathEntryForFolder(dispatcher, folder,
                                                                     GetPathEntryFactory(), true);
    // An entry that is private already serves itself; for another the result may be null, which
    // the last test turns into null as well.
    if (entry && !is_private(entry)) entry = entry->GetPrivateFolder();
    return is_private(entry) ? entry : nullptr;
}

/// `table` is held, because filling it may unload the module that asked.
[[gnu::noinline]] Gfh_GANTRO_fn* CompleteAndFind(boost::intrusive_ptr<GPrivatesTuple> table,
                                                 int funcidx) {
    table->complete_for(funcidx);
    return table->find(funcidx);
}

}  // namespace

Glm_file::Glm_file(Gdispatcher* dispatcher, char16_t const* hfull_path)
    : Glm_GANTRO_fn_impl(dispatcher, hfull_path) {
    std::u16string const folder = FolderOf(*dispatcher, hfull_path);
    // The folder is a local string, so the module keeps the name table's text instead. It must be
    // set before get_hdir() serves as a key below.
    set_folder(dispatcher->unicode_names->insert(folder), gdIsPrivateFolderPath(folder));
    // A later module for the same path takes this entry over, while the folder's list keeps both.
    dispatcher->file_modules[hfull_path] = this;
    dispatcher->folder_modules[Glm_GANTRO_fn_impl::get_hdir()].push_back(this);
}

Glm_file::~Glm_file() {
    // Reached with the deletion not yet begun by a module deleted otherwise than through the
    // operator below: the kind's own part has gone, this one still stands.
    if (!is_going()) begin_file_deletion();
}

// C++ enters a destroying delete with the object still alive and runs no destructor itself, so
// destroy() has to.
void Glm_file::operator delete(Glm_file* module, std::destroying_delete_t) noexcept {
    ::operator delete(destroy(module));
}

void Glm_file::operator delete(Glm_file* module, std::destroying_delete_t,
                               std::align_val_t alignment) noexcept {
    ::operator delete(destroy(module), alignment);
}

void* Glm_file::operator new(std::size_t size) { return ::operator new(size); }

void* Glm_file::operator new(std::size_t size, std::align_val_t alignment) {
    return ::operator new(size, alignment);
}

void* Glm_file::operator new(std::size_t size, std::nothrow_t const& tag) noexcept {
    return ::operator new(size, tag);
}

void* Glm_file::operator new(std::size_t size, std::align_val_t alignment,
                             std::nothrow_t const& tag) noexcept {
    return ::operator new(size, alignment, tag);
}

// Frees raw storage when a constructor throws inside a new expression. An ordinary delete
// expression prefers the destroying forms above.
void Glm_file::operator delete(void* storage) noexcept { ::operator delete(storage); }

void Glm_file::operator delete(void* storage, std::align_val_t alignment) noexcept {
    ::operator delete(storage, alignment);
}

void Glm_file::operator delete(void* storage, std::nothrow_t const& tag) noexcept {
    ::operator delete(storage, tag);
}

void Glm_file::operator delete(void* storage, std::align_val_t alignment,
                               std::nothrow_t const& tag) noexcept {
    ::operator delete(storage, alignment, tag);
}

void* Glm_file::destroy(Glm_file* module) noexcept {
    module->begin_file_deletion();
    // The storage of the whole object, of which this may be a part further in.
    void* const storage = dynamic_cast<void*>(module);
    // The storage address is taken before this call, because dynamic_cast needs a living object.
    module->~Glm_file();
    return storage;
}

void Glm_file::begin_file_deletion() noexcept {
    // Forgotten first, so that no lookup of a hook takes the module that goes for its file's.
    auto& modules = get_dispatcher()->file_modules;
    auto const entry = modules.find(Glm_GANTRO_fn_impl::get_hFullPath());
    // If module B replaced module A under the same path, deleting A must leave B's entry alone.
    if (entry != modules.end() && entry->second == this) modules.erase(entry);
    EraseLast(get_dispatcher()->folder_modules[Glm_GANTRO_fn_impl::get_hdir()], this);
    begin_deletion();
}

char16_t const* Glm_file::get_aspects(int& funcidx, int& typeidx, bool& is_public, bool& is_static,
                                      bool& is_first) {
    bool is_private = false;
    return gdGetPathnameAspects(get_dispatcher(), get_hFullPath(), funcidx, typeidx, is_public,
                                is_static, is_first, is_private, nullptr, nullptr, true);
}

void Glm_file::load_gf() {
    // While the module is loading, Gfh_file::get_hidden asks for privates without another load, so
    // the table must stand before the read.
    attach_PrivatesTuple(false);
    {
        // A hook may load the module while its main function is still being made; then no
        // function shows the read.
        std::optional<gdFunctionCallProtectedDispatcher> frame;
        // The frame raises the use count, so a clear() during the read is only noted. When the
        // frame closes, the state is still Loading and unload() returns at once; the clear stays
        // pending until a later call or lock ends.
        if (Gfh_GANTRO_fn* const main = get_FunctionHandle())
            frame.emplace(main, false, get_dispatcher(), true);
        load_file();
    }
    set_timestamp();
}

// Also runs after a load that threw halfway, so it must cope with an observer or table that was
// never set.
void Glm_file::unload_gf() {
    unload_file();
    observer_.reset();
    detach_PrivatesTuple();
}

// An exact name wins over a nested one: with "a/f" and "f" listed, "f" is returned in either
// order. With "a/f" and "b/f" the second match raises the ambiguity error, and no match gives
// null.
Gfh_GANTRO_fn* Glm_file::findWithinFileFunction(char const* name) {
    load();
    // The slash keeps "a/xf" from matching a search for "f".
    std::string const nested_suffix = '/' + std::string(name);
    Gfh_GANTRO_fn* nested = nullptr;
    for (Gfh_GANTRO_fn* function : get_FunctionHandles()) {
        std::string_view const own_name = function->get_hfuncname();
        if (own_name == name) return function;
        if (!own_name.ends_with(nested_suffix)) continue;
        if (nested) gxErrMsgId(GANTRO::dispatcher::ambiguousWithinFileName(name, get_hFullPath()));
        nested = function;
    }
    return nested;
}

void Glm_file::set_timestamp() {
    if (gdIsFilelessPath(get_hFullPath())) return;

    using namespace Brennvik::GantroStorageSystem;
    IFileFolderObserverFactory& factory = GetFileFolderObserverFactory();
    velmar::core::except::Notification warnings;
    if (auto const& file = get_fullPathIRI())
        observer_ = factory.CreateObserver(vfs::File(*file, GetStorageSystemReference()), warnings);
    else
        observer_ = factory.CreateObserver(get_hFullPath(), warnings);
    // Raised only once the observer is stored.
    for (auto const& warning : warnings) gxWarningMsgId(warning.get());
}

// A path without a file never counts as changed; a file without an observer, as after an unload,
// always does.
bool Glm_file::has_timestamp_changed() const {
    return !gdIsFilelessPath(get_hFullPath()) && (!observer_ || observer_->HasChanged());
}

// Needs an attached table. A ready one is searched directly; otherwise the pointer is passed by
// value, so the table outlives a detach during completion.
Gfh_GANTRO_fn* Glm_file::find_private(int funcidx) {
    return privates_->is_ready() ? privates_->find(funcidx) : CompleteAndFind(privates_, funcidx);
}

GPrivatesTuple* Glm_file::find_PrivatesTuple(bool create) const {
    if (gdIsFilelessPath(get_hFullPath())) return nullptr;
    Gdispatcher* const dispatcher = get_dispatcher();
    PathEntryPtr const entry = PrivateEntryFor(dispatcher, get_hdir());
    if (!entry) return nullptr;

    char16_t const* const hdir =
        dispatcher->unicode_names->insert(GetStringFromIRI(entry->GetLocation()));
    auto const known = dispatcher->private_folders.find(hdir);
    if (known != dispatcher->private_folders.end()) return known->second;
    // The result is a raw pointer, so a new table needs an owner at once, as attach_PrivatesTuple
    // gives it.
    return create ? new GPrivatesTuple(dispatcher, hdir) : nullptr;
}

GPrivatesTuple* Glm_file::attach_PrivatesTuple(bool reset) {
    privates_ = find_PrivatesTuple(true);
    // Other modules attached to this table see it cleared too.
    if (privates_ && reset) privates_->clear();
    return privates_.get();
}

// Gives up this module's reference only; a search holding its own can finish.
void Glm_file::detach_PrivatesTuple() { privates_.reset(); }

void Glm_file::__qa_set_PrivatesTuple(GPrivatesTuple* table) {
    // The table already held is left as it is, without being marked filled.
    if (table == privates_) return;
    privates_ = table;
    if (table) table->mark_filled();
}
