#pragma once

#include "engine/video/VideoPlayer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <future>
#include <mutex>
#include <thread>
#include <vector>

/** A player's locks, which a test holds as a busy decoder or a running move
    would. */
struct VideoPlayerLocks
{
    static std::mutex& decoder (VideoPlayer& p)       { return p.decoderMutex; }
    static std::mutex& reconfigure (VideoPlayer& p)   { return p.reconfigureMutex; }
};

namespace video_test
{
    /** Runs ffprobe on a fixture and returns its trimmed output. */
    inline juce::String probe (const juce::File& file, const juce::StringArray& options)
    {
        juce::StringArray args { "ffprobe", "-v", "error" };
        args.addArray (options);
        args.add (file.getFullPathName());
        juce::ChildProcess process;
        if (! process.start (args))
            return {};
        auto out = process.readAllProcessOutput();
        process.waitForProcessToFinish (20000);
        return out.trim();
    }

    /** One value of the first stream of a kind ("v" or "a"). */
    inline juce::String probeStream (const juce::File& file, const char* kind, const char* entry)
    {
        return probe (file, { "-select_streams", juce::String (kind) + ":0", "-show_entries",
                              juce::String ("stream=") + entry, "-of", "csv=p=0" });
    }

    inline int countPictures (const juce::File& file)
    {
        return probe (file, { "-select_streams", "v:0", "-count_frames", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0" }).getIntValue();
    }

    /** Brightness of a frame-index picture as its index (16 + 3n). */
    inline int frameIndexOf (const VideoFrame& f)
    {
        // BGRA: the green byte of the middle pixel carries the grey level.
        const auto* p = f.data + (size_t) (f.height / 2) * (size_t) f.stride + (size_t) (f.width / 2) * 4;
        const double aboveBlack = p[1] * 219.0 / 255.0;   // back to video range
        return (int) std::lround (aboveBlack / 3.0);
    }

    /** Pulls n samples in blocks from the player, as a WAV render does. */
    inline juce::AudioBuffer<float> pullSound (VideoPlayer& player, int samples, int block = 4096)
    {
        juce::AudioBuffer<float> all (2, samples);
        all.clear();
        juce::AudioBuffer<float> buffer (2, block);
        for (int done = 0; done < samples; done += block)
        {
            const int n = juce::jmin (block, samples - done);
            buffer.clear();
            player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, done, buffer, c, 0, n);
        }
        return all;
    }

    /** Asks for a picture size and waits until the pictures are made at it;
        whether the size changed. */
    inline bool resizeAndWait (VideoPlayer& player, int width, int height)
    {
        const bool changed = player.setOutputSize (width, height, 1.0);
        const bool landed = testing_support::waitUntil ([&] { return ! player.isMoving(); });
        EXPECT_TRUE (landed) << "the pictures were not made at the new size";
        return changed && landed;
    }

    inline juce::File fixture (const char* name)   { return testing_support::mediaFile (name); }

    /** Counts the change messages a player sends. */
    struct ChangeCounter final : juce::ChangeListener
    {
        int count = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
    };

    /** Lets the message thread deliver what is posted for a moment. */
    inline void deliverMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    }

    /** Holds a lock on a thread of its own until it goes. */
    class HeldElsewhere
    {
    public:
        explicit HeldElsewhere (std::mutex& m)
        {
            auto heldNow = held.get_future();
            holder = std::thread ([this, &m]
            {
                const std::lock_guard<std::mutex> lock (m);
                held.set_value();
                released.wait();
            });
            heldNow.wait();
        }

        ~HeldElsewhere()
        {
            release.set_value();
            holder.join();
        }

    private:
        std::promise<void> held, release;
        std::shared_future<void> released { release.get_future().share() };
        std::thread holder;
    };
}
