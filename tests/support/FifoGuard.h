#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace testing_support
{
    /** Makes a FIFO at file's path (nothing ever writes to it). */
    inline bool makeFifo (const juce::File& file)
    {
        return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
    }

    /** Runs work on a thread of its own and says whether it returned while
        nothing wrote to the FIFO. A work that waits in the FIFO's open is set
        free by opening the writing end after the deadline, which only guards
        against a hang, so that a failing test still ends. */
    inline bool returnsWithoutAWriter (const juce::File& fifo, const std::function<void()>& work, int deadlineMs = 20000)
    {
        std::atomic<bool> done { false };
        std::thread worker ([&] { work(); done = true; });

        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;
        // The message thread keeps its loop turning: the work may need its lock.
        auto wait = []
        {
            auto* messages = juce::MessageManager::getInstanceWithoutCreating();
            if (messages != nullptr && messages->isThisTheMessageThread())
                messages->runDispatchLoopUntil (5);
            else
                juce::Thread::sleep (5);
        };

        while (! done && juce::Time::getMillisecondCounter() < until)
            wait();

        const bool returnedByItself = done;

        while (! done)
        {
            const int writer = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close (writer);
            wait();
        }

        worker.join();
        return returnedByItself;
    }
}
