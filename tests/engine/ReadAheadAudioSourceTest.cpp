// The audio player's read-ahead: the puller copies what a background thread
// read and never waits for that thread's reads. Live, it never reads the file:
// what the ring lacks is silence. A render reads the missing part itself.
#include "RealTimeCounting.h"
#include "engine/ReadAheadAudioSource.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
    /** A two-channel ramp: sample n is n / 1e6 on the left and -n / 1e6 on
        the right. Its reads can be held up, as a stalled disk holds them. */
    class RampReader final : public juce::AudioFormatReader
    {
    public:
        explicit RampReader (std::shared_future<void> stall = {})
            : juce::AudioFormatReader (nullptr, "ramp"), stalled (std::move (stall))
        {
            sampleRate = 44100.0;
            bitsPerSample = 32;
            lengthInSamples = 44100 * 10;
            numChannels = 2;
            usesFloatingPointData = true;
        }

        bool readSamples (int* const* dest, int numDest, int offset, juce::int64 start, int n) override
        {
            if (stalled.valid())
                stalled.wait();
            for (int c = 0; c < numDest; ++c)
                if (dest[c] != nullptr)
                    for (int i = 0; i < n; ++i)
                        reinterpret_cast<float*> (dest[c])[offset + i] = (c == 0 ? 1.0f : -1.0f) * (float) (start + i) * 1.0e-6f;
            return true;
        }

        std::shared_future<void> stalled;
    };

    struct Fixture
    {
        juce::TimeSliceThread thread { "read-ahead test" };
        std::unique_ptr<ReadAheadAudioSource> source;

        explicit Fixture (std::shared_future<void> backgroundStall = {}, std::shared_future<void> pullerStall = {})
        {
            thread.startThread();
            source = std::make_unique<ReadAheadAudioSource> (std::make_unique<RampReader> (backgroundStall),
                                                             std::make_unique<RampReader> (pullerStall), thread);
        }
        ~Fixture()
        {
            source.reset();
            thread.signalThreadShouldExit();
            thread.notify();
            thread.waitForThreadToExit (-1);
        }

        /** Waits (with a bound that only guards against a hang) for a full ring. */
        bool waitForTheRing()
        {
            for (int i = 0; i < 5000 && source->getReadAheadChunks() < ReadAheadAudioSource::chunkCount; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return source->getReadAheadChunks() == ReadAheadAudioSource::chunkCount;
        }

        /** Pulls a block and checks it is the ramp from the expected sample on. */
        void pullAndCheck (juce::AudioBuffer<float>& buffer, juce::int64 from)
        {
            buffer.clear();
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            for (int i = 0; i < buffer.getNumSamples(); i += 97)
            {
                ASSERT_FLOAT_EQ (buffer.getSample (0, i), (float) (from + i) * 1.0e-6f) << "sample " << from + i;
                ASSERT_FLOAT_EQ (buffer.getSample (1, i), -(float) (from + i) * 1.0e-6f);
            }
        }
    };
}

TEST (ReadAheadAudioSource, PlayingCopiesWhatTheBackgroundReadWithoutAllocating)
{
    Fixture f;
    ASSERT_TRUE (f.waitForTheRing());
    juce::AudioBuffer<float> buffer (2, 512);

    realtime_counting::CountAllocations count;
    for (int block = 0; block < 60; ++block)
        f.pullAndCheck (buffer, block * 512);
    EXPECT_EQ (count.get(), 0);
    EXPECT_EQ (f.source->getSamplesReadByPuller(), 0) << "all of it came from the ring";
    EXPECT_EQ (f.source->getNextReadPosition(), 60 * 512);
}

TEST (ReadAheadAudioSource, AfterASeekARenderReadsTheNewPlaceUntilTheRingCatchesUp)
{
    Fixture f;
    f.source->setRendering (true);
    ASSERT_TRUE (f.waitForTheRing());
    juce::AudioBuffer<float> buffer (2, 1000);

    f.source->setNextReadPosition (200000);
    f.pullAndCheck (buffer, 200000);
    EXPECT_GT (f.source->getSamplesReadByPuller(), 0);

    ASSERT_TRUE (f.waitForTheRing());
    const auto before = f.source->getSamplesReadByPuller();
    for (int block = 1; block < 20; ++block)
        f.pullAndCheck (buffer, 200000 + block * 1000);
    EXPECT_EQ (f.source->getSamplesReadByPuller(), before) << "read ahead again from the new place";
}

TEST (ReadAheadAudioSource, AStalledBackgroundReadNeverHoldsARender)
{
    std::promise<void> release;
    Fixture f (release.get_future().share());
    juce::AudioBuffer<float> buffer (2, 512);

    auto pulled = std::async (std::launch::async, [&]
    {
        f.source->setRendering (true);
        for (int block = 0; block < 40; ++block)
            f.pullAndCheck (buffer, block * 512);
    });
    EXPECT_EQ (pulled.wait_for (std::chrono::seconds (30)), std::future_status::ready)
        << "the puller waited for the stalled disk";
    release.set_value();
    pulled.wait();
}

TEST (ReadAheadAudioSource, ALivePullNeverTouchesTheFileAndPlaysSilenceForWhatIsMissing)
{
    // Both readers block until released: a pull that read the file would hang.
    std::promise<void> release;
    const auto blocked = release.get_future().share();
    Fixture f (blocked, blocked);
    juce::AudioBuffer<float> buffer (2, 512);
    constexpr int blocks = 10;

    auto pulled = std::async (std::launch::async, [&]
    {
        bool silent = true;
        for (int block = 0; block < blocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 512);
            f.source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, 512));
            silent = silent && buffer.getMagnitude (0, 512) == 0.0f;
        }
        return silent;
    });
    const bool returned = pulled.wait_for (testing_support::hangGuard) == std::future_status::ready;
    EXPECT_TRUE (returned) << "a live pull waited for the blocked file";
    release.set_value();
    EXPECT_TRUE (pulled.get()) << "what the ring lacks is silence";
    EXPECT_EQ (f.source->getUnderruns(), blocks);
    EXPECT_EQ (f.source->getSilencedSamples(), blocks * 512);
    EXPECT_EQ (f.source->getSamplesReadByPuller(), 0);
    EXPECT_EQ (f.source->getNextReadPosition(), blocks * 512) << "time goes on through the gap";

    // Once the disk answers, the ring catches up and the sound goes on in place.
    ASSERT_TRUE (f.waitForTheRing());
    f.pullAndCheck (buffer, blocks * 512);
}
