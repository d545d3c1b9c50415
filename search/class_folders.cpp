#include "search/class_folders.hpp"

#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/arrays/classes.hpp"
#include "search/folder_search.hpp"
#include "search/partial_path.hpp"

using Brennvik::PathManagement::PathEntryPtr;

ClassMemberName gdAnalyseClassMemberName(Gdispatcher& dispatcher, char16_t const* text) {
    ClassMemberName name;
    bool is_public, is_constructor, is_first, is_private;
    name.extension =
        gdGetPathnameAspects(&dispatcher, text, name.funcidx, name.typeidx, is_public,
                             is_constructor, is_first, is_private, nullptr, nullptr, true);
    return name;
}

Gprotected_gxArray gdCreateObjectOfClass(Gdispatcher const& dispatcher, int typeidx) {
    if (typeidx == 0) return nullptr;
    char const* class_name = dispatcher.object_system->GetClassName(typeidx);
    return Gprotected_gxArray(gxFindClass(class_name) ? gxCreateClassArray(class_name) : nullptr);
}

PathEntryPtr gdFindPackageOfHandleClass(Gdispatcher const& dispatcher, int typeidx,
                                        gxArray_tag const* object) {
    if (!object || std::string_view(gxGetSubclass(object)) != "handle") return nullptr;
    std::string_view const class_name = dispatcher.object_system->GetClassName(typeidx);
    std::size_t const dot = class_name.find('.');
    if (dot == class_name.npos) return nullptr;

    auto const path = dispatcher.GetCurrentPath();
    auto const packages = path->FindByName(kPlainFolders, gdUtf8ToUtf16(class_name.substr(0, dot)));
    return packages.empty() ? nullptr : path->GetEntryOfFoundItem(packages.front());
}
