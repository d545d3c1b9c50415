// The commands that bring the dispatcher's view of the disk up to date.
#include "search/refresh_commands.hpp"

#include "builtin/text_arguments.hpp"
#include "dispatcher/current_dispatcher.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/messages.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/search_path/path_manager.hpp"
#include "platform/settings/switches.hpp"
#include "platform/storage/observer.hpp"

namespace {

using namespace Brennvik::PathManagement;

// ForEachEntry is given these kinds, so the marking also asks for package, class, private and
// resource folders and not just plain ones.
constexpr PathEntryType kAllEntryKinds[] = {
    PathEntryType::Folder,        PathEntryType::PackageFolder,  PathEntryType::ClassFolder,
    PathEntryType::PrivateFolder, PathEntryType::ResourceFolder, PathEntryType::OtherFolder,
};

AbsoluteIRI InstallRoot() {
    return GetIRIFromString(tq::filesystem::codecvt_narrow_string_to_ustring(qkGantroRoot()));
}

// Sends a change event for each visited entry that the install root is not an ancestor of. With
// the root "/opt/g", an entry "/opt/g/lib" is passed over and "/home/u/lib" gets one.
void MarkAllEntriesNotUnderGantroRootOutOfDate(IPath const& path) {
    using storage::filefolderobserver::FileFolderChangedEvent;
    auto const events = gnutil::eventmgr::createLocalEventMgr();
    AbsoluteIRI const root = InstallRoot();
    path.ForEachEntry(kAllEntryKinds, [&](PathEntryPtr const& entry) {
        if (!root.isAncestorOf(entry->GetLocation())) {
            events->notify(FileFolderChangedEvent(entry->GetLocation().toString(),
                                                  FileFolderChangedEvent::FrozenInclusion),
                           velmar::msg_svc::eventmgr::DeliveryMode::Broadcast);
        }
        return false;
    });
    // The events are flushed before the return, so that the refresh which RefreshUserFolders
    // starts next comes after them.
    events->flush();
}

void RefreshToolboxes() { gdRefreshPathAndClearChanged(true); }

void RefreshUserFolders() {
    // The marking must come first: the refresh below is not a complete one, so without the events
    // it could go by time stamps alone for the user's folders.
    MarkAllEntriesNotUnderGantroRootOutOfDate(*GetCurrentMainSearchPathManager().GetCurrentPath());
    gdRefreshPathAndClearChanged(false);
}

void RefreshAndSaveToolboxCache() {
    // Refreshing first lets the cache be written after the path has caught up with the disk. When
    // the writing fails, the refresh has still taken effect.
    RefreshToolboxes();
    std::u16string const file = qkGetToolboxCacheFile(false);
    try {
        WriteToolboxPathCache(GetIRIFromString(file), InstallRoot(), GetPathEntryFactory());
    } catch (UnableToSaveToolboxCacheException const&) {
        gxErrMsgId(GANTRO::CachePath::FailedToSave(file));
    }
}

struct RefreshWord {
    std::u16string_view word;
    void (*run)();
};

// gdRehashFcn walks this table, so a new word needs only a row here. Both reset words do the same
// as their plain forms.
constexpr RefreshWord kRefreshWords[] = {
    {u"toolbox", RefreshToolboxes},
    {u"toolboxreset", RefreshToolboxes},
    {u"path", RefreshUserFolders},
    {u"pathreset", RefreshUserFolders},
    {u"toolboxcache", RefreshAndSaveToolboxCache},
};

/// Tells the path entries through the dispatcher's event manager, on which they listen.
void PublishChanges(Gdispatcher const& dispatcher, std::u16string_view folder) {
    namespace working_folder = Brennvik::current_working_folder;
    try {
        // The folder may be relative; it is resolved against the working folder before the entries
        // above it are told.
        NotifyUpstreamPathEntriesOfPossibleSpecialSubfolderChanges(
            working_folder::GetCurrentWorkingFolder().absolutize(folder),
            *dispatcher.GetPerGVMEventManager());
    } catch (working_folder::FailedToAbsolutizeException const&) {
        // No entry lies above a text that names no folder, so there is nothing to say.
    }
}

}  // namespace

// The path manager belongs to the context, not to a dispatcher: the path is refreshed also when
// none is current, and then there is no module to clear.
void gdRefreshPathAndClearChanged(bool complete) {
    GetCurrentMainSearchPathManager().Refresh(complete);
    gdClearFunctionsByTimestamp();
}

void gdRehashFcn(int nout, gxArray_tag**, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, 0, nin, 0, 1);
    // Without a word the refresh is partial and no entry is marked beforehand, so it does less
    // than the word "path".
    if (nin == 0) return gdRefreshPathAndClearChanged(false);
    if (!Brennvik::String::isScalarText(ins[0], true, false)) {
        gxErrMsgId(GANTRO::string::MustBeStringScalarOrCharacterVector());
    }
    std::u16string_view const word = gdGetStringArgument(ins[0], false);
    for (RefreshWord const& known : kRefreshWords) {
        // Letter case is ignored but the whole word must agree: "PathReset" runs
        // RefreshUserFolders, while "pat" falls through to the error below.
        if (EqualIgnoringCase(word, known.word)) return known.run();
    }
    gxErrMsgId(GANTRO::legacy_two_part::noSuchRehash());
}

void gdPublishFileOrFolderChanges(int nout, gxArray_tag**, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, 0, nin, 1, 1);
    gdAskCurrentDispatcher(PublishChanges, gdGetStringArgument(ins[0], false));
}
