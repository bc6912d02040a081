#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace testing_support
{
    /** An xdg-open of our own first in PATH for the scope: it writes the
        arguments it was given (NUL-separated) to a log file, which a test waits
        for. */
    class FakeOpener
    {
    public:
        FakeOpener()
            : path ("PATH", bin.get().getFullPathName().toStdString() + ":/usr/bin:/bin"),
              logVariable ("CORVELA_TEST_OPENER_LOG", log().getFullPathName().toStdString())
        {
            const auto script = bin.child ("xdg-open");
            script.replaceWithText ("#!/bin/sh\n"
                                    ": > \"$CORVELA_TEST_OPENER_LOG.part\"\n"
                                    "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$CORVELA_TEST_OPENER_LOG.part\"; done\n"
                                    "mv \"$CORVELA_TEST_OPENER_LOG.part\" \"$CORVELA_TEST_OPENER_LOG\"\n",
                                    false, false, "\n");
            ::chmod (script.getFullPathName().toRawUTF8(), 0755);
        }

        juce::File log() const   { return bin.child ("opened.log"); }

        /** The arguments of the first run, waiting for it (the deadline only
            guards against a hang); empty when it never ran. */
        juce::StringArray waitForArguments (int deadlineMs = 20000) const
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (deadlineMs);
            while (! log().existsAsFile() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return arguments();
        }

        /** What the opener has been given so far (empty when it never ran). */
        juce::StringArray arguments() const
        {
            juce::MemoryBlock bytes;
            juce::StringArray result;
            if (! log().loadFileAsData (bytes))
                return result;
            const auto* data = static_cast<const char*> (bytes.getData());
            size_t start = 0;
            for (size_t i = 0; i < bytes.getSize(); ++i)
                if (data[i] == 0)
                {
                    result.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }
            return result;
        }

    private:
        TempFolder bin;
        ScopedEnvironment path, logVariable;
    };
}
