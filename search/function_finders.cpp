// From a text that a user typed to the function that it names.
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "dispatcher/handle_watch.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/errors/catalog.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/storage/file.hpp"
#include "platform/storage/working_folder.hpp"
#include "search/class_folders.hpp"
#include "search/folder_search.hpp"
#include "search/function_kinds.hpp"
#include "search/partial_path.hpp"
#include "search/user_text.hpp"

namespace fs = tq::filesystem::detail;
namespace messages = GANTRO::dispatcher;
namespace vfs = velmar::storage::vfs;
using Brennvik::PathManagement::PathEntryPtr;

namespace {

/// The current path's entry of a folder as a user names it; empty when there is none.
PathEntryPtr FindEntry(Gdispatcher const& dispatcher, std::u16string_view folder) {
    try {
        return dispatcher.GetCurrentPath()->FindEntry(
            dispatcher.GetCurrentWorkingFolder().absolutize(folder),
            Brennvik::PathManagement::FindEntryMode::AsSpelled);
    } catch (Brennvik::current_working_folder::FailedToAbsolutizeException const&) {
        // A folder that cannot be made absolute is treated like one that has no entry.
        return nullptr;
    }
}

/// The last resort, for a text such as "+p/@C/m" that names a file of a handle class in a package.
Gfh_GANTRO_fn* gdFindInHandleClassFolder(Gdispatcher& dispatcher, std::u16string const& text) {
    // The steps below insert the text into `unicode_names`, so nothing is tried while `caching` is
    // off.
    if (!dispatcher.caching) return nullptr;
    auto const name = gdAnalyseClassMemberName(dispatcher, dispatcher.unicode_names->insert(text));
    auto const object = gdCreateObjectOfClass(dispatcher, name.typeidx);
    auto const package = gdFindPackageOfHandleClass(dispatcher, name.typeidx, object.get());
    // For "+p/@C/m" this is 2, so "+p" must be the very entry that holds the class's package.
    // Otherwise a class of the same name in another package could answer for it.
    std::size_t const class_folder = text.find(u"/@");
    if (!package || class_folder == text.npos ||
        FindEntry(dispatcher, text.substr(0, class_folder)) != package) {
        return nullptr;
    }
    // An extension in the text limits the search to itself; without one, the extensions from
    // GetExtensionStrings are tried.
    auto const extensions = name.extension ? std::vector<std::u16string>{name.extension}
                                           : *dispatcher.GetExtensionStrings();
    // The folder searched is the text up to its last separator, "+p/@C" in the example. There is
    // one, since "/@" was found above.
    return gdSearchFolderForFunction(dispatcher,
                                     FindEntry(dispatcher, text.substr(0, text.rfind(u'/'))),
                                     extensions, dispatcher.get_unicodefuncname(name.funcidx));
}

/// The function of a file that need not be on the path; null when it cannot be reached.
Gfh_GANTRO_fn* OpenFile(Gdispatcher& dispatcher, std::u16string const& full_path) try {
    vfs::AbsoluteIRI const location = Brennvik::PathManagement::GetIRIFromString(full_path);
    if (!vfs::exists(location, Brennvik::GantroStorageSystem::GetStorageSystemReference())) {
        return nullptr;
    }
    Gfh_GANTRO_fn* function =
        dispatcher.create_fh_GANTRO_fn(std::u16string(location.getPath()).c_str());
    Glm_GANTRO_fn* module = function ? function->get_LoadModule() : nullptr;
    // A new time stamp for a loaded module would hide an edit made since its load.
    if (module && module->is_file() && !module->is_loaded()) {
        // The cast depends on the is_file() test above.
        static_cast<Glm_file*>(module)->set_timestamp();
    }
    return function;
} catch (vfs::InvalidIRIException const&) {
    return nullptr;
} catch (vfs::Exception const&) {
    // A storage failure counts as a missing file, so that the caller can fall back on what the
    // path gave.
    return nullptr;
}

Gfh_GANTRO_fn* FindOnPath(std::u16string const& name) {
    Gfh_GANTRO_fn* function = nullptr;
    // The address of `function` asks for the function itself, where a query for the file alone
    // passes null. It stays null when nothing is found.
    gdFind(name.c_str(), &function, false);
    return function;
}

/// Whether `full_path` exists and is not the function's file under any spelling.
bool NamesAnotherFile(std::u16string_view full_path, Gfh_GANTRO_fn const& function) try {
    auto const resolved = [](std::u16string_view path) {
        return vfs::File(Brennvik::PathManagement::GetIRIFromString(path),
                         Brennvik::GantroStorageSystem::GetStorageSystemReference())
            .getCanonicalLocation();
    };
    char16_t const* own_path = gdReportedPath(function);
    // Equal spellings are settled first, without asking the storage. Only then are both paths
    // resolved to canonical locations, so two spellings of one file do not count as different
    // files.
    return own_path && own_path != full_path && resolved(own_path) != resolved(full_path);
} catch (vfs::InvalidIRIException const&) {
    return false;
} catch (vfs::Exception const&) {
    // When a location cannot be resolved, the answer is no and the function from the path stands.
    return false;
}

// The function on the path wins unless the text is a full path with an extension and names another
// file. If "/a/f.g" finds "/b/a/f.g", the first is opened when it exists, and the second remains
// the fallback.
Gfh_GANTRO_fn* gdFindFunctionOrFullPath(bool accept_full_path, Gdispatcher& dispatcher,
                                        std::u16string const& file, char16_t const* extension) {
    Gfh_GANTRO_fn* on_path = FindOnPath(file);
    if (!accept_full_path) return on_path;
    std::u16string const native_path = fs::make_native_form(file);
    if (!fs::is_absolute(native_path) && !vfs::hasIRIPrefix(file)) return on_path;
    // The which query matches only the end of a path: for "/a/f.g" it may answer "/b/a/f.g".
    if (on_path && !(extension && NamesAnotherFile(file, *on_path))) return on_path;

    // Reached only when the path gave nothing, since without an extension a function on the path
    // has been returned above.
    if (!extension) gxErrMsgId(messages::extensionRequired());
    if (!gxIsValidGanName(gdUtf16ToUtf8(fs::extract_stem(native_path)).c_str())) return on_path;
    // The file kind may delete what the path gave; then the path is asked again.
    LifeWatch const watch(on_path);
    Gfh_GANTRO_fn* named = OpenFile(dispatcher, file);
    if (named) return named;
    // A lost `on_path` points to a deleted function and must not be returned.
    return watch.lost() ? FindOnPath(file) : on_path;
}

Gfh_GANTRO_fn* FindWithinFile(Gfh_GANTRO_fn const& function, std::u16string_view name) {
    return function.get_LoadModule()->findWithinFileFunction(gdUtf16ToUtf8(name).c_str());
}

// Callers dereference the function right after their check, so this must not return. The reason is
// put into words first and becomes part of the general message.
[[noreturn]] void RaiseCannotFind(nomra_core::MsgID const& reason) {
    gxErrMsgId(messages::cannotFindFunction(
        tq::i18n::MessageCatalog::get_message(reason, tq::i18n::BvLocale::global())));
}

// Works like gdFindFunction but answers null where that one raises an error, and does not open
// files that are off the path.
Gfh_GANTRO_fn* FindFromUserText(Gdispatcher& dispatcher, char16_t const* text) {
    UserText const name = gdSplitUserText(text ? text : u"");
    char16_t const* extension = nullptr;
    if (name.file.size() > kMaxUserPathLength ||
        !dispatcher.is_PartialPath(name.file.c_str(), &extension)) {
        return nullptr;
    }

    Gfh_GANTRO_fn* function = nullptr;
    // Equality means that the split took no local part off. Only such a plain name without an
    // extension can mean a function in the running function's file, which then hides one on the
    // path.
    if (name.file == text && !extension) {
        Gfh_GANTRO_fn const* scope = dispatcher.GetCurrentlyExecutingFunctionScope();
        if (scope) function = FindWithinFile(*scope, name.file);
    }
    if (!function) function = FindOnPath(name.file);
    if (!function) function = gdFindInHandleClassFolder(dispatcher, name.file);

    function = gdResolveRedirect(dispatcher, function);
    // gdResolveRedirect returns the redirect itself when its target gives no function. Here that
    // counts as not found, while gdFindFunction may return such a redirect.
    if (gdIsRedirect(function)) return nullptr;
    if (name.local.empty()) return function;
    // A null function has the kind FunctionType_None, so this test also guards the dereference
    // below.
    if (gdModuleKind(function) != FunctionType_CodeFile) return nullptr;
    return FindWithinFile(*function, name.local);
}

}  // namespace

