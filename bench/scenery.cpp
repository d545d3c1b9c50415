#include "bench/scenery.hpp"

#include <stdexcept>
#include <vector>

#include "tests/costs/idle_library.hpp"

namespace bench {
namespace {

constexpr std::size_t kNameLength = 12;

std::string folder_name(int folder) { return "folder" + std::to_string(folder); }

std::string relative_file(int number) {
    return folder_name(number / kFilesPerFolder) + "/" + name_of(number) + ".g";
}

struct CodeTree : test::TempFolder {
    CodeTree() {
        for (int number = 0; number < kFiles; ++number) {
            write(relative_file(number), "plus(1, 2)");
        }
    }
};

CodeTree const& code_tree() {
    static CodeTree const tree;
    return tree;
}

}  // namespace

void require(bool holds, char const* claim) {
    if (!holds) throw std::logic_error(std::string("It does not hold that ") + claim + ".");
}

std::string name_of(int number) {
    std::string const digits = std::to_string(number);
    return "f" + std::string(kNameLength - 1 - digits.size(), '0') + digits;
}

void intern_names(test::World& world, int count) {
    auto const& records = world.dispatcher().funcidx_tuples;
    auto const before = std::ssize(records);
    for (int number = 0; number < count; ++number) world.index(name_of(number));
    require(std::ssize(records) == before + count, "every name is new");
}

void add_idle_builtins(test::World& world, int count) {
    std::vector<std::string> names;
    for (int number = 0; number < count; ++number) names.push_back(name_of(number));
    test::add_idle_library(world, names);
}

void put_code_folders_on_path(test::World& world, int first, int folders) {
    std::string path;
    for (int folder = first; folder < first + folders; ++folder) {
        path += (folder == first ? "" : ":") + code_tree().path(folder_name(folder));
    }
    world.set_path(path);
    require(std::ssize(world.dispatcher().GetCurrentPath()->GetEntries()) == folders,
            "every folder is on the path");
}

std::string code_file_of(int number) { return code_tree().path(relative_file(number)); }

}  // namespace bench
