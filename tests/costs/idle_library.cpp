#include "tests/costs/idle_library.hpp"

void test::add_idle_library(World& world, std::vector<std::string> const& names) {
    std::string manifest = R"({
        "bvbuiltin_path": "bin/tarvix64/builtins/idle.so",
        "bvbuiltin_module": "idle", "bvbuiltin_component": "tests", "bvbuiltin_regxml": "idle",
        "bvbuiltins": {"call_rc_file": "", "extensions": [], "cls_reg": [], "pkg_reg": [],
                       "fcn_reg": [)";
    for (std::string const& name : names) {
        if (&name != &names.front()) manifest += ",\n";
        manifest += R"({"fcnname": ")" + name + R"(", "toolbox_location": "lang", )";
        manifest += R"("dominant_types": [{"guid": ")" + name + R"(", "isb2pkgfcn": false}]})";
    }
    world.add_bundle("idle", IDLE_BUNDLE, manifest + "]}}");
}
