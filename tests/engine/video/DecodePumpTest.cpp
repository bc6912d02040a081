// The decode pump: rounds run when woken and while they get somewhere, and
// stop returns once the round in progress returns, also when that round is
// stalled inside an FFmpeg read that only the interrupt callback can end.
#include "engine/video/DecodePump.h"
#include "engine/FfmpegHandles.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <future>

namespace
{
    template <typename Condition>
    bool waitFor (Condition&& condition)
    {
        // The bound only guards against a hang; the message thread runs meanwhile.
        for (int i = 0; i < 20000 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        return condition();
    }
}

TEST (DecodePump, RoundsRunWhenWokenAndWhileTheyGetSomewhere)
{
    std::atomic<int> rounds { 0 }, workLeft { 0 };
    DecodePump pump;
    pump.start ([&]
    {
        ++rounds;
        return workLeft.fetch_sub (1) > 0;
    });

    ASSERT_TRUE (waitFor ([&] { return rounds.load() >= 1; })) << "its tick runs a round unwoken";
    const int before = rounds.load();
    workLeft = 5;
    pump.wake();
    ASSERT_TRUE (waitFor ([&] { return rounds.load() >= before + 6; }));
    pump.stop();
    const int stopped = rounds.load();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (4 * DecodePump::tickMs);
    EXPECT_EQ (rounds.load(), stopped) << "a stopped pump runs no round";
}

TEST (DecodePump, StopReturnsWhileARoundIsStalledInAnFfmpegRead)
{
    // A file read with "follow" waits at its end for more to come, as a read
    // from a stalled mount waits; FFmpeg checks the interrupt callback meanwhile.
    testing_support::TempFolder temp;
    const auto file = temp.child ("growing.bin");
    ASSERT_TRUE (file.replaceWithText ("a few bytes"));

    std::atomic<bool> interrupt { false };
    AVIOInterruptCB callback { [] (void* flag) { return static_cast<std::atomic<bool>*> (flag)->load() ? 1 : 0; }, &interrupt };
    AVDictionary* options = nullptr;
    av_dict_set (&options, "follow", "1", 0);
    AVIOContext* io = nullptr;
    const std::string url = "file:" + file.getFullPathName().toStdString();
    ASSERT_GE (avio_open2 (&io, url.c_str(), AVIO_FLAG_READ, &callback, &options), 0);
    av_dict_free (&options);

    std::atomic<bool> reading { false };
    std::atomic<int> readResult { 0 };
    DecodePump pump;
    pump.start ([&]
    {
        unsigned char buffer[64];
        reading = true;
        readResult = avio_read (io, buffer, sizeof (buffer));   // the bytes, then waits for more
        if (readResult > 0)
            readResult = avio_read (io, buffer, sizeof (buffer));
        return false;
    });
    pump.wake();
    ASSERT_TRUE (waitFor ([&] { return reading.load(); }));

    // What the player's close does: interrupt, then stop and join.
    auto closing = std::async (std::launch::async, [&] { interrupt = true; pump.stop(); });
    const bool stopped = closing.wait_for (std::chrono::seconds (30)) == std::future_status::ready;
    interrupt = true;   // lets a hung stop end, so a failure does not hang the tests
    closing.wait();
    EXPECT_TRUE (stopped) << "stop hung on the read";
    EXPECT_TRUE (readResult.load() == AVERROR_EXIT || readResult.load() < 0);
    avio_closep (&io);
}
