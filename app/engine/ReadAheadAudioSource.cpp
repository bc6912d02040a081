#include "engine/ReadAheadAudioSource.h"

ReadAheadAudioSource::ReadAheadAudioSource (std::unique_ptr<juce::AudioFormatReader> forBackground,
                                            std::unique_ptr<juce::AudioFormatReader> forPuller,
                                            juce::TimeSliceThread& backgroundThread)
    : backgroundReader (std::move (forBackground)),
      pullerReader (std::move (forPuller)),
      thread (backgroundThread),
      totalLength (pullerReader->lengthInSamples)
{
    for (int i = 0; i < chunkCount; ++i)
    {
        chunks.push_back (std::make_unique<Chunk>());
        emptyChunks.push (chunks.back().get());
    }
    thread.addTimeSliceClient (this);
}

ReadAheadAudioSource::~ReadAheadAudioSource()
{
    // Waits for a slice in progress to end.
    thread.removeTimeSliceClient (this);
}

void ReadAheadAudioSource::setNextReadPosition (juce::int64 position)
{
    // The background thread notices within one slice; until then the puller
    // reads the new place itself. (Waking the thread would take its lock.)
    nextPlayPosition = position;
    generation.fetch_add (1);
}

void ReadAheadAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto position = nextPlayPosition.load();
    const auto wanted = generation.load();
    int done = 0;

    while (done < info.numSamples)
    {
        if (current == nullptr && (current = filledChunks.pop()) == nullptr)
            break;

        const auto at = position + done;
        const auto chunkEnd = current->start + chunkSamples;
        if (current->generation != wanted || chunkEnd <= at)
        {
            recycle (std::exchange (current, nullptr));   // from before a seek, or passed by
            continue;
        }
        if (current->start > at)
            break;   // the ring starts later: the gap is read directly

        const int offset = (int) (at - current->start);
        const int k = juce::jmin (info.numSamples - done, chunkSamples - offset);
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->copyFrom (c, info.startSample + done, current->samples, juce::jmin (c, 1), offset, k);
        done += k;
        if (offset + k == chunkSamples)
            recycle (std::exchange (current, nullptr));
    }

    if (done < info.numSamples)
        fillTheGap (info, done, position + done);

    // A seek from another thread meanwhile keeps its position.
    auto expected = position;
    nextPlayPosition.compare_exchange_strong (expected, position + info.numSamples);
}

void ReadAheadAudioSource::fillTheGap (const juce::AudioSourceChannelInfo& info, int offset, juce::int64 from)
{
    if (rendering.load (std::memory_order_relaxed))
    {
        readDirectly (info, offset, from);
        return;
    }
    const int n = info.numSamples - offset;
    info.buffer->clear (info.startSample + offset, n);
    if (from < totalLength)   // the end of the file is no underrun
    {
        underruns.fetch_add (1, std::memory_order_relaxed);
        silencedSamples.fetch_add (n, std::memory_order_relaxed);
    }
}

void ReadAheadAudioSource::readDirectly (const juce::AudioSourceChannelInfo& info, int offset, juce::int64 from)
{
    const int n = info.numSamples - offset;
    samplesReadByPuller.fetch_add (n);
    if (from >= totalLength || from + n <= 0)
    {
        info.buffer->clear (info.startSample + offset, n);
        return;
    }
    // Mono files sound on both channels, as the framework's reader source plays them.
    pullerReader->read (info.buffer, info.startSample + offset, n, from, true, true);
}

int ReadAheadAudioSource::useTimeSlice()
{
    const auto wanted = generation.load();
    const auto playing = nextPlayPosition.load();
    if (wanted != fillGeneration || fillPosition < playing)
    {
        fillGeneration = wanted;
        fillPosition = playing;
    }

    if (fillPosition >= totalLength)
        return 20;
    Chunk* chunk = emptyChunks.pop();
    if (chunk == nullptr)
        return 10;   // the ring is full

    chunk->samples.clear();
    backgroundReader->read (&chunk->samples, 0, chunkSamples, fillPosition, true, true);
    chunk->start = fillPosition;
    chunk->generation = wanted;
    fillPosition += chunkSamples;

    if (generation.load() != wanted || ! filledChunks.push (chunk))
        emptyChunks.push (chunk);
    return 0;
}
