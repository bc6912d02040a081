#pragma once

#include "engine/SinglePictureDecoder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

/*  Reads one picture of a clip (SinglePictureDecoder::pictureAt) on a thread
    of its own and hands it to the message thread, so that a poster frame or a
    snapshot never holds the window while a long group of pictures decodes.

    Threads: start() and the destructor run on the message thread, and so does
    each read's `done`. A new start() stops a read under way, whose `done` then
    never runs; the destructor stops the read and joins its thread. A stop
    reaches the decoder through FFmpeg's interrupt callback, so it ends a read
    at its next blocking step.
*/
class BackgroundPicture final : private juce::AsyncUpdater
{
public:
    /** The picture (null when there is none) and why there is none. */
    using Done = std::function<void (const juce::Image& picture, const juce::String& errorText)>;

    BackgroundPicture() = default;
    ~BackgroundPicture() override;

    void start (const SinglePictureDecoder::Source& source, Done done);

    /** True from start() until its `done` has run. */
    bool isReading() const noexcept     { return done != nullptr; }

private:
    void stopReading();
    void handleAsyncUpdate() override;

    std::thread worker;
    std::atomic<bool> stopRequested { false };
    Done done;                      // message thread only

    std::mutex lock;
    juce::Image picture;            // guarded by lock
    juce::String errorText;         // guarded by lock
    bool finished = false;          // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (BackgroundPicture)
};
