// Changes to a dispatcher's standing that last for one scope.
#pragma once

#include <boost/core/noncopyable.hpp>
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

/// Makes a dispatcher the current one.
class CurrentDispatcherScope : boost::noncopyable {
public:
    explicit CurrentDispatcherScope(Gdispatcher* dispatcher);
    ~CurrentDispatcherScope();

private:
    Gdispatcher* previous_;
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
