#pragma once

#include "engine/video/VideoPlayer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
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

    using EndStep = VideoPlayer::EndStep;
    /** Called by the decoding thread at each step of reaching the file's end. */
    static void probeEndSteps (VideoPlayer& p, std::function<void (EndStep)> probe)   { p.endStepProbe = std::move (probe); }
    /** Times a render waited for the decoder. */
    static uint64_t renderWaits (VideoPlayer& p)   { return p.renderWaits.load(); }
    /** Called by a seek or step before each picture it decodes, where a test
        may hold it as a slow picture would. Set before open. */
    static void probeMoveDecoding (VideoPlayer& p, std::function<void()> probe)   { p.moveDecodeProbe = std::move (probe); }
};

/** The steps of a consumer's pull and of the decoding thread's work taken
    apart, so a test can put a move exactly where a thread would meet it. */
struct VideoPlayerInterleavings
{
    using Stamp = VideoPlayer::MoveStamp;

    /** What the view or the sound path sees as it enters its pull. */
    static Stamp consumerEnters (VideoPlayer& p)   { return p.stampMoves(); }
    /** The first step of a move on the decoding thread: the queues turn stale
        while the decoder's end mark still stands. */
    static void moveMarksQueuesStale (VideoPlayer& p)
    {
        const std::lock_guard<std::mutex> lock (p.decoderMutex);
        p.startNewSerials();
    }
    static bool viewFindsPlayEnded (VideoPlayer& p, const Stamp& s)   { return p.picturesEnded (s); }
    /** The view shows a picture of this time, or the sound path's clock moves
        a recording's position there. */
    static void consumerSetsPosition (VideoPlayer& p, double seconds, Stamp& s)
    {
        p.followPosition (MediaClock::fromSeconds (seconds), s);
    }
    static uint64_t openGeneration (VideoPlayer& p)   { return p.openCount.load(); }
    /** A seek asked for the file of that generation, reaching the mailbox late. */
    static bool seekArrivesFor (VideoPlayer& p, uint64_t generation, double seconds)
    {
        const bool posted = p.moves.postSeek (MediaClock::fromSeconds (seconds), generation);
        p.pump.wake();
        return posted;
    }
    /** A decoding failure on a worker: it posts the close to the message thread. */
    static void workerFails (VideoPlayer& p)   { p.failFromWorker ("test", std::runtime_error ("decoding failed")); }
};

namespace video_test
{
    constexpr double rate = 48000.0;

    /** One picture of the 29.97 fps fixtures, in seconds. */
    constexpr double frameSeconds = 1001.0 / 30000.0;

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
