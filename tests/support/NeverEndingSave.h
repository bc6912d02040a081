#pragma once

#include "engine/VideoPlayer.h"
#include "engine/save/SaveJob.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>

/*  A save whose ffmpeg never ends: a video clip open in a video player wired
    as the main content wires it, a stand-in ffmpeg (tests/fixtures) that
    begins the output and waits for ever, and what a cancelled save must have
    left: no process of the tool, no staged file, the destination and the
    clip as they were. Message thread.
*/
namespace testing_support
{
    /** Calls check every 20 ms on the message thread until it returns true. */
    inline void pollUntil (std::function<bool()> check)
    {
        auto step = std::make_shared<std::function<void()>>();
        *step = [step, check]
        {
            if (! check())
                juce::Timer::callAfterDelay (20, *step);
            else
                *step = nullptr;   // lets go of itself
        };
        juce::Timer::callAfterDelay (20, *step);
    }

    /** Runs the action once after a time unless destroyed first: a guard
        against a hang that never outlives what it touches. */
    class ScopedGuard final : private juce::Timer
    {
    public:
        ScopedGuard (int milliseconds, std::function<void()> a) : action (std::move (a))   { startTimer (milliseconds); }
        ~ScopedGuard() override   { stopTimer(); }

    private:
        void timerCallback() override
        {
            stopTimer();
            action();
        }

        std::function<void()> action;
    };

    class NeverEndingSave
    {
    public:
        NeverEndingSave()
        {
            ::chmod (tool.get().getFullPathName().toRawUTF8(), 0755);
            const auto ffmpeg = tool.child ("ffmpeg");
            juce::File (juce::String (CORVELA_SOURCE_DIR) + "/tests/fixtures/ffmpeg-never-ends.sh").copyFileTo (ffmpeg);
            ::chmod (ffmpeg.getFullPathName().toRawUTF8(), 0755);
            ffmpegPath = ffmpeg.getFullPathName();

            mediaFile ("video_h264_aac.mov").copyFileTo (source);
            destination.replaceWithText ("the file the user had before");

            std::string error;
            EXPECT_TRUE (player.open (source, &error)) << error;
            player.prepareToPlay (512, 48000.0);
        }

        ~NeverEndingSave()
        {
            player.close();
        }

        /** The rig of a save; withNewSound trims the clip, so that its sound
            is rendered into a temporary WAV before ffmpeg runs. */
        SaveRig rig (bool withNewSound)
        {
            if (withNewSound)
                player.setTrimStart (0.5);

            SaveRig r;
            r.player = &player;
            r.videoPlayer = &player;
            r.audioEnabled = &audioEnabled;
            r.prepareToPlay = [this] (int block, double rate) { player.prepareToPlay (block, rate); };
            r.releaseResources = [this] { player.releaseResources(); };
            r.deviceSetup = [] { return SaveRig::DeviceSetup { 48000.0, 512 }; };
            r.ffmpegPath = ffmpegPath;
            return r;
        }

        /** True once the tool has begun writing its output. */
        bool toolIsRunning() const   { return pidsFile.existsAsFile(); }

        /** Whether the tool, or the child it started, still runs (a zombie
            that nobody has reaped yet no longer does). */
        bool anyToolProcessAlive() const
        {
            for (const auto& pid : juce::StringArray::fromTokens (pidsFile.loadFileAsString(), false))
                if (isAlive (pid.getIntValue()))
                    return true;
            return false;
        }

        /** Waits, with a guard against a hang, for the tool's processes to end. */
        bool toolProcessesEnd() const
        {
            for (int i = 0; i < 1000 && anyToolProcessAlive(); ++i)
                juce::Thread::sleep (10);
            return ! anyToolProcessAlive();
        }

        /** The folder holds the clip and the destination, nothing staged, and
            both files are as they were; the temporary folder holds nothing. */
        void expectEverythingAsItWas() const
        {
            EXPECT_EQ (names (folder.get()), juce::StringArray ({ "clip.mov", "out.mov" }));
            EXPECT_EQ (destination.loadFileAsString(), "the file the user had before");
            EXPECT_TRUE (source.hasIdenticalContentTo (mediaFile ("video_h264_aac.mov")));
            EXPECT_TRUE (names (temporary.get()).isEmpty()) << names (temporary.get()).joinIntoString (", ");
        }

        TempFolder folder, tool, temporary;
        juce::File source = folder.child ("clip.mov"), destination = folder.child ("out.mov");
        juce::File pidsFile = tool.child ("pids");
        VideoPlayer player;
        std::atomic<bool> audioEnabled { true };

    private:
        static bool isAlive (int pid)
        {
            if (pid <= 0)
                return false;
            std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
            std::string text;
            if (! std::getline (stat, text))
                return false;
            const auto close = text.rfind (')');
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
        }

        static juce::StringArray names (const juce::File& f)
        {
            juce::StringArray result;
            for (const auto& entry : juce::RangedDirectoryIterator (f, false, "*", juce::File::findFilesAndDirectories))
                result.add (entry.getFile().getFileName());
            result.sort (false);
            return result;
        }

        juce::String ffmpegPath;
        ScopedEnvironment pidsVariable { "CORVELA_FAKE_FFMPEG_PIDS", pidsFile.getFullPathName().toStdString() };
        ScopedEnvironment temporaryFolder { "TMPDIR", temporary.get().getFullPathName().toStdString() };
    };
}
