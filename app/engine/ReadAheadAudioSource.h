#pragma once

#include "engine/FreeList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

/*  A file's sound read ahead on a background thread into a ring of chunks, so
    that the thread pulling sound copies from memory instead of waiting for the
    disk. A live puller (the audio device) never touches the file: what the
    ring does not hold yet (right after a seek, or when the disk is slow) is
    silence, counted as an underrun. A render, where nobody listens in real
    time, reads the missing part itself with a reader of its own, so a saved
    file has no gaps; the two threads never share a reader or a lock.
    Who writes: the background thread fills chunks; the puller consumes them.
    setNextReadPosition may come from any thread while no pull runs, or from
    the puller itself; setRendering only from the puller, before its pull.
    Who destroys: the owner, after removing it from the background thread
    (the destructor does so).
*/
class ReadAheadAudioSource final : public juce::PositionableAudioSource,
                                   private juce::TimeSliceClient
{
public:
    /** Both readers read the same file: one for the background thread, one for
        the puller. The thread must outlive this source. */
    ReadAheadAudioSource (std::unique_ptr<juce::AudioFormatReader> forBackground,
                          std::unique_ptr<juce::AudioFormatReader> forPuller,
                          juce::TimeSliceThread& backgroundThread);
    ~ReadAheadAudioSource() override;

    void prepareToPlay (int, double) override {}
    void releaseResources() override {}

    /** Live: allocates nothing, takes no lock and never reads the file.
        Rendering: reads what the ring lacks on the calling thread. */
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    /** Whether the pulls that follow are a render (false: live, the default). The puller. */
    void setRendering (bool isRendering)                { rendering.store (isRendering, std::memory_order_relaxed); }

    void setNextReadPosition (juce::int64 position) override;
    juce::int64 getNextReadPosition() const override   { return nextPlayPosition.load(); }
    juce::int64 getTotalLength() const override         { return totalLength; }
    bool isLooping() const override                     { return false; }

    /** Chunks read ahead and waiting for the puller. */
    int getReadAheadChunks() const                      { return filledChunks.size(); }
    /** Samples read from the file by a rendering puller itself (the ring had none). */
    juce::int64 getSamplesReadByPuller() const          { return samplesReadByPuller.load(); }
    /** Live pulls that the ring could not fill, and the samples left silent. */
    int getUnderruns() const                            { return underruns.load(); }
    juce::int64 getSilencedSamples() const              { return silencedSamples.load(); }

    static constexpr int chunkSamples = 4096;
    static constexpr int chunkCount = 16;

private:
    struct Chunk
    {
        juce::AudioBuffer<float> samples { 2, chunkSamples };
        juce::int64 start = 0;
        juce::uint32 generation = 0;
    };

    int useTimeSlice() override;
    void readDirectly (const juce::AudioSourceChannelInfo& info, int offset, juce::int64 from);
    void fillTheGap (const juce::AudioSourceChannelInfo& info, int offset, juce::int64 from);
    void recycle (Chunk* chunk)   { emptyChunks.push (chunk); }

    std::unique_ptr<juce::AudioFormatReader> backgroundReader, pullerReader;
    juce::TimeSliceThread& thread;
    const juce::int64 totalLength;

    std::vector<std::unique_ptr<Chunk>> chunks;
    FreeList<Chunk> filledChunks { chunkCount }, emptyChunks { chunkCount };
    Chunk* current = nullptr;   // the puller's

    std::atomic<juce::int64> nextPlayPosition { 0 };
    std::atomic<juce::uint32> generation { 0 };   // bumped by every seek
    juce::int64 fillPosition = 0;                  // the background thread's
    juce::uint32 fillGeneration = 0;
    std::atomic<juce::int64> samplesReadByPuller { 0 };
    std::atomic<bool> rendering { false };   // set by whichever thread pulls
    std::atomic<int> underruns { 0 };
    std::atomic<juce::int64> silencedSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadAheadAudioSource)
};
