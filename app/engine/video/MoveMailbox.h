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

    A move stays pending from its posting until the thread that took it says
    it has landed, so the display can keep its picture and the sound stay
    quiet meanwhile.

    Who calls what: post from any thread; take and land from the one thread
    that holds the player's reconfigure lock. The lock here is a leaf, held
    for a few assignments.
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

    void postSeek (int64_t time)
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting.seek = true;
        waiting.time = time;
        waiting.steps = 0;
        posted.fetch_add (1);
    }

    void postResize()
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting.resize = true;
        posted.fetch_add (1);
    }

    void postStep (int direction)
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting.steps += direction;
        posted.fetch_add (1);
    }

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

    /** Drops what waits: the file it was for is closing. */
    void clear()
    {
        const std::lock_guard<std::mutex> l (lock);
        waiting = {};
        taken = posted.load();
        landed (taken);
    }

    /** A move was posted that has not landed yet. Lock-free: the audio thread asks. */
    bool isPending() const   { return landedTicket.load() != posted.load(); }

private:
    std::mutex lock;
    Move waiting;
    uint64_t taken = 0;
    std::atomic<uint64_t> posted { 0 }, landedTicket { 0 };
};
