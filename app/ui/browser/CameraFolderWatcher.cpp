#include "ui/browser/CameraFolderWatcher.h"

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
    existedAtStart = folderExists();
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
    folder = newFolder;
}

bool CameraFolderWatcher::folderExists() const
{
    juce::File current;

    {
        const std::lock_guard<std::mutex> guard (folderLock);
        current = folder;
    }

    return current.getFullPathName().isNotEmpty() && current.exists();
}

void CameraFolderWatcher::run()
{
    const auto watch = shared->generation.load();
    const std::weak_ptr<Shared> weakShared = shared;
    bool existed = existedAtStart.load();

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

        const bool exists = folderExists();

        if (exists != existed)
        {
            juce::MessageManager::callAsync ([weakShared, watch]
            {
                if (auto state = weakShared.lock())
                    if (state->generation.load() == watch && state->onChange != nullptr)
                        state->onChange();
            });

            ++numPosted;
        }

        existed = exists;
    }
}
