// The which query: reading the name and collecting its candidates.
#include "g_dispatcher2/gdWhichInfo.hpp"

#include <algorithm>
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "dispatcher/handle_watch.hpp"
#include "dispatcher/names.hpp"
#include "dispatcher/which_all.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/gdSearch.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "search/candidates.hpp"
#include "search/class_folders.hpp"
#include "search/partial_path.hpp"

using Brennvik::PathManagement::FilenameMatchingPolicy;
using Brennvik::PathManagement::PathEntryPtr;
using Brennvik::PathManagement::PathEntryType;

namespace {

constexpr std::size_t kUsualCandidateCount = 4;

constexpr std::u16string_view kCodeExtensions[] = {u".g", u".w", u".gnx", u".gnapp", u".trc"};
constexpr std::u16string_view kPunctuation = u"!\"#$%&'()*+,-./:;<=>?@[\\]^`{|}~";

/// Whether `extension`, which points into a name past its start, is that of a code file and follows
/// a character that no function's name ends with.
bool IsCodeExtensionAfterPunctuation(char16_t const* extension) {
    auto const is_extension = [extension](std::u16string_view known) {
        return EqualIgnoringCase(extension, known);
    };
    return kPunctuation.find(extension[-1]) != kPunctuation.npos &&
           std::ranges::any_of(kCodeExtensions, is_extension);
}

/// The private folder whose files a function sees; empty when there is none.
PathEntryPtr PrivateFolderOf(Gdispatcher const& dispatcher, Gfh_GANTRO_fn const& function) {
    Glm_GANTRO_fn const& module = *function.get_LoadModule();
    if (!module.is_file()) return nullptr;
    auto entry = Brennvik::Dispatcher::GetPathEntryFromPath(module, *dispatcher.GetCurrentPath());
    if (!entry || entry->GetType() == PathEntryType::PrivateFolder) return entry;
    return entry->GetPrivateFolder();
}

}  // namespace

gdWhichInfo::gdWhichInfo(Gdispatcher* dispatcher, char16_t const* name, int client_integer,
                         bool all, Gfh_GANTRO_fn* context, bool ignore_dynamic_methods)
    : ignore_dynamic_methods_(ignore_dynamic_methods),
      dispatcher_(dispatcher),
      name_(name),
      client_integer_(client_integer),
      all_(all),
      context_(context),
      utf8_converter_(&GetThreadCodecvtUstringToString("UTF-8")) {
    static_assert(std::tuple_size_v<FolderText> == kFolderTextCapacity);
    folder_.front() = class_folder_.front() = u'\0';
    functions_.reserve(kUsualCandidateCount);
    paths_.reserve(kUsualCandidateCount);
}

gdWhichInfo::~gdWhichInfo() = default;

char16_t const* gdWhichInfo::find() {
    if (!name_ || !*name_) return nullptr;
    // Any host code that the query runs may delete the context: it then answers as without one,
    // and a pass that the context saw part of starts again.
    PointersWatch const context_watch(context_);
    if (!set_hPartial() || !set_iFuncidx() || !set_pfhgf_context()) return nullptr;
    gdCollectOnSteadyPath(this, *dispatcher_->get_pathctx(), functions_, paths_, [this] {
        // A pass without a context cannot lose it, so this ends.
        for (;;) {
            bool const seen_from_context = context_ != nullptr;
            best_found_ = false;
            fill_imports();
            fill_special();
            fill_hidden_and_non_contextual();
            filter();
            if (!seen_from_context || context_) return;
            functions_.clear();
            paths_.clear();
        }
    });
    return paths_.empty() ? nullptr : paths_.front();
}

bool gdWhichInfo::set_hPartial() {
    std::u16string_view const name = name_;
    if (name.starts_with(u' ') || name.ends_with(u' ')) return false;
    hname_ = dispatcher_->unicode_names->insert(name_);
    return true;
}

bool gdWhichInfo::set_iFuncidx() {
    bool is_public, is_constructor, is_first;
    extension_ = gdGetPathnameAspects(dispatcher_, hname_, funcidx_, typeidx_, is_public,
                                      is_constructor, is_first, names_private_folder_,
                                      folder_.data(), class_folder_.data(), true);
    funcidx_with_extension_ = funcidx_;
    if (funcidx_ == 0) return false;
    if (extension_ && IsCodeExtensionAfterPunctuation(extension_)) return false;

    if (extension_ && extension_[1] != u'\0') {
        std::string const name = dispatcher_->get_hfuncname(funcidx_) + gdUtf16ToUtf8(extension_);
        funcidx_with_extension_ = IndexOf(*dispatcher_, name);
    }
    // The object is made only so that the class system comes to know the class's methods.
    if (dispatcher_->caching) gdCreateObjectOfClass(*dispatcher_, typeidx_);
    return true;
}

