// What the dispatcher does to all the tables of private functions at once.
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_file.hpp"
#include "handles/GPrivatesTuple.hpp"
#include "platform/search_path/path_entry.hpp"

void Gdispatcher::PrivateDirectoryAdded(IPathEntry const& entry) {
    update_new_private_directory(entry);
}

void Gdispatcher::update_new_private_directory(IPathEntry const& entry) {
    auto const parent = velmar::storage::vfs::CanonicalAbsoluteIRI(entry.GetLocation()).getParent();
    char16_t const* const hdir =
        unicode_names->insert(Brennvik::PathManagement::GetStringFromIRI(parent));
    for (Glm_file* module : folder_modules[hdir]) {
        if (!module->is_loaded() && !module->is_loading()) continue;
        module->detach_PrivatesTuple();
        module->attach_PrivatesTuple(true);
    }
}

void Gdispatcher::erase_Private(char16_t const* hdir) { private_folders.erase(hdir); }

void Gdispatcher::clear_Privates(bool only_incomplete) {
    for (auto const& [hdir, table] : private_folders) {
        if (!only_incomplete || table->state() == PrivateTableState::FilledIncomplete)
            table->clear();
    }
}

void Gdispatcher::add_Privates(int alias, int funcidx) {
    for (auto const& [hdir, table] : private_folders) table->add_alias(alias, funcidx);
}
