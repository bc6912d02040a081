/*
 * Exercises AudioPlayer the way a device and the message thread use it. Tests open fixture files,
 * check the reported info and the trim and position rules, and pull 512-sample blocks through
 * getNextAudioBlock to measure what plays. Stops, trim-end stops and close are checked for silence
 * afterwards and for exactly one change message, delivered by running the message loop.
 * PreparedPlayer supplies a prepared player with a file already opened, and stopWhilePulling keeps
 * a device thread pulling for as long as a stop may wait. The last test seeks, trims and reopens
 * while another thread pulls, for ThreadSanitizer builds.
 */
#include "engine/AudioPlayer.h"
#include "platform/FileNames.h"
#include "support/FifoGuard.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using testing_support::mediaFile;
using testing_support::TempFolder;

namespace
{
    // At 44.1 kHz one block lasts 512 / 44100 ≈ 11.6 ms, the step used by every position check
    // below.
    constexpr int deviceBlockSize = 512;

    float pullBlock (AudioPlayer& player, juce::AudioBuffer<float>& buffer)
    {
        // The buffer is cleared first, so the returned peak across all channels measures only what
        // the player wrote.
        buffer.clear();
        player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
        return buffer.getMagnitude (0, buffer.getNumSamples());
    }

    /** The transport's stop waits for the next pull: pull meanwhile, as a device would. */
    void stopWhilePulling (IMediaPlayer& player)
    {
        std::atomic<bool> stopped { false };
        std::thread device ([&]
        {
            juce::AudioBuffer<float> buffer (2, deviceBlockSize);
            while (! stopped)
            {
                buffer.clear();
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, deviceBlockSize));
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
        // stopped is set only after stop() returns, so the device thread keeps pulling for the
        // whole time stop() might wait.
        player.stop();
        stopped = true;
        device.join();
    }

    void pumpMessages (int milliseconds)
    {
        // Change messages are delivered on the message loop, so the tests must run it for a while
        // before counting them.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    struct ChangeCounter final : juce::ChangeListener
    {
        std::atomic<int> count { 0 };
        // Counts every change message delivered. The tests reset it to 0 after messages they do
        // not want to count.
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
    };

    /** Opens a fixture on a player prepared for 44.1 kHz blocks. */
    struct PreparedPlayer
    {
        explicit PreparedPlayer (const char* fixture, double deviceRate = 44100.0)
        {
            // The player is prepared before it opens the file. open()'s result is stored rather
            // than asserted here, so each test can assert it and print the error.
            player.prepareToPlay (deviceBlockSize, deviceRate);
            opened = player.open (mediaFile (fixture), &error);
        }
        ~PreparedPlayer()
        {
            // Teardown runs in the reverse order of setup: close the file, then release the
            // resources.
            player.close();
            player.releaseResources();
        }

        AudioPlayer player;
        std::string error;
        bool opened = false;
    };
}

TEST (AudioPlayerTest, InfoIsEmptyBeforeAnythingOpened)
{
    AudioPlayer player;
    const auto info = player.getInfo();
    EXPECT_TRUE (info.path.isEmpty());
    EXPECT_EQ (info.type, 0);
    EXPECT_EQ (info.length, 0.0);
    EXPECT_EQ (info.width, 0.0);
    EXPECT_EQ (info.height, 0.0);
    EXPECT_EQ (info.sampleRate, 0.0);
    EXPECT_EQ (info.bitsPerSample, 0);
    EXPECT_EQ (info.numChannels, 0);
}

TEST (AudioPlayerTest, OpenKeepsTrimStartAndSetsTrimEndToTheLength)
{
    AudioPlayer player;   // never prepared: the length must come from the file itself
    ASSERT_TRUE (player.open (mediaFile ("audio_16bit.wav"), nullptr));
    // This trim start is set on the first file and is expected to survive opening the second one.
    player.setTrimStart (1.5);

    std::string error;
    ASSERT_TRUE (player.open (mediaFile ("audio_48k.wav"), &error));
    EXPECT_EQ (player.getTrimStart(), 1.5);
    EXPECT_NEAR (player.getTrimEnd(), 2.0, 1e-9);
    EXPECT_NEAR (player.getLength(), 2.0, 1e-9);

    const auto info = player.getInfo();
    EXPECT_EQ (info.path, mediaFile ("audio_48k.wav").getFullPathName());
    EXPECT_EQ (info.type, MediaType::audio);
    EXPECT_NEAR (info.length, 2.0, 1e-9);
    // For audio, width and height are expected to carry the bits per sample and the sample rate:
    // 16 and 48000.
    EXPECT_EQ (info.width, 16.0);
    EXPECT_EQ (info.height, 48000.0);
    EXPECT_EQ (info.sampleRate, 48000.0);
    EXPECT_EQ (info.bitsPerSample, 16);
    EXPECT_EQ (info.numChannels, 2);
}

TEST (AudioPlayerTest, TrimsAreCheckedAgainstEachOtherAndPullThePosition)
{
    struct Case
    {
        const char* what;
        double position;
        bool setStart;
        double value;
        double expectedStart, expectedEnd, expectedPosition;
    };

    // The file is 2 s long; each case starts from trims 0.5 .. 1.5.
    const Case cases[] = {
        { "start equal to end is accepted",     1.0, true,  1.5, 1.5, 1.5, 1.5 },
        { "start after end is ignored",         1.0, true,  1.6, 0.5, 1.5, 1.0 },
        { "end before start is ignored",        1.0, false, 0.4, 0.5, 1.5, 1.0 },
        { "end before position pulls it back", 1.4, false, 1.2, 0.5, 1.2, 1.2 },
        { "start after position pushes it",     0.6, true,  0.8, 0.8, 1.5, 0.8 },
        { "start before position keeps it",     1.0, true,  0.2, 0.2, 1.5, 1.0 },
    };

    // Each case gets a fresh player and the same starting trims, so no case depends on the one
    // before it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PreparedPlayer p ("audio_16bit.wav");
        ASSERT_TRUE (p.opened);
        p.player.setTrimEnd (1.5);
        p.player.setTrimStart (0.5);
        p.player.setPosition (c.position);

        // Example: with the position at 1.4, setting the end to 1.2 moves both the end and the
        // position to 1.2. Setting the start to 1.6, past the end at 1.5, changes nothing.
        if (c.setStart)
            p.player.setTrimStart (c.value);
        else
            p.player.setTrimEnd (c.value);

        EXPECT_DOUBLE_EQ (p.player.getTrimStart(), c.expectedStart);
        EXPECT_DOUBLE_EQ (p.player.getTrimEnd(), c.expectedEnd);
        EXPECT_NEAR (p.player.getPosition(), c.expectedPosition, 1e-9);
    }
}

TEST (AudioPlayerTest, CanPlayDecidesByExtension)
{
    const std::pair<const char*, bool> cases[] = {
        { "a.wav", true }, { "a.WAV", true }, { "a.aif", true }, { "a.aiff", true },
        { "a.flac", true }, { "a.ogg", true }, { "a.mp3", true },
        { "a.mov", false }, { "a.m4a", false }, { "noextension", false },
        { "voil\xe0.wav", true },   // a Latin-1 name, not UTF-8
    };

    AudioPlayer player;
    // The names go through FileNames::fromBytes, so a name byte that is not valid UTF-8 still
    // leaves the extension readable.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (player.canPlay (FileNames::fromBytes (std::string ("/tmp/") + name)), expected) << name;
}

TEST (AudioPlayerTest, EveryReadableFormatOpensAndSounds)
{
    for (const char* name : { "audio_16bit.wav", "audio_tone.aiff", "audio_tone.flac",
                              "audio_tone.ogg", "audio_tone.mp3" })
    {
        SCOPED_TRACE (name);
        PreparedPlayer p (name);
        ASSERT_TRUE (p.opened) << p.error;
        EXPECT_EQ (p.player.getInfo().sampleRate, 44100.0);
        EXPECT_EQ (p.player.getInfo().numChannels, 2);
        EXPECT_GT (p.player.getLength(), 0.9);

        p.player.play();
        juce::AudioBuffer<float> buffer (2, deviceBlockSize);
        float loudest = 0.0f;
        // Keeping the loudest of eight blocks (4096 samples, about 93 ms) means a single quiet
        // block cannot fail the check.
        for (int i = 0; i < 8; ++i)
            loudest = std::max (loudest, pullBlock (p.player, buffer));
        stopWhilePulling (p.player);

        EXPECT_GT (loudest, 0.05f);   // the fixtures' tones peak at 1/8
    }
}

TEST (AudioPlayerTest, GarbageFileIsRefusedAndTheOpenFileStays)
{
    TempFolder folder;
    const auto garbage = folder.child ("broken.wav");
    // The header announces a WAVE fmt chunk but is followed by text no reader can use, so open
    // must refuse it.
    const char bytes[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00 but then nothing a reader can use";
    ASSERT_TRUE (garbage.replaceWithData (bytes, sizeof (bytes)));

    AudioPlayer player;
    ASSERT_TRUE (player.open (mediaFile ("audio_16bit.wav"), nullptr));

    std::string error;
    EXPECT_FALSE (player.open (garbage, &error));
    EXPECT_EQ (error, "Error opening audio file.");
    // The failed open leaves the previous file in place: the same path and the same 2-second
    // length.
    EXPECT_EQ (player.getInfo().path, mediaFile ("audio_16bit.wav").getFullPathName());
    EXPECT_NEAR (player.getLength(), 2.0, 1e-9);
    EXPECT_FALSE (player.open (folder.child ("missing.wav"), nullptr));
}

TEST (AudioPlayerTest, FifoNamedLikeASoundFileIsRefusedAtOnce)
{
    TempFolder folder;
    const auto fifo = folder.child ("stream.wav");
    // Opening a FIFO for reading blocks until a writer appears. returnsWithoutAWriter checks that
    // open returns without one.
    ASSERT_TRUE (testing_support::makeFifo (fifo));

    AudioPlayer player;
    bool opened = true;
    std::string error;
    EXPECT_TRUE (testing_support::returnsWithoutAWriter (fifo, [&] { opened = player.open (fifo, &error); }));
    EXPECT_FALSE (opened);
    EXPECT_EQ (error, "Error opening audio file.");
}

TEST (AudioPlayerTest, TrimEndStopsWithoutBlockingThePuller)
{
    PreparedPlayer p ("audio_16bit.wav");
    ASSERT_TRUE (p.opened);
    // The trim end sits 0.5 s in, about 43 blocks of 11.6 ms each.
    p.player.setTrimEnd (0.5);

    ChangeCounter changes;
    p.player.addChangeListener (&changes);
    p.player.play();
    pumpMessages (50);   // the start's own change message
    changes.count = 0;

    struct Pull { double startPosition; float magnitude; };
    std::vector<Pull> pulls;
    // The vector is reserved to the loop's cap of 4000, so push_back on the puller thread never
    // reallocates.
    pulls.reserve (4000);
    std::atomic<bool> keepPulling { true };
    juce::WaitableEvent pastTheEnd;

    std::thread puller ([&]
    {
        juce::AudioBuffer<float> buffer (2, deviceBlockSize);
        while (keepPulling && pulls.size() < 4000)
        {
            const double start = p.player.getPosition();
            pulls.push_back ({ start, pullBlock (p.player, buffer) });
            // The signal fires only once a pull starts past the trim end; the loop exit below also
            // signals if the cap or the stop flag ends it first.
            if (start > 0.5)
                pastTheEnd.signal();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        pastTheEnd.signal();
    });

    // The message thread dispatches nothing until the puller is past the trim
    // end: a pull that waited for the message thread would never get there.
    const bool pulledPastTheEnd = pastTheEnd.wait ((double) testing_support::hangGuard.count());
    EXPECT_TRUE (pulledPastTheEnd) << "a pull waited for the message thread";
    // The test waits until the player has stopped and at least one change message has arrived; the
    // later check demands exactly one.
    testing_support::dispatchUntil ([&] { return ! p.player.isPlaying() && changes.count > 0; });
    pumpMessages (100);   // room for a second, wrong message
    keepPulling = false;
    puller.join();
    p.player.removeChangeListener (&changes);

    EXPECT_FALSE (p.player.isPlaying());
    EXPECT_EQ (changes.count.load(), 1);

    bool sawCrossing = false, sawAfter = false;
    for (const auto& pull : pulls)
    {
        // A block starting at 0.49 ends at about 0.5016, so it is the crossing block and must
        // still sound. Every block that starts after 0.5 must be silent.
        const double end = pull.startPosition + deviceBlockSize / 44100.0;

        if (pull.startPosition <= 0.5 && end > 0.5)
        {
            sawCrossing = true;
            EXPECT_GT (pull.magnitude, 0.05f) << "the crossing block plays in full";
        }
        else if (pull.startPosition > 0.5)
        {
            sawAfter = true;
            EXPECT_EQ (pull.magnitude, 0.0f) << "at " << pull.startPosition;
        }
    }
    EXPECT_TRUE (sawCrossing);
    EXPECT_TRUE (sawAfter);
}

// A render pulls on its own thread and then stops the player there; after a
// trim-end stop nothing may pull again. Neither may wait for a pull: a stop
// that waited for one would leave a faded block of old sound for the next.
TEST (AudioPlayerTest, StopsNeedNoFurtherPull)
{
    PreparedPlayer p ("audio_16bit.wav");
    ASSERT_TRUE (p.opened);
    ChangeCounter changes;
    p.player.addChangeListener (&changes);
    juce::AudioBuffer<float> buffer (2, deviceBlockSize);

    // The render's pattern: play, pull, stop on the pulling thread.
    p.player.play();
    for (int i = 0; i < 4; ++i)
        pullBlock (p.player, buffer);
    // The position is taken before the stop, because the stop must not move it.
    const double positionBefore = p.player.getPosition();
    pumpMessages (20);
    changes.count = 0;

    p.player.stop();
    EXPECT_FALSE (p.player.isPlaying());
    pumpMessages (50);
    EXPECT_EQ (changes.count.load(), 1);
    EXPECT_EQ (pullBlock (p.player, buffer), 0.0f) << "no faded block after the stop";
    EXPECT_NEAR (p.player.getPosition(), positionBefore, 1e-9);

    // Playing on continues from there.
    p.player.play();
    EXPECT_GT (pullBlock (p.player, buffer), 0.05f);
    // Resuming advances by one block, 512 / 44100 s, within 8 samples to allow for resampler
    // read-ahead.
    EXPECT_NEAR (p.player.getPosition(), positionBefore + deviceBlockSize / 44100.0, 8.0 / 44100.0);
    pumpMessages (20);
    changes.count = 0;

    // Past the trim end, the last pull asks for the stop and nothing pulls again.
    p.player.setTrimEnd (p.player.getPosition() + 0.01);
    for (int i = 0; i < 3; ++i)
        pullBlock (p.player, buffer);
    EXPECT_EQ (pullBlock (p.player, buffer), 0.0f);

    EXPECT_TRUE (testing_support::dispatchUntil ([&] { return ! p.player.isPlaying(); }));
    pumpMessages (50);   // room for a second, wrong message
    EXPECT_FALSE (p.player.isPlaying());
    EXPECT_EQ (changes.count.load(), 1);

    // Rewound, it plays again; closing while playing and unpulled returns at once.
    p.player.setPosition (0.0);
    p.player.play();
    EXPECT_GT (pullBlock (p.player, buffer), 0.05f);
    // close() is called while playing with no pull pending, and must not wait for one.
    p.player.close();
    EXPECT_FALSE (p.player.isPlaying());
    p.player.removeChangeListener (&changes);
}

TEST (AudioPlayerTest, FileAtAnotherRateKeepsPositionAndPitch)
{
    PreparedPlayer p ("audio_48k.wav", 44100.0);   // 440 Hz at 48 kHz
    ASSERT_TRUE (p.opened);
    p.player.play();

    constexpr int blocks = 40;
    juce::AudioBuffer<float> buffer (2, deviceBlockSize);
    std::vector<float> left;
    for (int i = 0; i < blocks; ++i)
    {
        pullBlock (p.player, buffer);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + deviceBlockSize);
    }
    // 40 blocks are 20480 device samples, about 0.464 s. The position is expected in seconds of
    // the file even though it is read at 48 kHz.
    EXPECT_NEAR (p.player.getPosition(), blocks * deviceBlockSize / 44100.0, 8.0 / 44100.0);   // resampler read-ahead
    stopWhilePulling (p.player);

    // Count rising zero crossings over the second half (past any start-up ramp).
    const size_t from = left.size() / 2;
    int firstCrossing = -1, lastCrossing = -1, crossings = 0;
    for (size_t i = from + 1; i < left.size(); ++i)
    {
        if (left[i - 1] < 0.0f && left[i] >= 0.0f)
        {
            if (firstCrossing < 0)
                firstCrossing = (int) i;
            lastCrossing = (int) i;
            ++crossings;
        }
    }
    ASSERT_GT (crossings, 10);
    // (crossings − 1) full periods span lastCrossing − firstCrossing samples at 44.1 kHz; 440 Hz
    // is about 100.2 samples per period. Playing the 48 kHz data without resampling would measure
    // about 404 Hz, well outside the tolerance.
    const double hertz = (crossings - 1) * 44100.0 / (lastCrossing - firstCrossing);
    EXPECT_NEAR (hertz, 440.0, 4.0);
}

TEST (AudioPlayerTest, SeekDuringPlaybackLandsAndCloseLeavesSilence)
{
    PreparedPlayer p ("audio_16bit.wav");
    ASSERT_TRUE (p.opened);
    p.player.play();

    juce::AudioBuffer<float> buffer (2, deviceBlockSize);
    for (int i = 0; i < 4; ++i)
        pullBlock (p.player, buffer);

    // A seek during playback shows at once in getPosition, before any further pull.
    p.player.setPosition (1.5);
    EXPECT_NEAR (p.player.getPosition(), 1.5, 1e-9);
    EXPECT_GT (pullBlock (p.player, buffer), 0.05f);
    EXPECT_NEAR (p.player.getPosition(), 1.5 + deviceBlockSize / 44100.0, 8.0 / 44100.0);   // the resampler reads ahead

    stopWhilePulling (p.player);
    p.player.close();
    EXPECT_FALSE (p.player.isPlaying());
    // The buffer is given one non-zero sample, so the check fails unless the closed player
    // actively writes silence over it.
    buffer.applyGain (0.0f);
    buffer.setSample (0, 0, 0.5f);
    p.player.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, deviceBlockSize));
    EXPECT_EQ (buffer.getMagnitude (0, deviceBlockSize), 0.0f);
}

