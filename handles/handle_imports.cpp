#include <algorithm>
#include <cstring>
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "handles/rebind_notice.hpp"

namespace {

using Imports = std::vector<char const*>;

bool AppendImportIfAbsent(Imports& imports, char const* name) {
    auto const is_name = [name](char const* import) { return std::strcmp(import, name) == 0; };
    if (std::any_of(imports.begin(), imports.end(), is_name)) return false;
    imports.push_back(name);
    return true;
}

}  // namespace

void Gfh_GANTRO_fn_impl::notify_rebind_on_import_change() { gdNotifyRebind(*dispatcher_, *this); }

void Gfh_GANTRO_fn_impl::add_import(char const* name) {
    bool added = AppendImportIfAbsent(imports_, name);
    {
        std::lock_guard const lock(imports_mutex_);
        if (all_imports_valid_) added |= AppendImportIfAbsent(all_imports_, name);
    }
    if (added) notify_rebind_on_import_change();
}

void Gfh_GANTRO_fn_impl::add_star_based_import(char const* name) {
    if (AppendImportIfAbsent(star_imports_, name)) notify_rebind_on_import_change();
}

Imports const& Gfh_GANTRO_fn_impl::get_all_imports() const {
    if (all_imports_valid_) return all_imports_;

    // The kind is asked outside the lock, since it may load its file and so add imports.
    Imports imports;
    auto const append = [&imports](char const* name) { AppendImportIfAbsent(imports, name); };
    ForEachImport(append);

    std::lock_guard const lock(imports_mutex_);
    if (!all_imports_valid_) {
        std::for_each(imports_.begin(), imports_.end(), append);
        all_imports_ = std::move(imports);
        all_imports_valid_ = true;
    }
    return all_imports_;
}

void Gfh_GANTRO_fn_impl::erase_imports() {
    bool had_imports = !imports_.empty() || !star_imports_.empty();
    {
        std::lock_guard const lock(imports_mutex_);
        had_imports |= all_imports_valid_ && !all_imports_.empty();
        all_imports_valid_ = false;
        all_imports_.clear();
    }
    imports_.clear();
    star_imports_.clear();
    if (had_imports) notify_rebind_on_import_change();
}
