/*
 * Runs first-picture reads of video clips on a fixed pool of threads sharing one queue under one
 * mutex. submit queues a job and returns it as a shared ticket. A worker pops the job, runs read
 * outside the lock, then stores the result and sets done under the lock and wakes every taker.
 * take blocks until done and moves the result out of the job.
 */
#include "library/ClipPictureWorkers.h"

#include "library/ThumbnailFiles.h"

#include <juce_graphics/juce_graphics.h>

struct ClipPictureWorkers::Job
{
    juce::File clip;
    bool done = false;   // guarded by the workers' lock
    Picture picture;
};

ClipPictureWorkers::Picture ClipPictureWorkers::read (const juce::File& clip, juce::Image& fullSize,
                                                      const std::function<bool()>& stop)
{
    // What the item shows is the file read back at the library's size, a
    // fraction of the full picture's memory.
    Picture result;
    result.probe = SinglePictureDecoder::firstPicture (clip, fullSize, stop);

    if (result.probe.hasPicture)
    {
        {
            juce::MemoryOutputStream encoded (result.jpeg, false);
            if (! juce::JPEGImageFormat().writeImageToStream (fullSize, encoded))
                result.jpeg.reset();
        }

        // A failed decode empties jpeg too, so an empty jpeg means no usable thumbnail even when
        // probe reports a picture.
        result.picture = ThumbnailFiles::decode (result.jpeg);
        if (! result.picture.isValid())
            result.jpeg.reset();
    }

    return result;
}

ClipPictureWorkers::ClipPictureWorkers (int numWorkers, std::function<bool()> stop)
    : shouldStop (std::move (stop))
{
    // jmax gives at least one thread, so a count of 0 or less still serves the queue.
    for (int i = 0; i < juce::jmax (1, numWorkers); ++i)
        workers.emplace_back ([this] { work(); });
}

ClipPictureWorkers::~ClipPictureWorkers()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        queue.clear();
    }

    workWaiting.notify_all();

    for (auto& worker : workers)
        worker.join();
}

ClipPictureWorkers::Ticket ClipPictureWorkers::submit (const juce::File& clip)
{
    auto job = std::make_shared<Job>();
    job->clip = clip;

    {
        const std::lock_guard<std::mutex> guard (lock);
        queue.push_back (job);
    }

    workWaiting.notify_one();
    return job;
}

bool ClipPictureWorkers::isDone (const Ticket& ticket) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ticket->done;
}

ClipPictureWorkers::Picture ClipPictureWorkers::take (const Ticket& ticket)
{
    std::unique_lock<std::mutex> guard (lock);
    jobDone.wait (guard, [&] { return ticket->done; });
    return std::move (ticket->picture);
}

void ClipPictureWorkers::work()
{
    juce::Image scratch;

    for (;;)
    {
        Ticket job;
        {
            std::unique_lock<std::mutex> guard (lock);
            workWaiting.wait (guard, [this] { return stopping || ! queue.empty(); });

            // Stopping wins over any queued job.
            if (stopping)
                return;

            job = std::move (queue.front());
            queue.pop_front();
        }

        // Reading outside the lock keeps the other workers and the submitting thread from waiting;
        // scratch lives per worker so its memory is reused.
        auto picture = read (job->clip, scratch, shouldStop);

        {
            const std::lock_guard<std::mutex> guard (lock);
            job->picture = std::move (picture);
            job->done = true;
        }

        jobDone.notify_all();
    }
}
