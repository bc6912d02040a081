#pragma once

#include <functional>
#include <string>

/*  Tells a test about every fsync and fdatasync of this program, with the
    path the descriptor stands for at that moment, before the sync runs. The
    calls are caught by defining them in the test program, which comes before
    the C library. Set and cleared on the test's thread.
*/
namespace testing_support
{
    class ScopedSyncObserver
    {
    public:
        explicit ScopedSyncObserver (std::function<void (const std::string& path)> observer);
        ~ScopedSyncObserver();
    };
}
