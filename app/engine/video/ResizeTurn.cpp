/*
 * One process-wide flag is the turn: a constructor swaps it in every 20 ms until it wins or is
 * overtaken, and the counter says who still waits.
 */
#include "engine/video/ResizeTurn.h"

#include <chrono>
#include <thread>

namespace
{
    std::atomic<bool> taken { false };
    std::atomic<int> waiting { 0 };
}

ResizeTurn::ResizeTurn (const std::function<bool()>& overtaken)
{
    ++waiting;
    while (taken.exchange (true))
    {
        if (overtaken())
        {
            --waiting;
            return;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    --waiting;
    held = true;
}

ResizeTurn::~ResizeTurn()
{
    if (held)
        taken = false;
}

int ResizeTurn::getWaitingCount()
{
    return waiting.load();
}
