#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

/*  A worker thread that does one job at a time for the message thread, where
    only the newest request counts: a request replaces any earlier one, and a
    job overtaken by a newer request or a cancel is told to stop and its
    result dropped. (Reading a folder for a view that has moved on.)

    Contract: the message thread creates the worker, asks, cancels and destroys
    it (the destructor cancels, signals the thread and joins it). The job runs
    on the worker with only its request; its result reaches the delivery on
    the message thread, and only when no newer request or cancel came in
    between and the worker still exists.
*/
template <typename Request, typename Result>
class NewestRequestWorker final : private juce::Thread,
                                  private juce::AsyncUpdater
{
public:
    using ShouldStop = std::function<bool()>;
    using Job = std::function<Result (const Request&, const ShouldStop&)>;
    using Delivery = std::function<void (const Request&, Result)>;

    /** job runs on the worker, delivery on the message thread. */
    NewestRequestWorker (const juce::String& threadName, Job jobToRun, Delivery deliveryToUse)
        : juce::Thread (threadName), job (std::move (jobToRun)), delivery (std::move (deliveryToUse))
    {
    }

    ~NewestRequestWorker() override
    {
        cancel();
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    /** Message thread. Drops any request made earlier and asks for this one. */
    void ask (Request request)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            waiting = std::move (request);
            waitingGeneration = ++generation;
            result.reset();
            busy = true;
        }

        pending = true;
        cancelPendingUpdate();

        if (! isThreadRunning())
            startThread();

        notify();
    }

    /** Message thread. Drops any request made; nothing more is delivered
        until the next one. */
    void cancel()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            ++generation;
            waiting.reset();
            result.reset();
        }

        pending = false;
        cancelPendingUpdate();
    }

    /** Message thread. True from a request until its result was delivered
        or it was cancelled. */
    bool isPending() const      { return pending; }

    /** Any thread. True while the worker has a request to do or is doing one. */
    bool isWorking() const      { return busy.load(); }

private:
    struct Done
    {
        juce::uint32 generation = 0;
        Request request;
        Result result;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            std::optional<Request> request;
            juce::uint32 jobGeneration = 0;

            {
                const std::lock_guard<std::mutex> guard (lock);

                if (waiting.has_value())
                {
                    request = std::move (waiting);
                    waiting.reset();
                    jobGeneration = waitingGeneration;
                }
                else
                {
                    busy = false;
                }
            }

            if (! request.has_value())
            {
                wait (-1);
                continue;
            }

            auto done = job (*request, [this, jobGeneration]
            {
                return threadShouldExit() || generation.load() != jobGeneration;
            });

            {
                const std::lock_guard<std::mutex> guard (lock);

                if (generation.load() != jobGeneration)
                    continue;

                result = Done { jobGeneration, std::move (*request), std::move (done) };
            }

            triggerAsyncUpdate();
        }
    }

    void handleAsyncUpdate() override
    {
        std::optional<Done> arrived;

        {
            const std::lock_guard<std::mutex> guard (lock);
            std::swap (arrived, result);
        }

        if (! arrived.has_value() || arrived->generation != generation.load())
            return;

        pending = false;

        if (delivery != nullptr)
            delivery (arrived->request, std::move (arrived->result));
    }

    const Job job;
    const Delivery delivery;

    std::atomic<juce::uint32> generation { 0 };
    std::atomic<bool> busy { false };
    bool pending = false;                       // message thread only

    std::mutex lock;
    std::optional<Request> waiting;             // guarded by lock
    juce::uint32 waitingGeneration = 0;         // guarded by lock
    std::optional<Done> result;                 // guarded by lock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewestRequestWorker)
};