// Seeks, trims and reopening on the message thread while another thread pulls:
// under ThreadSanitizer this shows the hand-over between the two is race-free.
TEST (AudioPlayerThreadingTest, PullingWhileTheMessageThreadSeeksAndReopens)
{
    PreparedPlayer p ("audio_16bit.wav");
    ASSERT_TRUE (p.opened);
    p.player.play();

    std::atomic<bool> keepPulling { true };
    std::thread puller ([&]
    {
        juce::AudioBuffer<float> buffer (2, deviceBlockSize);
        while (keepPulling)
            pullBlock (p.player, buffer);
    });

    for (int i = 0; i < 200; ++i)
    {
        // Positions cycle from 0 to 1.9 s and trim ends from 1.0 to 1.9 s, so the position sits on
        // or across the end in many iterations.
        p.player.setPosition ((i % 20) * 0.1);
        p.player.setTrimEnd (1.0 + (i % 10) * 0.1);
        (void) p.player.getPosition();
        if (i % 50 == 0)
        {
            // Every 50th iteration reopens and plays again: iterations 0 and 100 open the 48 kHz
            // file, and 50 and 150 the 44.1 kHz one.
            EXPECT_TRUE (p.player.open (mediaFile (i % 100 == 0 ? "audio_48k.wav" : "audio_16bit.wav"), nullptr));
            p.player.play();
        }
        pumpMessages (1);
    }

    p.player.stop();   // the puller is still pulling, so the stop completes
    keepPulling = false;
    puller.join();
}
