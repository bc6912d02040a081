// SIGTERM asks the program to quit instead of ending it at once.
#include "platform/TerminationWatch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

TEST (TerminationWatch, SigtermBecomesARequestAndTheOldMeaningReturnsAfterwards)
{
    const auto before = std::signal (SIGTERM, SIG_IGN);
    {
        juce::WaitableEvent requested;
        std::atomic<int> requests { 0 };
        const TerminationWatch watch ([&] { ++requests; requested.signal(); });
        ASSERT_TRUE (watch.isWatching());

        // Without the watch the default action would end this test program here.
        ::kill (::getpid(), SIGTERM);
        EXPECT_TRUE (requested.wait (60000));
        EXPECT_GE (requests.load(), 1);
    }
    EXPECT_EQ (std::signal (SIGTERM, before), SIG_IGN);
}
