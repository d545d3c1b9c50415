/*
 * Decides which function candidates survive a search, judging each by its handle and its path.
 * gdApplySelector puts every candidate to one selector and records the answers; the selectors here
 * turn away files in private folders and files whose name or extension does not match exactly.
 * Both accept a candidate without a path. They turn to the current dispatcher when the path alone
 * does not settle the answer, so one must be current.
 */
#include <string_view>

#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/storage/working_folder.hpp"
#include "search/partial_path.hpp"

namespace fs = tq::filesystem::detail;

namespace {

/// Whether the function takes its name from the file at `path`.
bool IsMainFunctionOfFile(Gfh_GANTRO_fn const* function, std::u16string_view path) {
    return path.starts_with(tq::filesystem::upath_constant::PATHNAME_SEPARATOR) &&
           path.find(u'%') == path.npos && function && function->get_LoadModule()->is_file() &&
           !function->get_parent();
}

}  // namespace

bool gdNonPrivateFunctionSelector::select(Gfh_GANTRO_fn* /*function*/, char16_t const* path) {
    if (!path) return true;
    std::u16string const folder = fs::extract_parent_path(fs::make_native_form(path));
    if (!gdIsPrivateFolderPath(folder)) return true;
    auto const& working_folder = Gdispatcher::getDispatcher()->GetCurrentWorkingFolder();
    // A private folder's functions stay selectable while that folder is itself the working folder.
    return Brennvik::PathManagement::GetStringFromIRI(working_folder.GetLocation()) == folder;
}

bool gdCaseSensitiveFunctionSelector::select(Gfh_GANTRO_fn* function, char16_t const* path) {
    if (!path || !IsMainFunctionOfFile(function, path)) return true;
    Gdispatcher const& dispatcher = *Gdispatcher::getDispatcher();
    std::u16string const native_path = fs::make_native_form(path);
    // For the name "foo", "/a/Foo.g" is rejected here and "/a/foo.g" goes on to the extension
    // test. A funcidx_ of 0 rejects every file that gets this far.
    if (funcidx_ == 0 ||
        fs::extract_stem(native_path) != dispatcher.get_unicodefuncname(funcidx_)) {
        return false;
    }
    std::u16string const extension = getDottedExtension(fs::extract_extension(native_path));
    if (extension_ && *extension_) return extension == extension_;
    return IsRegisteredExtension(dispatcher, extension.c_str(), false);
}

std::size_t gdApplySelector(std::vector<Gfh_GANTRO_fn*> const& functions,
                            std::vector<char16_t const*> const& paths, gdSelector& selector,
                            std::vector<bool>& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < functions.size(); ++i) {
        // Answers are appended, so `keep` must come in empty for its positions to match the
        // candidates'; `paths` needs an entry for each function.
        keep.push_back(selector.select(functions[i], paths[i]));
        if (keep.back()) ++kept;
    }
    return kept;
}
