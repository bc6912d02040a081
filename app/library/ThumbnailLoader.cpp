/*
 * Runs one worker thread that takes requests from the front of a queue, reads each through
 * ThumbnailFiles and hands the results to the message thread in batches through the async update.
 * One lock guards the queue, the request being read, the waiting results and a generation counter.
 * cancel() and the destructor raise the generation, so a read already under way is dropped rather
 * than delivered.
 */
#include "library/ThumbnailLoader.h"

namespace
{
    // A read serves a request for the same id and file when it was decoded for at least as many
    // pixels: a 400-pixel read covers a 200-pixel request but not a 600-pixel one.
    bool covers (const ThumbnailLoader::Request& done, const ThumbnailLoader::Request& wanted)
    {
        return done.id == wanted.id && done.file == wanted.file && done.minWidth >= wanted.minWidth;
    }
}

ThumbnailLoader::ThumbnailLoader (Delivery delivery)
    : juce::Thread ("ThumbnailLoader"),
      deliver (std::move (delivery))
{
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.clear();
        ++generation;
    }

    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    // After the join nothing can trigger another update, so cancelling the pending one means no
    // delivery runs once the loader is gone.
    cancelPendingUpdate();
}

bool ThumbnailLoader::isUnderWay (const Request& request) const
{
    // Callers hold lock; reading and results are read here without taking it.
    if (reading.has_value() && covers (*reading, request))
        return true;

    for (const auto& result : results)
        if (covers (result.request, request))
            return true;

    return false;
}

void ThumbnailLoader::want (std::vector<Request> requests)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.clear();

        for (auto& request : requests)
            if (request.file != juce::File() && ! isUnderWay (request))
                queue.push_back (std::move (request));

        if (queue.empty())
            return;
    }

    if (! isThreadRunning())
        startThread();

    notify();
}

void ThumbnailLoader::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    queue.clear();
    results.clear();
    ++generation;
}

bool ThumbnailLoader::isBusy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ! queue.empty() || reading.has_value() || ! results.empty();
}

ThumbnailLoader::Result ThumbnailLoader::read (const Request& request)
{
    Result result { request, {}, false };
    const bool named = request.folder != juce::File();

    // A path from the library file may name anything: only our own folder is read.
    if (named && ! ThumbnailFiles::isDirectlyInside (request.file, request.folder))
        return result;

    result.picture = ThumbnailFiles::read (request.file, request.minWidth);

    // Cut short by a crash, or something else in its place (a FIFO is never
    // opened for reading): made again from the clip. A missing one is not.
    result.remake = named && ! result.picture.isValid()
                    && request.file.exists() && ! request.file.isDirectory();
    return result;
}

void ThumbnailLoader::run()
{
    while (! threadShouldExit())
    {
        Request request;
        juce::uint32 requestGeneration = 0;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (! queue.empty())
            {
                request = queue.front();
                queue.pop_front();
                reading = request;
                requestGeneration = generation;
            }
        }

        // An empty file means the queue was empty, since want() never queues one; the worker
        // sleeps until the next notify().
        if (request.file == juce::File())
        {
            wait (-1);
            continue;
        }

        auto result = read (request);

        {
            const std::lock_guard<std::mutex> guard (lock);
            reading.reset();

            // A result from before a cancel() is dropped, yet numRead still counts the read.
            if (generation == requestGeneration)
                results.push_back (std::move (result));

            ++numRead;
        }

        triggerAsyncUpdate();
    }
}

void ThumbnailLoader::handleAsyncUpdate()
{
    std::vector<Result> done;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // The swap takes every waiting result under the lock, and delivery runs after the lock is
        // released.
        done.swap (results);
    }

    if (! done.empty() && deliver != nullptr)
        deliver (std::move (done));
}
