// Discovery of the builtin libraries.
#pragma once

class Gdispatcher;
class Glm_builtin;

/// Makes a module for each bundle of the platform folder's "builtins", except those of the
/// null-terminated exclusion list, which may be null.
void ReadBuiltinRegistries(Gdispatcher& dispatcher, char16_t const* platform_folder,
                           char16_t const* const* excluded_bundles);

/// For tests: makes a module for the mock bundle below the process's current folder, or null.
Glm_builtin* LoadMockDispatcherModule(Gdispatcher* dispatcher);
