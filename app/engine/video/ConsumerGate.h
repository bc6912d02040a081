#pragma once

#include <atomic>
#include <thread>

/*  Tells a closing player when the consumers of its queues (the view's render
    thread, the thread pulling sound) are out of their calls, without a lock.
    A consumer passes the gate and never waits: when the gate is shut it turns
    back at once. The closer shuts it, then waits for the consumers inside,
    who never wait for anything themselves, so that wait is short.
    Every access is sequentially consistent: a consumer counts itself in
    before it reads the gate, the closer shuts it before it reads the count,
    so one of the two always sees the other.
*/
class ConsumerGate final
{
public:
    /** A consumer's pass through the gate; false when the gate was shut. */
    class Visit final
    {
    public:
        explicit Visit (ConsumerGate& g) noexcept : gate (g), entered (g.enter()) {}
        ~Visit()                                 { if (entered) gate.leave(); }
        explicit operator bool() const noexcept  { return entered; }
        Visit (const Visit&) = delete;
        Visit& operator= (const Visit&) = delete;
    private:
        ConsumerGate& gate;
        const bool entered;
    };

    /** Turns later consumers back and waits for those inside to leave. */
    void shut() noexcept
    {
        isShut.store (true);
        waitUntilEmpty();
    }

    /** Lets consumers in again. */
    void open() noexcept   { isShut.store (false); }

    /** Waits for the consumers inside now to leave (consumers that look at a
        flag set before this call turn back on their own). */
    void waitUntilEmpty() const noexcept
    {
        while (inside.load() != 0)
            std::this_thread::yield();
    }

private:
    bool enter() noexcept
    {
        inside.fetch_add (1);
        if (! isShut.load())
            return true;
        leave();
        return false;
    }

    void leave() noexcept   { inside.fetch_sub (1); }

    std::atomic<int> inside { 0 };
    std::atomic<bool> isShut { false };
};
