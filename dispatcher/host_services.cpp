// The services of the active context, as a dispatcher's users reach them.
#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/components/search_space.hpp"
#include "platform/search_path/path_manager.hpp"
#include "platform/storage/working_folder.hpp"
#include "search/Gpathctx.hpp"

// The answer depends on this dispatcher's own path context, whereas the getters below ask for what
// is current and use no state of the dispatcher.
char const* Gdispatcher::get_pathname() const { return PathContextOf(*this).name(); }

Brennvik::current_working_folder::ICurrentWorkingFolder& Gdispatcher::GetCurrentWorkingFolder()
    const {
    return Brennvik::current_working_folder::GetCurrentWorkingFolder();
}

Brennvik::PathManagement::IMainSearchPathManager& Gdispatcher::GetMainSearchPathManager() const {
    // Asked afresh at each call and not kept here, so a caller that holds on to the reference will
    // not notice a change of the current manager.
    return Brennvik::PathManagement::GetCurrentMainSearchPathManager();
}

Brennvik::PathManagement::IMainSearchPathManager& Gdispatcher::GetCurrentPathManager() const {
    // Forwards, so that both names lead to the same manager.
    return GetMainSearchPathManager();
}

std::shared_ptr<Gdispatcher::IPath const> Gdispatcher::GetCurrentPath() const {
    // The shared pointer keeps this path alive for as long as the caller holds it.
    return GetCurrentPathManager().GetCurrentPath();
}

Brennvik::searchspace::ISearchSpace const& Gdispatcher::GetCurrentSearchSpace() const {
    return Brennvik::searchspace::GetCurrentSearchSpace();
}

Brennvik::searchspace::ISearchSpaceController& Gdispatcher::GetCurrentSearchSpaceController()
    const {
    return Brennvik::searchspace::GetCurrentSearchSpaceController();
}
