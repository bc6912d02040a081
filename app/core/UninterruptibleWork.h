#pragma once

#include <atomic>

/*  Marks work that must not be cut off by a quit request: a save or an import
    writing files behind its progress window. A quit asked for meanwhile waits
    until no such work runs. The scope object lives on the thread that started
    the work (usually the message thread); isRunning() is for any thread.
*/
class ScopedUninterruptibleWork final
{
public:
    ScopedUninterruptibleWork()    { count().fetch_add (1); }
    ~ScopedUninterruptibleWork()   { count().fetch_sub (1); }

    static bool isRunning()        { return count().load() > 0; }

private:
    static std::atomic<int>& count()
    {
        static std::atomic<int> running { 0 };
        return running;
    }

    ScopedUninterruptibleWork (const ScopedUninterruptibleWork&) = delete;
    ScopedUninterruptibleWork& operator= (const ScopedUninterruptibleWork&) = delete;
};
