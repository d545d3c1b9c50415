#include <atomic>

#include "g_dispatcher2/Gdispatcher.hpp"

namespace Brennvik::Dispatcher {
namespace {

std::atomic<bool> path_disabled{false};

}  // namespace

void DisableGantropath() { path_disabled = true; }

bool IsGantropathDisabled() { return path_disabled; }

}  // namespace Brennvik::Dispatcher
