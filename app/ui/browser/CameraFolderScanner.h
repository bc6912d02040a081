#pragma once

#include "ui/NewestRequestWorker.h"

#include <juce_core/juce_core.h>

#include <functional>

/*  Lists the clips in the camera's folder off the message thread.

    Contract: the message thread creates the scanner, asks for scans, cancels
    them and destroys it (the destructor cancels, signals the worker and joins
    it). The worker sees only the folder it was given and writes only its
    result; the result reaches the owner's callback on the message thread, and
    only when no newer scan or cancel came in between and the scanner exists.

    The walk never follows a link to a folder, enters each folder (device and
    inode) once, never opens anything but folders, and stops at a depth and an
    entry count, so a card with link loops, a FIFO or the whole file system
    ends in bounded time.
*/
struct CameraScanLimits
{
    int maxDepth = 16;          // folders below the camera folder
    int maxEntries = 100000;    // directory entries looked at
};

class CameraFolderScanner final
{
public:
    using Limits = CameraScanLimits;

    using ShouldStop = std::function<bool()>;
    using Walker = std::function<juce::Array<juce::File> (const juce::File&, const Limits&, const ShouldStop&)>;
    using ClipsFound = std::function<void (const juce::Array<juce::File>&)>;

    /** clipsFound runs on the message thread. The walker runs on the worker
        (another one than findClips only in tests). */
    explicit CameraFolderScanner (ClipsFound clipsFound, Limits limits = {}, Walker walker = findClips);

    /** Message thread. Drops any scan asked for earlier and lists folder's
        clips anew. */
    void scan (const juce::File& folder)    { worker.ask (folder); }

    /** Message thread. Drops any scan asked for; nothing more is delivered
        until the next scan. */
    void cancel()                           { worker.cancel(); }

    /** Message thread. True from a scan's request until its clips were
        delivered or it was cancelled. */
    bool isPending() const                  { return worker.isPending(); }

    /** Any thread. True while the worker has a scan to do or is doing one. */
    bool isScanning() const                 { return worker.isWorking(); }

    /** The media files ("*.wav;*.mp3;*.mov;*.m4a", any case, names not
        beginning with ".") that are regular files, or links to regular files,
        in folder and the folders below it, depth first in directory order.
        Returns what was found so far when shouldStop answers true. */
    static juce::Array<juce::File> findClips (const juce::File& folder, const Limits& limits, const ShouldStop& shouldStop);

    /** Whether a file's name (read as bytes) is one of a camera's clips. */
    static bool isClipName (const juce::File& file);

private:
    NewestRequestWorker<juce::File, juce::Array<juce::File>> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CameraFolderScanner)
};
