#pragma once

#include "engine/AudioPlayer.h"
#include "engine/EffectHost.h"
#include "engine/video/VideoPlayer.h"
#include "engine/save/SaveJob.h"
#include "support/FileSizeLimit.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace save_testing
{
    inline juce::String ffmpegTool()   { return "/usr/bin/ffmpeg"; }

    /** Runs a tool with an argument vector; its standard output and error. */
    inline juce::String runTool (const juce::StringArray& arguments)
    {
        juce::ChildProcess process;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        auto out = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        return out;
    }

    inline juce::String probe (const juce::File& file, const juce::StringArray& options)
    {
        juce::StringArray args { "ffprobe", "-v", "error" };
        args.addArray (options);
        args.add ("file:" + file.getFullPathName());
        return runTool (args).trim();
    }

    /** One entry of the first stream of a kind ("v" or "a"); empty when there is no such stream. */
    inline juce::String probeStream (const juce::File& file, const char* kind, const char* entry)
    {
        return probe (file, { "-select_streams", juce::String (kind) + ":0", "-show_entries",
                              juce::String ("stream=") + entry, "-of", "csv=p=0" });
    }

    inline double probeDuration (const juce::File& file, const char* kind)
    {
        return probeStream (file, kind, "duration").getDoubleValue();
    }

    /** Samples in a sound file's first audio stream, counted by decoding. */
    inline juce::int64 countSamples (const juce::File& file)
    {
        const auto out = runTool ({ "ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "packet=duration", "-of", "csv=p=0", "file:" + file.getFullPathName() });
        juce::int64 total = 0;
        for (const auto& line : juce::StringArray::fromLines (out))
            total += line.getLargeIntValue();
        return total;
    }

    /** ffmpeg's volumedetect: the peak in dB (-91 and below for silence). */
    inline double maxVolumeDb (const juce::File& file)
    {
        const auto out = runTool ({ ffmpegTool(), "-nostdin", "-hide_banner", "-i", "file:" + file.getFullPathName(),
                                    "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-" });
        const auto at = out.indexOf ("max_volume:");
        return at < 0 ? 1000.0 : out.substring (at + 11).upToFirstOccurrenceOf ("dB", false, false).trim().getDoubleValue();
    }

    inline juce::File fixture (const char* name)   { return testing_support::mediaFile (name); }

    /** Makes a clip with the ffmpeg tool; fails the test when it cannot. */
    inline void makeClip (const juce::File& target, const juce::StringArray& inputAndCodecs)
    {
        juce::StringArray args { ffmpegTool(), "-nostdin", "-hide_banner", "-loglevel", "error", "-y" };
        args.addArray (inputAndCodecs);
        args.add ("file:" + target.getFullPathName());
        runTool (args);
        ASSERT_TRUE (target.existsAsFile() && target.getSize() > 0) << target.getFullPathName();
    }

    using testing_support::StagedInstall;

    /** Both players and an effect chain wired as the main content wires them,
        with the prepare calls recorded. */
    struct Rig
    {
        explicit Rig (SaveRig::DeviceSetup deviceNow = { 48000.0, 512 }) : device (deviceNow) {}

        StagedInstall install;
        AudioPlayer audio;
        VideoPlayer video;
        EffectHost effects;
        std::atomic<bool> audioEnabled { true };
        SaveRig::DeviceSetup device;
        std::vector<std::pair<int, double>> prepares;
        bool preparedWhileSounding = false;   // the device callback could have used them meanwhile

        SaveRig forPlayer (IMediaPlayer& player)
        {
            SaveRig rig;
            rig.player = &player;
            rig.videoPlayer = &player == &video ? &video : nullptr;
            rig.effectHost = &effects;
            rig.audioEnabled = &audioEnabled;
            rig.prepareToPlay = [this] (int block, double rate)
            {
                preparedWhileSounding = preparedWhileSounding || audioEnabled.load();
                prepares.emplace_back (block, rate);
                audio.prepareToPlay (block, rate);
                video.prepareToPlay (block, rate);
                effects.prepareToPlay (rate, block);
            };
            rig.releaseResources = [this] { audio.releaseResources(); video.releaseResources(); effects.release(); };
            rig.deviceSetup = [this] { return device; };
            rig.ffmpegPath = ffmpegTool();
            return rig;
        }

        void open (IMediaPlayer& player, const juce::File& file)
        {
            std::string error;
            ASSERT_TRUE (player.open (file, &error)) << error;
            // As the device would have done at start.
            audioEnabled = false;
            forPlayer (player).prepareToPlay (512, 48000.0);
            audioEnabled = true;
            prepares.clear();
        }
    };

    using testing_support::FileSizeLimit;

    /** The names in a folder, for checking that nothing staged was left. */
    inline juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
        names.sort (false);
        return names;
    }

    /** A file's bytes, for checking that something was left as it was. */
    inline juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }

    /** A trim asked of the player before a save: an end below 0 is none. */
    struct Trim { double start, end; };

    inline void setTrim (IMediaPlayer& player, Trim trim)
    {
        if (trim.end < 0.0)
            return;
        player.setTrimEnd (player.getLength());
        player.setTrimStart (trim.start);
        player.setTrimEnd (trim.end);
    }
}
