/*
 * Runs one SinglePictureDecoder::pictureAt call on a worker thread and hands its image and error
 * text to the message thread. The worker leaves them under the mutex and triggers an update, and
 * handleAsyncUpdate takes them, joins the worker and calls the stored done.
 */
#include "engine/BackgroundPicture.h"
#include "platform/FileNames.h"

BackgroundPicture::~BackgroundPicture()
{
    stopReading();
}

void BackgroundPicture::start (const SinglePictureDecoder::Source& source, Done whenDone)
{
    // Joins any earlier worker and clears its done and result, so an older read can never deliver
    // into this one.
    stopReading();
    done = std::move (whenDone);
    stopRequested = false;

    worker = std::thread ([this, source]
    {
        juce::Image read;
        const auto result = SinglePictureDecoder::pictureAt (source.clip, source.decoderSeconds, read,
                                                             [this] { return stopRequested.load(); });
        // A stopped read leaves finished false and triggers nothing.
        if (result.stopped)
            return;
        {
            const std::lock_guard<std::mutex> guard (lock);
            picture = result.hasPicture ? read : juce::Image();
            errorText = FileNames::displayText (result.errorText);
            finished = true;
        }
        triggerAsyncUpdate();
    });
}

void BackgroundPicture::stopReading()
{
    stopRequested = true;
    if (worker.joinable())
        worker.join();
    // The thread is gone, so nothing triggers an update after this.
    cancelPendingUpdate();
    const std::lock_guard<std::mutex> guard (lock);
    finished = false;
    picture = {};
    done = nullptr;
}

void BackgroundPicture::handleAsyncUpdate()
{
    juce::Image read;
    juce::String why;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! finished)
            return;
        finished = false;
        read = std::move (picture);
        picture = {};
        why = errorText;
    }
    // The thread has handed over its result and is ending.
    if (worker.joinable())
        worker.join();

    // done is cleared before the call, so isReading is false inside it and the callback may start
    // another read.
    auto whenDone = std::move (done);
    done = nullptr;
    if (whenDone != nullptr)
        whenDone (read, why);
}
