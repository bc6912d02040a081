/*
 * Defines fsync and fdatasync in the test program, so the program's calls reach these first. Each
 * one looks up the C library's function once with dlsym(RTLD_NEXT), reports the descriptor's path
 * to the current observer and then runs the real sync. ScopedSyncObserver sets and clears the
 * single observer under the same mutex that tell takes.
 */
#include "DiskSyncRecorder.h"

#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace
{
    std::mutex observerLock;
    std::function<void (const std::string&)> observer;

    // The path comes from the descriptor's /proc/self/fd link, or is empty when the link can't be
    // read.
    void tell (int fd)
    {
        const std::lock_guard<std::mutex> hold (observerLock);
        if (observer == nullptr)
            return;
        char path[4096] {};
        const auto link = "/proc/self/fd/" + std::to_string (fd);
        const auto length = ::readlink (link.c_str(), path, sizeof (path) - 1);
        observer (length > 0 ? std::string (path, (size_t) length) : std::string());
    }

    template <typename Function>
    Function next (const char* name)
    {
        return reinterpret_cast<Function> (::dlsym (RTLD_NEXT, name));
    }
}

namespace testing_support
{
    ScopedSyncObserver::ScopedSyncObserver (std::function<void (const std::string&)> o)
    {
        const std::lock_guard<std::mutex> hold (observerLock);
        observer = std::move (o);
    }

    ScopedSyncObserver::~ScopedSyncObserver()
    {
        const std::lock_guard<std::mutex> hold (observerLock);
        observer = nullptr;
    }
}

extern "C" int fsync (int fd)
{
    static const auto real = next<int (*) (int)> ("fsync");
    tell (fd);
    return real (fd);
}

extern "C" int fdatasync (int fd)
{
    static const auto real = next<int (*) (int)> ("fdatasync");
    tell (fd);
    return real (fd);
}
