#include "ui/browser/CameraFolderWatcher.h"

#include <sys/stat.h>

CameraFolderWatcher::CameraFolderWatcher (std::function<void()> onChange, int intervalMs,
                                          std::function<bool()> isBusyToUse)
    : juce::Thread ("CameraFolderWatcher"),
      interval (intervalMs),
      isBusy (std::move (isBusyToUse)),
      shared (std::make_shared<Shared>())
{
    shared->onChange = std::move (onChange);
}

CameraFolderWatcher::~CameraFolderWatcher()
{
    stop();
}

void CameraFolderWatcher::start (const juce::File& newFolder)
{
    stop();
    setFolder (newFolder);
    // Taken here, not on the thread: a change right after the start counts.
    lookAtStart = lookAtFolder();
    ++shared->generation;
    startThread();
}

void CameraFolderWatcher::stop()
{
    // Calls already posted carry the old number and find it changed.
    ++shared->generation;
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void CameraFolderWatcher::setFolder (const juce::File& newFolder)
{
    const std::lock_guard<std::mutex> guard (folderLock);
    if (newFolder != folder)
        ++foldersHandedOver;
    folder = newFolder;
}

CameraFolderWatcher::Look CameraFolderWatcher::lookAtFolder() const
{
    juce::String path;
    Look look;

    {
        const std::lock_guard<std::mutex> guard (folderLock);
        path = folder.getFullPathName();
        look.handedOver = foldersHandedOver;
    }

    // The path's own bytes; the folder on a card and the mount point an
    // unmount leaves behind differ in device and inode.
    struct stat info {};
    if (path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0)
    {
        look.exists = true;
        look.device = (juce::uint64) info.st_dev;
        look.inode = (juce::uint64) info.st_ino;
    }
    return look;
}

void CameraFolderWatcher::run()
{
    const auto watch = shared->generation.load();
    const std::weak_ptr<Shared> weakShared = shared;
    auto before = lookAtStart;

    for (;;)
    {
        wait (interval);

        if (threadShouldExit() || shared->generation.load() != watch)
            return;

        // A look now could only ask for the running scan once more.
        if (isBusy != nullptr && isBusy())
        {
            ++numSkipped;
            continue;
        }

        const auto now = lookAtFolder();

        if (now.handedOver == before.handedOver && ! now.sameFolderAs (before))
        {
            juce::MessageManager::callAsync ([weakShared, watch]
            {
                if (auto state = weakShared.lock())
                    if (state->generation.load() == watch && state->onChange != nullptr)
                        state->onChange();
            });

            ++numPosted;
        }

        before = now;
    }
}
