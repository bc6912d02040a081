#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/*  Notices when the camera's folder appears, goes away or becomes another
    folder at the same path (a card unmounted from a mount point that stays
    behind, empty; another card mounted there): a thread of its own looks
    once per interval and, when the answer changed, posts the owner's
    callback to the message thread.

    Contract: the message thread starts, stops and destroys the watcher (the
    destructor signals the thread and joins it; the thread never waits for the
    message thread, so this cannot deadlock). The thread reads only the folder
    (a copy taken under a lock) and asks isBusy, which must answer from any
    thread: while it says a scan runs, the thread skips its looks, so a scan
    is never asked for on top of one still running. A posted call runs only
    while the watcher still exists and is still in the watch it was posted
    for: each start is a new watch with a new generation number.
*/
class CameraFolderWatcher final : private juce::Thread
{
public:
    /** onChange runs on the message thread; isBusy (optional) on the
        watcher's thread. */
    explicit CameraFolderWatcher (std::function<void()> onChange, int intervalMs = 1000,
                                  std::function<bool()> isBusy = {});
    ~CameraFolderWatcher() override;

    /** Message thread. Ends any earlier watch and starts a new one for the
        folder; "before" is the folder as it is now. */
    void start (const juce::File& folder);

    /** Message thread. Ends the watch and waits for the thread; calls already
        posted for it do nothing. */
    void stop();

    /** Message thread. The folder a running watch looks at from now on; its
        first look there is taken as it was (the owner lists a folder it
        hands over itself). */
    void setFolder (const juce::File& folder);

    bool isWatching() const     { return isThreadRunning(); }

    /** How many changes the thread has posted so far. Any thread. */
    int getNumPosted() const    { return numPosted.load(); }

    /** How many looks the thread has left out while busy so far. Any thread. */
    int getNumSkipped() const   { return numSkipped.load(); }

    /** The current watch's number; 0 before the first start. */
    juce::uint32 getGeneration() const      { return shared->generation.load(); }

private:
    struct Shared
    {
        std::function<void()> onChange;
        std::atomic<juce::uint32> generation { 0 };
    };

    /** Whether the folder is there, and which one it is; `handedOver`
        counts the folders given to setFolder. */
    struct Look
    {
        bool exists = false;
        juce::uint64 device = 0, inode = 0;
        juce::uint32 handedOver = 0;

        bool sameFolderAs (const Look& other) const
        {
            return exists == other.exists && device == other.device && inode == other.inode;
        }
    };

    void run() override;
    Look lookAtFolder() const;

    const int interval;
    const std::function<bool()> isBusy;
    std::atomic<int> numPosted { 0 };
    std::atomic<int> numSkipped { 0 };
    std::shared_ptr<Shared> shared;

    Look lookAtStart;                   // written before the thread starts, read by it

    mutable std::mutex folderLock;
    juce::File folder;                  // guarded by folderLock
    juce::uint32 foldersHandedOver = 0; // guarded by folderLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CameraFolderWatcher)
};
