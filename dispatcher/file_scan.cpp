// The files of a folder that came or changed, any of which may now answer for its name.
#include <utility>

#include "dispatcher/codecs.hpp"
#include "dispatcher/invalidation.hpp"
#include "g_dispatcher2/messages.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "search/extension_rank.hpp"

using namespace Brennvik::PathManagement;

namespace {

/// The class and the package that a folder belongs to; each is empty when there is none.
struct FolderOwners {
    explicit FolderOwners(IPathEntry const& entry) {
        namespace Utilities = Brennvik::Dispatcher::Utilities;
        // A "+" or "@" above a plain folder is only part of its address.
        if (entry.GetType() == PathEntryType::Folder) return;

        AbsoluteIRI const& location = entry.GetLocation();
        std::vector<char16_t> name(location.getPath().size() + 1);
        Utilities::GetClassNameFromPath(location, name.data(), name.size());
        class_name = name.data();
        Utilities::GetPackageNameFromPath(location, name.data(), name.size());
        package_name = name.data();
    }

    std::u16string class_name;
    std::u16string package_name;
};

/// Whether the name's cached function is a file of this folder that a file of `rank` cannot beat.
bool CachedFileStays(Gdispatcher& dispatcher, int funcidx, int typeidx, char16_t const* hdir,
                     int rank) {
    Gfh_GANTRO_fn const* const cached = dispatcher.cache_lookup(funcidx, {typeidx, typeidx});
    if (!cached || cached->get_LoadModule()->get_hdir() != hdir) return false;

    char16_t const* const extension = dispatcher.unicode_names->insert(
        dispatcher.get_extension(cached->get_LoadModule()->get_hFullPath()));
    return rank <= dispatcher.get_iExtension(extension, false) + 1;
}

}  // namespace

void ScanFiles(Gdispatcher& dispatcher, IPathEntry const& entry, char16_t const* hdir,
               char16_t const* location, bool test_timestamps) {
    auto const& converter = GetThreadCodecvtUstringToString("UTF-8");
    FolderOwners const owners(entry);
    FilenameMatcher const matches =
        entry.GetFilenameMatcher(FilenameMatchingPolicy::FileSystemDefault);

    for (FileName const& file : entry.GetFileNames()) {
        int const rank = gdExtensionRank(matches, dispatcher.extension_strings, file.extension);
        if (std::cmp_greater(rank, dispatcher.extension_strings.size()) || file.name.empty()) {
            continue;
        }
        RunStep(dispatcher, [&] {
            dispatcher.UpdateFuncidxTupleCacheForFoundItem(
                converter, hdir, file.name, owners.class_name.c_str(), owners.package_name.c_str(),
                location, rank, test_timestamps);
        });
    }
}

void Gdispatcher::UpdateFuncidxTupleCacheForFoundItem(
    tq::i18n::codecvt_ustring_to_string const& converter, char16_t const* hdir,
    std::u16string const& name, char16_t const* class_name, char16_t const* package_name,
    char16_t const* location, int rank, bool test_timestamps) {
    auto const intern = [&](std::u16string_view text) {
        return intern_name(converter.convert(text));
    };
    auto const update = [&](int funcidx, int typeidx) {
        if (test_timestamps && CachedFileStays(*this, funcidx, typeidx, hdir, rank)) return;
        update_cache(funcidx, typeidx != 0 ? typeidx : kFirstUserTypeIndex, typeidx);
    };

    std::u16string const full_name = *package_name ? package_name + (u'.' + name) : name;
    int const funcidx = get_hfuncname_to_funcidx(intern(full_name));

    if (!*class_name) {
        if (funcidx == 0) return;
        char16_t const* const builtin_location = get_hbi(funcidx);
        if (builtin_location && builtin_location != location && !finishing_failed_event) {
            gxWarningMsgId(GANTRO::dispatcher::nameConflict(full_name));
        }
        update(funcidx, 0);
        return;
    }

    // A package's class is constructed by its full name, but its methods go by their bare names.
    int const typeidx = object_system->GetTypeIndex(intern(class_name));
    if (*package_name && funcidx != 0) update(funcidx, typeidx);

    char const* const method_name = intern(name);
    if (int const method = get_hfuncname_to_funcidx(method_name)) {
        update(method, typeidx);
    } else if (typeidx != 0) {
        object_system->NoteMethod(typeidx, set_hfuncname_to_funcidx(method_name));
    }
}
