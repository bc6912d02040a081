#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

/*  The seeks and frame steps asked of a player, waiting for its decoding
    thread. The message thread posts and returns at once; the decoding thread
    (or a worker that needs the result before it goes on) takes what waits and
    carries it out.

    A seek replaces whatever waits, steps included: only the newest place
    counts. Steps asked after it add up, forwards +1 and backwards -1, so a
    burst of key presses becomes one move of several pictures.

    Forward steps asked while nothing else waits are the view's: it takes
    them one at a time from the pictures it has queued, which costs no
    decoding. They add up, a seek drops them, and a step back (or any step
    behind a waiting move) hands those not taken yet to the decoding thread,
    which then waits for the view to leave its pull before it reads which
    picture is on screen.

    A move stays pending from its posting until the thread that took it says
    it has landed, so the display can keep its picture and the sound stay
    quiet meanwhile. Every post counts: a consumer that read serial() before
    deciding anything knows, reading it again, whether a move came meanwhile.

    Moves belong to one opened file: each post names the file it was asked
    for (its open's generation), and a post for any other file than the one
    the mailbox was last reset for is refused, so a move asked while a file
    closes never reaches the next.

    Who calls what: post from any thread; take, land and reset from the one
    thread that holds the player's reconfigure lock. The lock here is a leaf,
    held for a few assignments.
*/
class MoveMailbox final
{
public:
    struct Move
    {
        bool resize = false;    // rebuild the pictures at the output size first
        bool seek = false;
        int64_t time = 0;       // media time of the seek, microseconds
        int steps = 0;          // pictures to step after the seek, negative backwards
    };

    /** Each post returns false, posting nothing, when the mailbox is not
        (any more) the given file's. */
    bool postSeek (int64_t time, uint64_t file)
    {
        const std::lock_guard<std::mutex> l (lock);
        if (file != openFile)
            return false;
        waiting.seek = true;
        waiting.time = time;
        waiting.steps = 0;
        viewSteps.store (0);
        posted.fetch_add (1);
        return true;
    }

    bool postResize (uint64_t file)
    {
        const std::lock_guard<std::mutex> l (lock);
        if (file != openFile)
            return false;
        waiting.resize = true;
        posted.fetch_add (1);
        return true;
    }

    bool postStep (int direction, uint64_t file)
    {
        const std::lock_guard<std::mutex> l (lock);
        if (file != openFile)
            return false;
        const bool nothingElse = ! waiting.seek && ! waiting.resize && waiting.steps == 0
                                 && taken == posted.load() && landedTicket.load() == taken;
        if (direction > 0 && nothingElse)
        {
            viewSteps.fetch_add (1);
            return true;
        }
        waiting.steps += direction + viewSteps.exchange (0);
        posted.fetch_add (1);
        return true;
    }

    /** Takes one of the view's forward steps; false when none waits. The view,
        lock-free. */
    bool takeViewStep() noexcept
    {
        int before = viewSteps.load();
        while (before > 0 && ! viewSteps.compare_exchange_weak (before, before - 1)) {}
        return before > 0;
    }

    /** Nothing waits, for the decoding thread or for the view. Lock-free. */
    bool isSettled() const noexcept   { return ! isPending() && viewSteps.load() == 0; }

    /** The view found no picture after the last: the steps asked past it go. */
    void dropViewSteps() noexcept   { viewSteps.store (0); }

    /** Takes what waits; false when nothing does. The ticket goes to landed(). */
    bool take (Move& move, uint64_t& ticket)
    {
        const std::lock_guard<std::mutex> l (lock);
        ticket = posted.load();
        if (ticket == taken)
            return false;
        taken = ticket;
        move = waiting;
        waiting = {};
        return true;
    }

    /** The move taken with this ticket is carried out (or given up). */
    void landed (uint64_t ticket)
    {
        uint64_t before = landedTicket.load();
        while (before < ticket && ! landedTicket.compare_exchange_weak (before, ticket)) {}
    }

    /** Drops what waits and from now on takes posts for this file only (0:
        none, the file is closing). */
    void reset (uint64_t file)
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting = {};
        viewSteps.store (0);
        taken = posted.load();
        landed (taken);
        openFile = file;
    }

    /** A move was posted that has not landed yet. Lock-free: the audio thread asks. */
    bool isPending() const   { return landedTicket.load() != posted.load(); }

    /** Grows with every move posted. Lock-free. */
    uint64_t serial() const   { return posted.load(); }

private:
    std::mutex lock;
    Move waiting;
    uint64_t taken = 0;
    uint64_t openFile = 0;
    std::atomic<uint64_t> posted { 0 }, landedTicket { 0 };
    std::atomic<int> viewSteps { 0 };
};
