// The registered file extensions, and the functions made from files that carry them.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "builtin/Glm_builtin.hpp"
#include "builtin/registry_file_utils.hpp"
#include "dispatcher/ExtensionConstructor.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_file.hpp"

namespace {

/// The first gap that holds `precedence` strictly; so 0, or one that is taken, goes to the end.
std::ptrdiff_t InsertionPosition(std::vector<ExtensionConstructor*> const& records,
                                 unsigned precedence) {
    // With precedences 10, 20, 30, a new 15 fits between 10 and 20 and gets position 1. A new 20
    // fits no gap strictly and gets position 3, the end. The list may therefore be out of order,
    // and the first fitting gap counts.
    std::ptrdiff_t position = 0;
    unsigned previous = 0;
    for (ExtensionConstructor const* record : records) {
        if (previous < precedence && precedence < record->precedence) break;
        previous = record->precedence;
        ++position;
    }
    return position;
}

void InsertExtension(Gdispatcher& dispatcher, char16_t const* extension,
                     ExtensionConstructor const& constructor) {
    auto& records = dispatcher.extension_constructors;
    auto& strings = dispatcher.extension_strings;
    auto& interned = dispatcher.extensions;
    std::ptrdiff_t const position = InsertionPosition(records, constructor.precedence);

    // Nothing can fail once the first list has changed, so the three stay aligned.
    auto record = std::make_unique<ExtensionConstructor>(constructor);
    // Room is made ahead, so that inserting the two pointers below needs no allocation.
    records.reserve(records.size() + 1);
    interned.reserve(interned.size() + 1);
    strings.insert(strings.begin() + position, extension);
    interned.insert(interned.begin() + position, extension);
    // From here the list owns the record, and `EraseExtension` deletes it.
    records.insert(records.begin() + position, record.release());
    // Comes last, when the three lists agree again, since the host's hooks may read or change
    // them.
    dispatcher.InvalidateAll(Gdispatcher::ExtensionRegistryChanged);
}

void EraseExtension(Gdispatcher& dispatcher, std::ptrdiff_t position) {
    // The list holds plain pointers, so the record must be deleted before its slot goes.
    delete dispatcher.extension_constructors[position];
    dispatcher.extension_constructors.erase(dispatcher.extension_constructors.begin() + position);
    dispatcher.extension_strings.erase(dispatcher.extension_strings.begin() + position);
    dispatcher.extensions.erase(dispatcher.extensions.begin() + position);
    dispatcher.InvalidateAll(Gdispatcher::ExtensionRegistryChanged);
}

Glm_file* ModuleOfFile(Gdispatcher const& dispatcher, char16_t const* hfull_path) {
    auto const known = dispatcher.file_modules.find(hfull_path);
    return known == dispatcher.file_modules.end() ? nullptr : known->second;
}

/// Loads the library of the extension at `position` first, if need be and caching allows it.
Glm_file* CreateFileModule(Gdispatcher& dispatcher, char16_t const* hfull_path, int position) {
    // A copy, so that nothing here points into the list while a factory or a library runs.
    ExtensionConstructor const record = *dispatcher.extension_constructors[position];
    if (record.factory) return record.factory(&dispatcher, hfull_path);
    // Without a factory, only the owner's library could supply one. With caching off, or with no
    // owner, the file gets no module.
    if (!dispatcher.caching || !record.owner) return nullptr;

    // The library's start-up may move the record, or ask for this very file.
    char16_t const* const extension = dispatcher.extensions[position];
    record.owner->asLoadModule()->load();
    // A module made for this path during the load is used; a second one would stand for the same
    // file.
    if (Glm_file* module = ModuleOfFile(dispatcher, hfull_path)) return module;
    // Looked up by text, not by position. It is null if the load removed the extension or left it
    // without a factory.
    FileModuleFactory const factory = dispatcher.get_Constructor(extension);
    return factory ? factory(&dispatcher, hfull_path) : nullptr;
}

std::ptrdiff_t FirstRecordOf(Gdispatcher const& dispatcher, Glm_builtin const* owner) {
    auto const& records = dispatcher.extension_constructors;
    auto const record = std::find_if(records.begin(), records.end(),
                                     [owner](auto const* other) { return other->owner == owner; });
    return record == records.end() ? -1 : record - records.begin();
}

bool OwnsExtension(Gdispatcher const& dispatcher, Glm_builtin const* owner,
                   char16_t const* extension) {
    // Letter case counts here, so a record that differs only in case is not taken for the owner's.
    int const position = dispatcher.get_iExtension(extension, false);
    return position >= 0 && dispatcher.extension_constructors[position]->owner == owner;
}

/// The library's answer runs its code, which may add or remove records; so the owner's extensions
/// are taken first, and each is found again by its interned text.
void FillFactories(Gdispatcher& dispatcher, Glm_builtin const* owner) {
    std::vector<char16_t const*> owned;
    for (std::size_t i = 0; i < dispatcher.extension_constructors.size(); ++i) {
        if (dispatcher.extension_constructors[i]->owner == owner)
            owned.push_back(dispatcher.extensions[i]);
    }
    for (char16_t const* extension : owned) {
        if (!OwnsExtension(dispatcher, owner, extension)) continue;
        FileModuleFactory const factory = owner->lookupConstructor(extension);
        // Ownership is tested again because the lookup may have removed the record, and
        // `set_Constructor` would then insert a new one. Precedence 0 has no effect on a record
        // that exists.
        if (factory && OwnsExtension(dispatcher, owner, extension))
            dispatcher.set_Constructor(extension, 0, owner, factory);
    }
}

bool IsDispatcherLibrary(Glm_builtin const& library) {
    char16_t const* const path = library.get_hFullPath();
    // The name may stand anywhere in the path, folders included; a library without a path does not
    // match.
    return path && std::u16string_view(path).find(u"g_dispatcher") != std::u16string_view::npos;
}

}  // namespace

