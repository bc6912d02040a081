#pragma once

#include "engine/SinglePictureDecoder.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/*  Reads video clips' first pictures and encodes them as thumbnails on
    worker threads of its own, so that an import copies the next clips
    meanwhile.

    Contract: one thread (the import's) submits and takes; a worker sees only
    its job's file. shouldStop is asked on the workers. The destructor drops
    the jobs not started and joins every worker (a job under way ends first;
    shouldStop cuts its reads short).
*/
class ClipPictureWorkers final
{
public:
    struct Picture
    {
        SinglePictureDecoder::Result probe;   // whether the clip opens
        juce::MemoryBlock jpeg;            // its first picture as a thumbnail file; empty when none
        juce::Image picture;               // that file's picture as the library reads it back
    };

    /** The work of one job, on the calling thread. The full-size picture is
        only encoded: it is drawn into scratch, whose memory serves the next
        clip of the same size. */
    static Picture read (const juce::File& clip, juce::Image& scratch, const std::function<bool()>& shouldStop);

    ClipPictureWorkers (int numWorkers, std::function<bool()> shouldStop);
    ~ClipPictureWorkers();

    struct Job;
    using Ticket = std::shared_ptr<Job>;

    Ticket submit (const juce::File& clip);
    bool isDone (const Ticket& ticket) const;

    /** Waits for the job and hands its result over. */
    Picture take (const Ticket& ticket);

private:
    void work();

    const std::function<bool()> shouldStop;
    mutable std::mutex lock;
    std::condition_variable workWaiting, jobDone;
    std::deque<Ticket> queue;   // guarded by lock
    bool stopping = false;      // guarded by lock
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE (ClipPictureWorkers)
};
