// Changes to a dispatcher's standing that last for one scope.
#pragma once

#include <boost/core/noncopyable.hpp>
#include <boost/intrusive/list_hook.hpp>
#include <utility>

#include "g_dispatcher2/Gdispatcher.hpp"

/// Raises a flag, and gives it back the value that it had before when the scope ends.
class RaisedFlag : boost::noncopyable {
public:
    explicit RaisedFlag(bool& flag) noexcept : flag_(flag), previous_(std::exchange(flag, true)) {}
    ~RaisedFlag() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

/// Makes a dispatcher the current one, and the one that was current before when the scope ends.
/// A dispatcher that goes meanwhile is forgotten by every scope, on every thread: if the one to
/// make current again went, the scope leaves what the host made current since, and makes none
/// current where its own dispatcher still is.
class CurrentDispatcherScope : boost::noncopyable, public boost::intrusive::list_base_hook<> {
public:
    explicit CurrentDispatcherScope(Gdispatcher* dispatcher);
    ~CurrentDispatcherScope();

private:
    friend void LeaveEveryContext(Gdispatcher const& dispatcher);

    Gdispatcher* made_;  ///< current by this scope; null once it went
    Gdispatcher* previous_;
    bool previous_went_ = false;
};

/// Turns caching off, for a search that must leave no trace and load no library.
class CachingOffScope : boost::noncopyable {
public:
    explicit CachingOffScope(Gdispatcher& dispatcher)
        : dispatcher_(dispatcher), previous_(std::exchange(dispatcher.caching, false)) {}
    ~CachingOffScope() { dispatcher_.caching = previous_; }

private:
    Gdispatcher& dispatcher_;
    bool previous_;
};
