#pragma once

#include "library/ThumbnailFiles.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

/*  Reads the thumbnail pictures that the library screen is about to show, off
    the message thread, each decoded for the width its tile needs.

    A file that an item is known to decode from is read as it is. One named by
    the library file is read only when it lies directly inside the folder the
    request gives (the library's "Thumbnails"); one there that does not decode
    is reported, so that it can be made again from its clip.

    Contract: the message thread calls want() and cancel() and receives the
    results, in batches, through the delivery function on the message thread;
    the worker sees only the requests' copies of ids, files and widths. The
    destructor drops what waits and joins the worker (a read under way, of a
    file of a few megabytes at most, ends first).
*/
class ThumbnailLoader final : private juce::Thread,
                              private juce::AsyncUpdater
{
public:
    struct Request
    {
        int id = 0;
        juce::File file;
        juce::File folder;      // none: read as it is; else it must lie directly inside
        int minWidth = ThumbnailFiles::minDecodedWidth;
    };

    struct Result
    {
        Request request;
        juce::Image picture;    // null: the file gave none
        bool remake = false;    // a file in the folder that did not decode
    };

    /** Takes the results, pictures and all: a picture still held here while
        the cache keeps it would count as shown. */
    using Delivery = std::function<void (std::vector<Result>)>;

    explicit ThumbnailLoader (Delivery delivery);
    ~ThumbnailLoader() override;

    /** Message thread. The pictures wanted now, the most wanted first, in
        place of those still waiting. A request being read, or read and not
        yet delivered, is not read again (unless for a larger width). */
    void want (std::vector<Request> requests);

    /** Message thread. Drops the waiting requests and the results not yet
        delivered; the read under way is not delivered either. */
    void cancel();

    /** Any thread: a request waits or is being read, or a result waits for
        the message thread. */
    bool isBusy() const;

    /** Any thread: how many files the worker has read so far (each one's
        result already waits for the message thread). */
    int getNumRead() const          { return numRead.load(); }

private:
    void run() override;
    void handleAsyncUpdate() override;
    static Result read (const Request& request);
    bool isUnderWay (const Request& request) const;

    const Delivery deliver;

    mutable std::mutex lock;
    std::deque<Request> queue;              // guarded by lock
    std::optional<Request> reading;         // guarded by lock
    std::vector<Result> results;            // guarded by lock
    juce::uint32 generation = 0;            // guarded by lock
    std::atomic<int> numRead { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailLoader)
};
