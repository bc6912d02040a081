#pragma once

/** The transport states the bar and the main content pass each other. The
    codes are fixed: 3 and 4 are unused, stopping is 5. */
namespace TransportState
{
    enum : int
    {
        stopped  = 0,
        starting = 1,   // Play turned on
        playing  = 2,
        stopping = 5    // Play turned off
    };
}

struct Transport
{
    /** Told when Play is turned on or off (starting, stopping). Message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void transportStateChanged (int state) = 0;
    };
};
