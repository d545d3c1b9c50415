#pragma once

namespace host {

/// One level of calls or of arguments within arguments on the calling thread. Past the limit it
/// raises, long before the thread's stack would overflow.
class NestingLevel {
public:
    static constexpr int kLimit = 500;

    NestingLevel();
    ~NestingLevel();
    NestingLevel(NestingLevel const&) = delete;
    NestingLevel& operator=(NestingLevel const&) = delete;
};

}  // namespace host
