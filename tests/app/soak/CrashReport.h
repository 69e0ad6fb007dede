// What the soak says when the program crashes or hangs: the action under way
// and the seed that replays the session, written from a signal handler or a
// sanitizer's death callback, and a watch that aborts when nothing moves.
#pragma once

#include <atomic>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_SANITIZED 1
#endif
#endif
#ifndef SOAK_SANITIZED
#define SOAK_SANITIZED 0
#endif

namespace soak {

// What is being done, written with any crash report.
extern char CrashNote[1024];
// Counts up while the session moves on.
extern std::atomic<long> Progress;

// Writes CrashNote when the process dies of a fatal signal or a sanitizer report.
void InstallCrashNote();

// Aborts, naming the action, when nothing has moved for a long time.
class HangWatch {
public:
    HangWatch();
    ~HangWatch();

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace soak
