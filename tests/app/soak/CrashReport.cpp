/*
 * Leaves a last line about the current action when the process crashes, and aborts it when it
 * stalls. The session keeps CrashNote and Progress up to date; the signal handler, the sanitizer
 * callback and the watching thread only read them.
 */
#include "CrashReport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if SOAK_SANITIZED && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define SOAK_DEATH_CALLBACK 1
#endif

namespace soak {

char CrashNote[1024] = "soak: not started\n";
std::atomic<long> Progress{0};

namespace {

void WriteNote()
{
    // write may be called in a signal handler, unlike stdio; 2 is standard error.
    const ssize_t ignored = write(2, CrashNote, std::strlen(CrashNote));
    (void)ignored;
}

#ifndef SOAK_DEATH_CALLBACK
void OnFatalSignal(int sig)
{
    WriteNote();
    // Restoring the default action first lets the raised signal end the process with its own
    // status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}
#endif

}  // namespace

void InstallCrashNote()
{
#ifdef SOAK_DEATH_CALLBACK
    __sanitizer_set_death_callback(WriteNote);
#else
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL})
        std::signal(sig, OnFatalSignal);
#ifdef SIGBUS  // not on Windows
    std::signal(SIGBUS, OnFatalSignal);
#endif
#endif
}

HangWatch::HangWatch()
    : thread_([this] {
          long last = -1;
          int still = 0;
          while (!done_) {
              std::this_thread::sleep_for(std::chrono::milliseconds(200));
              const long now = Progress.load();
              still = now == last ? still + 1 : 0;
              last = now;
              // Five looks a second for 120 s: the 601st unchanged look aborts.
              if (still > 5 * 120) {
                  const char text[] = "soak: no progress for 120 s, the program hangs\n";
                  const ssize_t ignored = write(2, text, sizeof text - 1);
                  (void)ignored;
                  WriteNote();
                  std::abort();
              }
          }
      })
{
}

HangWatch::~HangWatch()
{
    done_ = true;
    thread_.join();
}

}  // namespace soak
