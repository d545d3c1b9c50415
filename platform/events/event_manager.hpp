// Typed events. A manager and its subscriptions are used on their context's thread.
#pragma once

#include <boost/shared_ptr.hpp>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>

#include "platform/export.hpp"

namespace velmar::msg_svc::eventmgr {

class BVG_EXPORT BaseEvent {
public:
    virtual ~BaseEvent() = default;
    virtual std::string_view kind() const = 0;
    virtual std::unique_ptr<BaseEvent> clone() const = 0;
    bool isKindOf(std::string_view kind_name) const { return kind() == kind_name; }
};

/// The base of the copyable event class `Derived`.
template <class Derived>
class Event : public BaseEvent {
public:
    static std::string_view kind_name() { return typeid(Derived).name(); }
    std::string_view kind() const override { return kind_name(); }
    std::unique_ptr<BaseEvent> clone() const override {
        return std::make_unique<Derived>(static_cast<Derived const&>(*this));
    }
};

/// One subscription, which ends when this goes. It may outlive its manager.
class BVG_EXPORT ScopedConnection {
public:
    struct Subscription;

    ScopedConnection();
    explicit ScopedConnection(std::unique_ptr<Subscription> subscription);
    ScopedConnection(ScopedConnection&&) noexcept;
    ScopedConnection& operator=(ScopedConnection&&) noexcept;
    ~ScopedConnection();

    void disconnect();

private:
    std::unique_ptr<Subscription> subscription_;
};

enum class DeliveryMode {
    Immediate = 0,  ///< now, to this manager's subscribers
    Broadcast = 1,  ///< at the next flush, to the subscribers of every manager of the context
};

class BVG_EXPORT EventMgr {
public:
    using Handler = std::function<void(BaseEvent const&)>;

    virtual ~EventMgr() = default;

    /// Handlers run in the order of subscription. What one throws goes to
    /// processExceptionFromEventHandler and never reaches the publisher.
    template <class EventType>
    [[nodiscard]] ScopedConnection subscribe(std::function<void(EventType const&)> handler) {
        return connect(EventType::kind_name(), [handler = std::move(handler)](auto const& event) {
            if (!event.isKindOf(EventType::kind_name())) throw std::bad_cast();
            handler(static_cast<EventType const&>(event));
        });
    }

    virtual void notify(BaseEvent const& event, DeliveryMode mode = DeliveryMode::Immediate) = 0;
    virtual void flush() = 0;

    /// Hands the error to the exception handler; without one it is issued as a warning.
    virtual void processExceptionFromEventHandler(std::exception_ptr error) = 0;
    virtual void setExceptionHandler(std::function<void(std::exception_ptr)> handler) = 0;

private:
    virtual ScopedConnection connect(std::string_view kind, Handler handler) = 0;
};

}  // namespace velmar::msg_svc::eventmgr

namespace gnutil::eventmgr {

/// A new manager, which belongs to the active context if there is one.
BVG_EXPORT boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> createLocalEventMgr();

}  // namespace gnutil::eventmgr
