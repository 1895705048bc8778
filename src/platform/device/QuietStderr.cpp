/*
 * Points file descriptor 2 at /dev/null for the object's lifetime and restores it from the
 * duplicate in saved_. If opening or duplicating fails, saved_ stays -1 and the destructor does
 * nothing.
 */
#include "platform/device/QuietStderr.h"

#include <cstdio>

#if defined(__unix__) && !defined(__EMSCRIPTEN__) && !defined(__ANDROID__)
#include <fcntl.h>
#include <unistd.h>
#define VELKODA_QUIET_STDERR 1
#endif

namespace velkoda::gfx {

QuietStderr::QuietStderr() {
#ifdef VELKODA_QUIET_STDERR
    std::fflush(stderr);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) dup2(null, STDERR_FILENO);
    close(null);
#endif
}

QuietStderr::~QuietStderr() {
#ifdef VELKODA_QUIET_STDERR
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
#endif
}

} // namespace velkoda::gfx
