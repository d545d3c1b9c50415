// Where a module's file lies, and whether that makes it the product's own code.
#include <string_view>

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/search_path/path_entry.hpp"
#include "platform/storage/file.hpp"

namespace {

namespace vfs = velmar::storage::vfs;
using namespace Brennvik::PathManagement;

constexpr std::u16string_view kProductPackagePrefix = u"com.brennvik.";
constexpr velmar::core::log::Level kTraceLevel = 0x1;

/// A file that its folder's entry lists is located without touching the disk.
vfs::CanonicalAbsoluteIRI LocateFile(char16_t const* path) {
    AbsoluteIRI const location = GetIRIFromString(path);
    if (PathEntryPtr const entry = GetPathEntryFactory()->CreateEntry(location.getParent())) {
        std::u16string const name = location.getName();
        auto const parts = tq::filesystem::detail::extract_pathname_elements(name);
        std::u16string const extensions[] = {std::u16string(parts.extension)};
        if (auto const item =
                entry->FindItem(parts.stem, extensions, FilenameMatchingPolicy::CaseSensitive))
            return {item->folder, item->name + item->extension};
    }
    return vfs::File(location, Brennvik::GantroStorageSystem::GetStorageSystemReference())
        .getCanonicalLocation();
}

void TraceProductCodeQuestion(char16_t const* path) {
    static velmar::core::log::Logger const logger("ruvo_dispatcher");
    if (logger.enabled(kTraceLevel))
        logger.write(kTraceLevel, "Calling isBrennvikCode() on " + gdUtf16ToDefault(path));
}

}  // namespace

/// When `compute` answers false or throws, it runs again for the next caller.
template <class Compute>
void Glm_GANTRO_fn_impl::compute_once(std::atomic<bool>& known, Compute compute) const {
    if (known) return;
    std::lock_guard const lock(answers_mutex_);
    if (!known) known = compute();
}

void Glm_GANTRO_fn_impl::decide_product_code() const {
    compute_once(product_code_known_, [this] {
        if (!hfull_path_) return true;
        TraceProductCodeQuestion(hfull_path_);
        auto const& file = get_fullPathIRI();
        is_product_code_ =
            file ? dispatcher_->isOrUnderRUVOableRoot(*file)
                 : std::u16string_view(hfull_path_).starts_with(kProductPackagePrefix);
        return true;
    });
}

boost::optional<vfs::CanonicalAbsoluteIRI> const& Glm_GANTRO_fn_impl::get_fullPathIRI() const {
    compute_once(file_iri_known_, [this] {
        if (!hfull_path_ || gdIsFilelessPath(hfull_path_)) return true;
        try {
            file_iri_ = LocateFile(hfull_path_);
            return true;
        } catch (std::runtime_error const&) {
            return false;
        } catch (vfs::InvalidIRIException const&) {
            return false;
        }
    });
    return file_iri_;
}

boost::optional<AbsoluteIRI> const& Glm_GANTRO_fn_impl::get_dirIRI() const {
    compute_once(folder_iri_known_, [this] {
        if (auto const& file = get_fullPathIRI()) folder_iri_ = file->getParent();
        return folder_iri_.has_value();
    });
    return folder_iri_;
}
