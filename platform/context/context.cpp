#include "platform/context/context.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/immortal_internal.hpp"

namespace velmar::jvr {
namespace {

using OwnedRecord = std::unique_ptr<void, void (*)(void*)>;

/// A type is known by its name, since each library may have a `type_info` of its own for it. The
/// address tells apart the types of unnamed namespaces, whose names may be equal.
using TypeKey = std::pair<std::string, std::type_info const*>;

TypeKey key_of(std::type_info const& type) {
    std::string const name = type.name();
    bool const is_local = name.find("_GLOBAL__N") != std::string::npos;
    return {name, is_local ? &type : nullptr};
}

struct SlotIds {
    std::mutex mutex;
    std::map<TypeKey, std::size_t> by_type;
};

}  // namespace

__thread Context* detail::active_context __attribute__((tls_model("initial-exec"))) = nullptr;

Context::Context() = default;

Context::~Context() {
    Context* const previous = std::exchange(detail::active_context, this);
    // A deleter may fill other slots, so the next to go is chosen anew each time.
    while (!owners_.empty()) {
        auto next = std::find_if(owners_.rbegin(), owners_.rend(), [](Owner const& owner) {
            return owner.lifetime == Lifetime::Client;
        });
        if (next == owners_.rend()) next = owners_.rbegin();
        Owner const owner = *next;
        owners_.erase(std::prev(next.base()));
        owner.deleter(records_[owner.id]);
        records_[owner.id] = nullptr;
    }
    detail::active_context = previous == this ? nullptr : previous;
}

void* Context::findOrInsert(std::size_t id, void* record, void (*deleter)(void*),
                            Lifetime lifetime) {
    OwnedRecord owned(record, deleter);
    if (void* const in_place = find(id)) return in_place;
    if (id >= records_.size()) records_.resize(id + 1);
    owners_.push_back({id, deleter, lifetime});
    return records_[id] = owned.release();
}

ActiveContext::ActiveContext(Context* context)
    : previous_(std::exchange(detail::active_context, context)) {}

ActiveContext::~ActiveContext() { detail::active_context = previous_; }

std::size_t Detail<scope::Gvm>::getNextID(std::type_info const& type) {
    auto& ids = immortal<SlotIds>();
    std::scoped_lock const lock(ids.mutex);
    return ids.by_type.try_emplace(key_of(type), ids.by_type.size()).first->second;
}

void* Detail<scope::Gvm>::findOrInsert(std::size_t id, void* record, void (*deleter)(void*),
                                       Lifetime lifetime) {
    if (!isRequiredContextActive()) {
        deleter(record);
        throw std::logic_error("No virtual-machine context is active on this thread");
    }
    return detail::active_context->findOrInsert(id, record, deleter, lifetime);
}

}  // namespace velmar::jvr
