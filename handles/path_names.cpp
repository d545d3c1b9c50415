#include "g_dispatcher2/path_names.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "platform/search_path/path_manager.hpp"

namespace Brennvik::Dispatcher {
namespace Utilities {
namespace {

constexpr char kPackageSentinel = '+';
constexpr char kClassSentinel = '@';

template <class Char>
using Name = std::optional<std::basic_string<Char>>;

/// Reads the folder names of a path from left to right.
template <class Char>
class PathComponentScanner {
public:
    using Text = std::basic_string_view<Char>;

    explicit PathComponentScanner(Text path) : rest_(path) { skip_separators(); }

    /// The dotted name of the run of `sentinel` folders that begins here, if one does.
    Name<Char> take_run(Char sentinel) {
        if (!rest_.starts_with(sentinel)) return std::nullopt;
        std::basic_string<Char> name(take().substr(1));
        while (rest_.starts_with(sentinel)) name.append(1, '.').append(take().substr(1));
        return name;
    }

    /// The same for the first such run.
    Name<Char> find_run(Char sentinel) {
        while (!rest_.empty() && !rest_.starts_with(sentinel)) take();
        return take_run(sentinel);
    }

private:
    Text take() {
        Text const component = rest_.substr(0, rest_.find('/'));
        rest_.remove_prefix(component.size());
        skip_separators();
        return component;
    }

    void skip_separators() {
        while (rest_.starts_with('/')) rest_.remove_prefix(1);
    }

    Text rest_;
};

template <class Char>
Name<Char> PackageName(std::basic_string_view<Char> path) {
    return PathComponentScanner<Char>(path).find_run(kPackageSentinel);
}

/// After a package, only the very next folder can begin a class.
template <class Char>
Name<Char> ClassName(std::basic_string_view<Char> path) {
    PathComponentScanner<Char> scanner(path);
    Name<Char> const package = scanner.find_run(kPackageSentinel);
    if (!package) return PathComponentScanner<Char>(path).find_run(kClassSentinel);

    Name<Char> const name = scanner.take_run(kClassSentinel);
    return name ? Name<Char>(*package + Char{'.'} + *name) : std::nullopt;
}

template <class Char>
Char* CopyIfItFits(Name<Char> const& name, Char* out, unsigned long capacity) {
    if (capacity > 0) out[0] = 0;
    if (!name || name->size() >= capacity) return nullptr;
    std::copy_n(name->c_str(), name->size() + 1, out);
    return out;
}

}  // namespace

char16_t const* FindSentinelDirectory(char16_t const* path, char16_t sentinel) {
    constexpr std::u16string_view separators = PathManagement::Constants::PathnameSeparatorStr;
    for (char16_t const* unit = path; *unit; ++unit) {
        if (*unit == sentinel && (unit == path || separators.find(unit[-1]) != separators.npos))
            return unit;
    }
    return nullptr;
}

bool PathNameContainsADirectoryWithSentinel(std::u16string const& path, char16_t sentinel) {
    return FindSentinelDirectory(path.c_str(), sentinel) != nullptr;
}

char* GetPackageNameFromPath(char const* path, char* out, unsigned long capacity) {
    return CopyIfItFits(PackageName<char>(path), out, capacity);
}

char* GetClassNameFromPath(char const* path, char* out, unsigned long capacity) {
    return CopyIfItFits(ClassName<char>(path), out, capacity);
}

char16_t* GetPackageNameFromPath(velmar::storage::vfs::AbsoluteIRI const& folder, char16_t* out,
                                 unsigned long capacity) {
    return CopyIfItFits(PackageName(folder.getPath()), out, capacity);
}

char16_t* GetClassNameFromPath(velmar::storage::vfs::AbsoluteIRI const& folder, char16_t* out,
                               unsigned long capacity) {
    return CopyIfItFits(ClassName(folder.getPath()), out, capacity);
}

}  // namespace Utilities

using namespace PathManagement;

PathEntryPtr GetPathEntryForFolder(Gdispatcher* dispatcher, char16_t const* folder,
                                   IPathEntryFactory* factory, bool create) {
    if (gdIsFilelessPath(folder)) return nullptr;

    PathPtr const path = dispatcher->GetCurrentPathManager().GetCurrentPath();
    AbsoluteIRI const location =
        current_working_folder::GetCurrentWorkingFolder().absolutize(folder);
    PathEntryPtr entry = path->FindEntry(location, FindEntryMode::AnySpelling);
    if (entry || !create) return entry;
    try {
        return factory->CreateEntry(location);
    } catch (velmar::storage::vfs::Exception const&) {
        return nullptr;
    }
}

PathEntryPtr GetPathEntryFromPath(Glm_GANTRO_fn const& module, IPath const& path) {
    auto const& folder = module.get_dirIRI();
    return folder ? path.GetEntry(*folder) : nullptr;
}

}  // namespace Brennvik::Dispatcher