// For a known extension only the factory is replaced: the precedence and owner given first remain.
// The extension must be interned, since it is looked up by address.
void Gdispatcher::set_Constructor(char16_t const* extension, unsigned precedence,
                                  Glm_builtin const* owner, FileModuleFactory factory) {
    if (!extension) throw std::logic_error("A file extension must not be null.");
    int const position = get_iExtension(extension, false);
    if (position < 0) return InsertExtension(*this, extension, {precedence, owner, factory});

    extension_constructors[position]->factory = factory;
    // Private files that were passed over for want of a factory now resolve.
    if (factory) clear_Privates(true);
}

// Loading fills in factories, unloading clears them, and any other mode removes the owner's
// records altogether.
void Gdispatcher::iterate_Constructors(Glm_builtin const* owner, char mode) {
    if (mode == kConstructorsLoad) return FillFactories(*this, owner);
    if (mode == kConstructorsUnload) {
        for (ExtensionConstructor* record : extension_constructors) {
            // The record stays, so the extension is still known, and `CreateFileModule` can load
            // the library again when a file needs it.
            if (record->owner == owner) record->factory = nullptr;
        }
        return;
    }
    // Each removal tells the host, whose hooks may add or remove records; so the search starts
    // over, and no record is left to point at an owner that goes.
    for (std::ptrdiff_t at = FirstRecordOf(*this, owner); at >= 0; at = FirstRecordOf(*this, owner))
        EraseExtension(*this, at);
}

// Null both for an unknown extension and for one whose library has not supplied its factory.
FileModuleFactory Gdispatcher::get_Constructor(char16_t const* extension) const {
    int const position = get_iExtension(extension, false);
    return position < 0 ? nullptr : extension_constructors[position]->factory;
}

FileModuleFactory __qa_get_Constructor(Gdispatcher const* dispatcher, char16_t const* extension) {
    return dispatcher->get_Constructor(extension);
}

std::shared_ptr<std::vector<std::u16string> const> Gdispatcher::GetExtensionStrings() const {
    return extension_strings_view;
}

// Answers -1 when nothing matches. An exact match beats one that ignores case, and within each
// pass the last record wins. With ".abc" at 0 and ".ABC" at 2, ".abc" gives 0, while ".Abc" gives
// 2 if case is ignored and -1 if not.
int Gdispatcher::get_iExtension(char16_t const* extension, bool ignore_case) const {
    auto const last_where = [this](auto matches) {
        int position = CheckedSizeToInt(extension_constructors.size()) - 1;
        while (position >= 0 && !matches(extensions[position])) --position;
        return position;
    };
    // Compares addresses, not text, so callers must pass an interned extension.
    int const exact = last_where([&](char16_t const* known) { return known == extension; });
    // A null extension leaves here, before its text would be compared.
    if (exact >= 0 || !ignore_case || !extension) return exact;
    return last_where([&](char16_t const* known) { return EqualIgnoringCase(known, extension); });
}

Gfh_GANTRO_fn* Gdispatcher::create_fh_GANTRO_fn(char16_t const* full_path) {
    char16_t const* const hfull_path = unicode_names->insert(full_path);
    // The extension is interned on its own, because the exact search goes by address.
    int const position = get_iExtension(unicode_names->insert(get_extension(hfull_path)), true);
    if (position < 0) return nullptr;

    // A file that already has a module keeps it, and so its handle; a factory is used only for a
    // new path.
    Glm_file* module = ModuleOfFile(*this, hfull_path);
    if (!module) module = CreateFileModule(*this, hfull_path, position);
    return module ? module->get_FunctionHandle() : nullptr;
}

// A help file is a code file that lies in the toolbox folder of the builtin with its name.
bool Gdispatcher::is_help_file(Gfh_GANTRO_fn const& function) const {
    Glm_GANTRO_fn const& module = *function.get_LoadModule();
    if (module.get_FunctionType() != FunctionType_CodeFile) return false;
    char16_t const* const location = get_hbi(function.get_funcidx());
    // This too compares addresses, so both locations must come from the same interned strings.
    return location && location == get_htoolbox_location(module.get_hdir());
}

int Gdispatcher::qa_parse_gprobe_xml() {
    Glm_builtin const* const mock = LoadMockDispatcherModule(this);
    // The index does not advance after a removal, since the next record has moved into its place.
    for (std::size_t i = 0; i < extension_constructors.size();) {
        Glm_builtin const* const owner = extension_constructors[i]->owner;
        // Records without an owner stay, as do those of the mock module and of the dispatcher's
        // own libraries.
        if (!owner || owner == mock || IsDispatcherLibrary(*owner)) {
            ++i;
        } else {
            iterate_Constructors(owner, kConstructorsDelete);
        }
    }
    // The answer is the number of name records, not of extensions removed.
    return CheckedSizeToInt(funcidx_tuples.size());
}