bool gdWhichInfo::set_pfhgf_context() {
    if (!context_ && !has_folder_part()) {
        context_ = dispatcher_->GetCurrentlyExecutingFunctionScope();
    }
    return true;
}

bool gdWhichInfo::sees_imports() const {
    return context_ && funcidx_with_extension_ != 0 && dispatcher_->caching;
}

void gdWhichInfo::fill_imports() {
    if (sees_imports()) fill_imported(context_->get_imports(true));
}

void gdWhichInfo::fill_star_based_imports() {
    if (sees_imports()) fill_imported(context_->get_star_based_imports());
}

void gdWhichInfo::fill_imported(std::vector<char const*> const& imports) {
    if (imports.empty()) return;
    int const imported = dispatcher_->remap_import_funcidx(funcidx_with_extension_, imports);
    if (imported == funcidx_with_extension_) return;
    if (Gfh_GANTRO_fn* function = dispatcher_->object_system->FindFunctionForFuncidx(imported)) {
        append(function, function->get_LoadModule()->get_hFullPath());
    }
}

void gdWhichInfo::fill_hidden_and_non_contextual() {
    if (context_ && extension_) {
        fill_private_files();
    } else if (context_) {
        context_->get_hiddens(funcidx_, functions_, paths_);
    }
    fill_star_based_imports();
    // A derived class may leave the index 0, the empty name, which no package folder holds.
    if (funcidx_ != 0 && has_folder_part()) fill_package_files();
    fill_from_path();
}

void gdWhichInfo::fill_private_files() {
    PathEntryPtr const folder = PrivateFolderOf(*dispatcher_, *context_);
    if (!folder) return;
    std::u16string name = funcidx_ == 0 ? u"" : dispatcher_->get_unicodefuncname(funcidx_);
    // The search takes what follows a name's last dot for its extension.
    if (name.find(u'.') != name.npos) {
        name = dispatcher_->get_unicodefuncname(funcidx_with_extension_);
    }
    std::vector<std::u16string> const extensions{extension_};
    gdSearch search(name, extensions, FilenameMatchingPolicy::CaseInsensitive, folder);
    fill_hits(search);
}

void gdWhichInfo::fill_package_files() {
    char16_t const* package = Brennvik::Dispatcher::Utilities::FindSentinelDirectory(hname_, u'+');
    if (!package) return;
    std::vector<std::u16string> const extensions =
        extension_ ? std::vector<std::u16string>{extension_} : *dispatcher_->GetExtensionStrings();
    gdSearch search(*dispatcher_->GetCurrentPath(), package, extensions,
                    FilenameMatchingPolicy::CaseSensitive);
    fill_hits(search);
}

void gdWhichInfo::fill_hits(gdSearch& search) {
    char16_t const* path = nullptr;
    while (search.find(&path) > 0) append(dispatcher_->create_fh_GANTRO_fn(path), path);
}

void gdWhichInfo::fill_from_path() {
    bool const is_function_name =
        !extension_ || IsRegisteredExtension(*dispatcher_, extension_, true);
    auto const policy = is_function_name ? FilenameMatchingPolicy::CaseInsensitive
                                         : FilenameMatchingPolicy::FileSystemDefault;
    std::vector<Gfh_GANTRO_fn*> functions;
    std::vector<char16_t const*> paths;
    functions.reserve(kUsualCandidateCount);
    paths.reserve(kUsualCandidateCount);
    FindAllFunctionsOnPath(dispatcher_, dispatcher_->GetCurrentPath(), funcidx_,
                           funcidx_with_extension_, extension_, typeidx_,
                           get_pGArgumentTypeIndexes(), policy, has_folder_part(), functions, paths,
                           ignore_dynamic_methods_);

    std::vector<bool> keep;
    if (names_private_folder_ || all_) {
        keep.assign(paths.size(), true);
    } else {
        gdNonPrivateFunctionSelector selector;
        gdApplySelector(functions, paths, selector, keep);
    }
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (keep[i]) gdAddUniqueCandidate(functions_, paths_, functions[i], paths[i]);
    }
}

char16_t const* gdFind(char16_t const* name, Gfh_GANTRO_fn** function,
                       bool ignore_dynamic_methods) {
    // Without a current dispatcher no function is known, so nothing is found.
    if (!Gdispatcher::getDispatcher()) {
        if (function) *function = nullptr;
        return nullptr;
    }
    gdWhichInfo query(Gdispatcher::getDispatcher(), name, 0, false, nullptr,
                      ignore_dynamic_methods);
    char16_t const* path = query.find();
    auto const& functions = query.candidate_functions();
    if (function) *function = functions.empty() ? nullptr : functions.front();
    return path;
}
