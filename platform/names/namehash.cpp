#include "platform/names/namehash.hpp"

#include <boost/container_hash/hash.hpp>
#include <memory_resource>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unordered_set>

struct _namehash_context::Table {
    std::pmr::monotonic_buffer_resource texts;
    std::pmr::unsynchronized_pool_resource nodes;  // close together, a probe misses the cache less
    std::pmr::unordered_set<std::string_view> names{&nodes};  // views into `texts`
};

_namehash_context::_namehash_context() : table(std::make_unique<Table>()) {}

_namehash_context::~_namehash_context() = default;

void kt_initialize_namehash(_namehash_context* context, std::size_t slots) {
    context->table->names.reserve(slots);
}

void kt_clear_namehash(_namehash_context* context) {
    context->table->names.clear();
    context->table->texts.release();
}

char const* kt_namehash_add(_namehash_context* context, std::string_view name) {
    auto& table = *context->table;
    name = name.substr(0, name.find('\0'));
    if (auto const known = table.names.find(name); known != table.names.end()) return known->data();

    auto* const text = static_cast<char*>(table.texts.allocate(name.size() + 1, alignof(char)));
    text[name.copy(text, name.size())] = '\0';
    table.names.emplace(text, name.size());
    return text;
}

std::size_t kt_hash_stringi(std::string_view name) {
    std::size_t hash = 0;
    for (std::size_t read = 0; read < name.size();) {
        UChar32 character;
        U8_NEXT_OR_FFFD(name, read, name.size(), character);
        boost::hash_combine(hash, u_tolower(character));
    }
    return hash;
}
