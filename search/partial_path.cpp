#include "search/partial_path.hpp"

#include <algorithm>
#include <array>

#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/path_names.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

namespace i18n = tq::i18n;
namespace pathname = tq::filesystem::detail;

namespace {

constexpr std::size_t kMaxPlainNameLength = 255;
constexpr std::size_t kMaxLastComponentLength = 256;
constexpr std::size_t kClassNameCapacity = 257;
/// A shorter folder text is the root or ".", and names no folder.
constexpr std::size_t kMinNamedFolderLength = 2;

/// Empty when the extension leaves nothing of the part of the component that counts.
std::u16string StemOf(std::u16string_view last_component, char16_t const* extension) {
    std::u16string_view stem = last_component.substr(0, kMaxLastComponentLength);
    if (extension) stem.remove_suffix(std::min(stem.size(), std::u16string_view(extension).size()));
    return std::u16string(stem);
}

/// A text that does not fit leaves the buffer as it is.
void CopyFolderText(std::u16string const& text, char16_t* buffer) {
    if (text.size() < kFolderTextCapacity) std::copy_n(text.c_str(), text.size() + 1, buffer);
}

bool IsConstructor(Gdispatcher const& dispatcher, int funcidx, char const* class_name,
                   int typeidx) {
    char const* const function_name = dispatcher.get_hfuncname(funcidx);
    if (!dispatcher.case_sensitive_class_names) {
        return EqualIgnoringCase(i18n::utf8_to_ustring(class_name),
                                 i18n::utf8_to_ustring(function_name));
    }
    // An unknown class shares index 0 with every name that is no class.
    if (typeidx == 0) return class_name == function_name;
    return typeidx == dispatcher.object_system->GetTypeIndex(function_name);
}

/// `folder_part` with the last name of its beginning `folder` spelled as a class folder. When that
/// name is a known dotted class, each of its parts becomes one, and `typeidx` is that class.
std::u16string AsClassFolder(Gdispatcher const& dispatcher, std::u16string_view folder_part,
                             std::u16string const& folder, int& typeidx) {
    std::u16string const last =
        pathname::extract_filename(pathname::make_native_form(folder, true));
    std::size_t const start = folder.size() - last.size();

    std::size_t dotted_end = start;
    if (last.find(u'.') != std::u16string::npos) {
        std::string const class_name = i18n::ustring_to_utf8(last);
        if (gxFindClass(class_name.c_str())) {
            dotted_end += last.size() - 1;
            typeidx = dispatcher.object_system->FindClassIndex(dispatcher.intern_name(class_name));
        }
    }

    std::u16string text = std::u16string(folder_part.substr(0, start)) + u'@';
    for (std::size_t at = start; at < folder_part.size(); ++at) {
        bool const splits = at < dotted_end && folder_part[at] == u'.';
        text += splits ? u"/@" : folder_part.substr(at, 1);
    }
    return text;
}

}  // namespace

std::string gdClassNameOfFolder(std::u16string_view folder) {
    std::array<char, kClassNameCapacity> name;
    Brennvik::Dispatcher::Utilities::GetClassNameFromPath(i18n::ustring_to_utf8(folder).c_str(),
                                                          name.data(), name.size());
    return name.data();
}

char16_t const* gdGetPathnameAspects(Gdispatcher* dispatcher, char16_t const* name, int& funcidx,
                                     int& typeidx, bool& is_public, bool& is_constructor,
                                     bool& is_first, bool& is_private, char16_t* folder,
                                     char16_t* class_folder, bool resolve) {
    funcidx = typeidx = 0;
    is_public = is_constructor = is_first = is_private = false;
    if (folder) *folder = *class_folder = u'\0';
    if (!name || !*name) return nullptr;

    char16_t const* extension = nullptr;
    char16_t const* separator = nullptr;
    if (!dispatcher->is_PartialPath(name, &extension, &separator)) {
        if (std::u16string_view(name).size() <= kMaxPlainNameLength) {
            funcidx = dispatcher->get_sfuncname_to_funcidx(name);
        }
        return nullptr;
    }

    std::u16string const stem = StemOf(separator ? separator + 1 : name, extension);
    if (stem.empty()) return nullptr;
    funcidx = dispatcher->set_sfuncname_to_funcidx(stem.c_str());
    if (!separator) return extension;

    std::u16string folders(name, separator + 1);
    if (folder) {
        folders = gdNormalizedPathname(folders, kFolderTextCapacity, resolve);
        CopyFolderText(folders, folder);
    }
    folders.pop_back();
    if (folders.size() < kMinNamedFolderLength) return extension;

    is_private = gdIsPrivateFolderPath(folders);
    if (std::string const spelled = gdClassNameOfFolder(folders); !spelled.empty()) {
        char const* const class_name = dispatcher->intern_name(spelled);
        typeidx = dispatcher->object_system->FindClassIndex(class_name);
        is_constructor = IsConstructor(*dispatcher, funcidx, class_name, typeidx);
    }
    if (class_folder && typeidx == 0) {
        if (is_private) {
            folders = pathname::extract_parent_path(pathname::make_native_form(folders, true));
        }
        CopyFolderText(AsClassFolder(*dispatcher, folder, folders, typeidx), class_folder);
    }
    return extension;
}
