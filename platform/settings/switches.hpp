// Settings of the whole process. Any thread may read or write them.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.hpp"

/// The install root, with symbolic links resolved. Until it is set: the folder above "bin/tarvix64"
/// when the running program lies there, else the program's own folder.
BVG_EXPORT std::string qkGantroRoot();
BVG_EXPORT void qkSetInstallRoot(std::string_view folder);

/// "UTF-8".
BVG_EXPORT std::string const& qkGetDefaultCharacterSet();

/// Thread-pool mode; off at the start.
BVG_EXPORT bool qkIsTasksMode();
BVG_EXPORT void qkSetTasksMode(bool on);

BVG_EXPORT bool qkIsStandaloneMode();
BVG_EXPORT void qkSetStandaloneMode(bool on);

/// Named switches; all are off at the start.
BVG_EXPORT int qkIsFeatureEnabled(std::string_view name);
BVG_EXPORT void qkSetFeature(std::string_view name, bool on);

/// "toolbox/local/toolbox_cache.json" under the install root. With `must_exist`, the empty text
/// when there is no such file.
BVG_EXPORT std::u16string qkGetToolboxCacheFile(bool must_exist);
