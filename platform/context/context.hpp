// Virtual-machine contexts. A process may have several; a thread has at most one active, and a
// context is active on one thread at a time. Services keep their state in its slots.
#pragma once

#include <cstddef>
#include <typeinfo>
#include <vector>

#include "platform/export.hpp"

namespace velmar::jvr {

/// A context destroys all its clients' records, newest first, before those of its services, so a
/// client may use every service while it goes. A record can be found until its deleter returns.
enum class Lifetime { Client, Service };

class BVG_EXPORT Context {
public:
    Context();
    /// Destroys the records with this context active.
    ~Context();
    Context(Context const&) = delete;
    Context& operator=(Context const&) = delete;

    void* find(std::size_t id) const { return id < records_.size() ? records_[id] : nullptr; }
    /// Takes `record`; when the slot is filled already, deletes it and answers the one in place.
    void* findOrInsert(std::size_t id, void* record, void (*deleter)(void*), Lifetime lifetime);

private:
    struct Owner {
        std::size_t id;
        void (*deleter)(void*);
        Lifetime lifetime;
    };
    std::vector<void*> records_;
    std::vector<Owner> owners_;
};

/// Makes a context (or none) the calling thread's active one for its lifetime.
class BVG_EXPORT ActiveContext {
public:
    explicit ActiveContext(Context* context);
    ~ActiveContext();
    ActiveContext(ActiveContext const&) = delete;
    ActiveContext& operator=(ActiveContext const&) = delete;

private:
    Context* previous_;
};

namespace detail {
// Read on every function call, hence reached without a call into this library.
BVG_EXPORT extern __thread Context* active_context __attribute__((tls_model("initial-exec")));
}  // namespace detail

namespace scope {
struct Gvm;
}

template <class Scope>
struct Detail;

/// The slots of the active context.
template <>
struct BVG_EXPORT Detail<scope::Gvm> {
    /// The slot of a record type; the same for every request of that type in the process.
    static std::size_t getNextID(std::type_info const& type);

    static bool isRequiredContextActive() { return detail::active_context != nullptr; }
    /// Null when the slot is empty or no context is active.
    static void* find(std::size_t id) {
        return isRequiredContextActive() ? detail::active_context->find(id) : nullptr;
    }
    /// Without an active context, deletes the record and raises std::logic_error.
    static void* findOrInsert(std::size_t id, void* record, void (*deleter)(void*),
                              Lifetime lifetime = Lifetime::Client);
};

/// Typed access to the active context's one `Record`.
template <class Record, Lifetime lifetime = Lifetime::Client>
class Slot {
    using Slots = Detail<scope::Gvm>;

public:
    static Record* find() { return static_cast<Record*>(Slots::find(id())); }

    /// Makes the record on first use. Raises std::logic_error without an active context.
    static Record& get() {
        Record* record = find();
        return record ? *record : create();
    }

private:
    static std::size_t id() {
        static std::size_t const slot = Slots::getNextID(typeid(Record));
        return slot;
    }

    [[gnu::noinline]] static Record& create() {
        auto const deleter = [](void* record) { delete static_cast<Record*>(record); };
        return *static_cast<Record*>(Slots::findOrInsert(id(), new Record(), deleter, lifetime));
    }
};

template <class Record>
using ServiceSlot = Slot<Record, Lifetime::Service>;

}  // namespace velmar::jvr
