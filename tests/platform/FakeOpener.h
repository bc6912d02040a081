#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace testing_support
{
    /** An xdg-open of our own first in PATH for the scope: each run appends
        one record of the arguments it was given to a log file, which a test
        waits for. */
    class FakeOpener
    {
    public:
        FakeOpener()
            : path ("PATH", bin.get().getFullPathName().toStdString() + ":/usr/bin:/bin"),
              logVariable ("CORVELA_TEST_OPENER_LOG", log().getFullPathName().toStdString())
        {
            const auto script = bin.child ("xdg-open");
            script.replaceWithText ("#!/bin/sh\n"
                                    "record=$(mktemp)\n"
                                    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$record\"; done\n"
                                    "printf '\\001' >> \"$record\"\n"
                                    "cat \"$record\" >> \"$CORVELA_TEST_OPENER_LOG\"\n"
                                    "rm -f \"$record\"\n",
                                    false, false, "\n");
            ::chmod (script.getFullPathName().toRawUTF8(), 0755);
        }

        juce::File log() const   { return bin.child ("opened.log"); }

        /** The runs so far, each the list of its arguments, waiting until
            there are at least count (the deadline only guards against a hang). */
        juce::Array<juce::StringArray> waitForRuns (int count, int deadlineMs = 20000) const
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
            while (runs().size() < count && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return runs();
        }

        /** The arguments of the first run, waiting for it; empty when it never ran. */
        juce::StringArray waitForArguments (int deadlineMs = 20000) const
        {
            const auto all = waitForRuns (1, deadlineMs);
            return all.isEmpty() ? juce::StringArray() : all.getFirst();
        }

        juce::Array<juce::StringArray> runs() const
        {
            juce::MemoryBlock bytes;
            juce::Array<juce::StringArray> result;
            if (! log().loadFileAsData (bytes))
                return result;
            const auto* data = static_cast<const char*> (bytes.getData());
            juce::StringArray current;
            size_t start = 0;
            for (size_t i = 0; i < bytes.getSize(); ++i)
            {
                if (data[i] == 0)
                {
                    current.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }
                else if (data[i] == 1 && start == i)
                {
                    result.add (current);
                    current.clear();
                    start = i + 1;
                }
            }
            return result;
        }

    private:
        TempFolder bin;
        ScopedEnvironment path, logVariable;
    };
}
