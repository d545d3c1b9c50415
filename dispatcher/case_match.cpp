// Whether a function matches a name in letter case too.
#include <array>
#include <string_view>

#include "dispatcher/names.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/arrays/classes.hpp"

namespace {

constexpr std::size_t kMethodPathCapacity = 4352;

bool FileMatchesExactly(Gfh_GANTRO_fn& file, int funcidx) {
    return file.get_funcidx() == funcidx && file.hasValidExtension();
}

/// A package function is as exact as the file behind it. Answers that file's handle if it is not.
[[gnu::noinline]] Gfh_GANTRO_fn* MatchPackageFunction(Gdispatcher& dispatcher,
                                                      Gfh_GANTRO_fn* candidate, int funcidx) {
    std::array<char16_t, kMethodPathCapacity> path;
    gxGetMethodFullPath(candidate->getGxMethod(), path.data(), path.size());
    Gfh_GANTRO_fn* const file = dispatcher.create_fh_GANTRO_fn(path.data());
    if (!file) return candidate;

    int const file_funcidx = IndexOf(dispatcher, WithoutPackage(dispatcher.get_hfuncname(funcidx)));
    return FileMatchesExactly(*file, file_funcidx) ? candidate : file;
}

}  // namespace

Gfh_GANTRO_fn* Gdispatcher::GetBestCaseMatch(Gfh_GANTRO_fn* candidate, int funcidx) {
    Glm_GANTRO_fn const& module = *candidate->get_LoadModule();
    if (module.is_file()) return FileMatchesExactly(*candidate, funcidx) ? candidate : nullptr;
    if (module.get_FunctionType() == FunctionType_Redirect && candidate->isPackageFunction()) {
        return MatchPackageFunction(*this, candidate, funcidx);
    }
    return candidate;
}
