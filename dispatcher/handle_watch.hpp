// Knowing, after a call into the host, whether a handle or module held across it has gone.
//
// A hook may add and remove modules and handles, its own among them. Code that holds handles or
// modules across a hook keeps a watch for as long as it holds them. The destructors of the
// library's handle and module bases tell every watch on their thread before the object is torn
// down, and each watch keeps what it holds: it forgets the object if it holds it, and ignores it
// otherwise. So an object that the step never held disturbs nothing, and a newcomer that takes a
// freed object's address is never taken for what was there.
#pragma once

#include <boost/core/noncopyable.hpp>
#include <concepts>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/export.hpp"

class Gfh_GANTRO_fn;
class Glm_GANTRO_fn;

/// How often work that holds handles starts again because a hook deleted one of them, before it
/// answers from what still lives. Only a host that deletes a held handle on every call reaches it.
constexpr unsigned kMaxRestartsAfterLoss = 16;

/// The two kinds of object that the watches hear of, by the address of their base.
template <class T>
concept gdWatchable = std::same_as<std::remove_const_t<T>, Gfh_GANTRO_fn> ||
    std::same_as<std::remove_const_t<T>, Glm_GANTRO_fn>;

/// One watch in its thread's chain. Watches nest as the scopes that hold them. Exported for the
/// tests that build the collections from their sources.
class BVG_EXPORT HeldWatch : boost::noncopyable {
public:
    /// Each handle's and each module's destructor calls this first, on its dispatcher's thread.
    static void Destroying(Gfh_GANTRO_fn const* function) noexcept { Tell(function); }
    static void Destroying(Glm_GANTRO_fn const* module) noexcept { Tell(module); }

protected:
    HeldWatch() noexcept : outer_(innermost_) { innermost_ = this; }
    ~HeldWatch() { innermost_ = outer_; }

    /// Hears that `object` is going. It must not read the object, nor throw.
    virtual void Losing(void const* object) noexcept = 0;

private:
    static void Tell(void const* object) noexcept;

    static __thread HeldWatch* innermost_ __attribute__((tls_model("initial-exec")));

    HeldWatch* outer_;
};

/// Follows one handle or module.
class LifeWatch final : public HeldWatch {
public:
    explicit LifeWatch(Gfh_GANTRO_fn const* function) noexcept : object_(function) {}
    explicit LifeWatch(Glm_GANTRO_fn const* module) noexcept : object_(module) {}

    bool lost() const noexcept { return lost_; }

private:
    void Losing(void const* object) noexcept override { lost_ |= object == object_; }

    void const* object_;
    bool lost_ = false;
};

/// Follows the caller of a lookup, and the one handle that the lookup holds across a hook, for
/// fewer instructions than a `PointersWatch`, since every lookup makes one. Each is null once its
/// object went. Lookups nest as the hooks that make them, in a chain of their own.
class LookupWatch : boost::noncopyable {
public:
    explicit LookupWatch(Gfh_GANTRO_fn* followed) noexcept : caller(followed), outer_(innermost_) {
        innermost_ = this;
    }
    ~LookupWatch() { innermost_ = outer_; }

    Gfh_GANTRO_fn* caller;
    Gfh_GANTRO_fn* held = nullptr;

private:
    friend class HeldWatch;

    // Made by every lookup, hence reached without a call.
    static __thread LookupWatch* innermost_ __attribute__((tls_model("initial-exec")));

    LookupWatch* outer_;
};

/// Sets the held pointer to null when its object goes, and answers whether it did. What goes is
/// never null.
template <gdWatchable T>
bool gdForgetIfGone(T*& held, void const* gone) noexcept {
    if (static_cast<void const*>(held) != gone) return false;
    held = nullptr;
    return true;
}

/// Sets each of a step's own pointers to null when its object goes; `lost` tells whether any did.
template <gdWatchable... T>
class PointersWatch final : public HeldWatch {
public:
    explicit PointersWatch(T*&... held) noexcept : held_(held...) {}

    bool lost() const noexcept { return lost_; }

private:
    void Losing(void const* object) noexcept override {
        std::apply([&](auto&... held) { ((lost_ |= gdForgetIfGone(held, object)), ...); }, held_);
    }

    std::tuple<T*&...> held_;
    bool lost_ = false;
};

/// Hands each object that goes to `forget`, which says whether the step held it. Made with a
/// lambda that forgets the step's own pointers; `lost` tells whether any of them went.
template <class Forget>
class WatchOver final : public HeldWatch {
public:
    explicit WatchOver(Forget forget) noexcept : forget_(std::move(forget)) {}

    bool lost() const noexcept { return lost_; }

private:
    void Losing(void const* object) noexcept override { lost_ |= forget_(object); }

    Forget forget_;
    bool lost_ = false;
};

/// Sets to null each entry of a list of copies of handles or modules whose object goes while the
/// watch stands.
template <class List>
class ListWatch final : public HeldWatch {
public:
    explicit ListWatch(List& list) noexcept : list_(list) {}

    bool lost() const noexcept { return lost_; }

private:
    void Losing(void const* object) noexcept override {
        for (auto*& entry : list_) lost_ |= gdForgetIfGone(entry, object);
    }

    List& list_;
    bool lost_ = false;
};