Gfh_GANTRO_fn* gdFindFunctionFromUserSpecifiedName(char16_t const* text) {
    return gdAskCurrentDispatcher(FindFromUserText, text);
}

Gfh_GANTRO_fn* gdFindFunction(Gdispatcher* dispatcher, char16_t const* text,
                              bool accept_full_path) {
    UserText const name = gdSplitUserText(text ? text : u"");
    if (name.file.size() > kMaxUserPathLength) gxErrMsgId(messages::directoryNameTooLong(text));
    char16_t const* extension = nullptr;
    if (!dispatcher->is_PartialPath(name.file.c_str(), &extension)) {
        RaiseCannotFind(messages::cannotFindFunctionText(text));
    }

    Gfh_GANTRO_fn* function =
        gdFindFunctionOrFullPath(accept_full_path, *dispatcher, name.file, extension);
    // Tried last, because it may create an object of the class just to learn its package.
    if (!function) function = gdFindInHandleClassFolder(*dispatcher, name.file);
    if (!function) RaiseCannotFind(messages::cannotFindFunctionText(name.file));

    function = gdResolveRedirect(*dispatcher, function);
    // Null at this point means that the redirect was deleted while its target was looked up.
    if (!function) RaiseCannotFind(messages::cannotFindFunctionText(name.file));
    if (name.local.empty()) return function;
    // A redirect that could not be resolved fails here too, so a local function is looked for in
    // code files alone.
    if (gdModuleKind(function) != FunctionType_CodeFile) {
        RaiseCannotFind(messages::cannotFindFunctionText(name.file));
    }
    Gfh_GANTRO_fn* local = FindWithinFile(*function, name.local);
    if (!local) RaiseCannotFind(messages::cannotFindFunctionTextWithin(name.local, name.file));
    return local;
}

Gfh_GANTRO_fn* gdFindFunction(Gdispatcher* dispatcher, std::u16string const& text,
                              bool accept_full_path) {
    return gdFindFunction(dispatcher, text.c_str(), accept_full_path);
}

bool gdDoesGantroFcnOfTypeExist(std::u16string const& name, GANTRO_FunctionType kind) {
    // The empty name is kept from the search, to which it means every file. A name that finds
    // nothing has the kind FunctionType_None and matches a question for that kind.
    return !name.empty() && gdModuleKind(FindOnPath(name)) == kind;
}

bool gdDoesGantroFcnOfTypeExist(char const* name, GANTRO_FunctionType kind) try {
    return name && gdDoesGantroFcnOfTypeExist(tq::i18n::to_ustring(name), kind);
} catch (...) {
    // Errors from the conversion or the search become a "no" here, while the u16string form lets
    // them through.
    return false;
}
