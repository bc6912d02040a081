#pragma once

#include "ui/NewestRequestWorker.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string>
#include <vector>

/*  Reads the folder a file chooser shows, off the message thread: a folder on
    a slow or stuck drive never holds the window. Each entry keeps its name's
    bytes (FolderEntries), so a name that is not UTF-8 is listed like any other.

    Contract: the message thread creates the reader, asks for folders and
    destroys it (the destructor joins the worker); only the newest folder
    asked for reaches the callback, on the message thread.
*/
class FolderReader final
{
public:
    struct Entry
    {
        std::string name;          // bytes
        bool isFolder = false;     // a link to a folder is one
        juce::int64 size = 0;
        juce::Time modified;
    };

    /** More entries than this are not listed (a folder of millions ends the
        read in bounded time). */
    static constexpr int maxEntries = 100000;

    using Delivered = std::function<void (const std::string& folder, std::vector<Entry>)>;

    /** delivered runs on the message thread. */
    explicit FolderReader (Delivered delivered);

    /** Message thread. Drops any read asked for earlier and reads folder
        (its path as bytes). */
    void read (const std::string& folder)   { worker.ask (folder); }

    /** Message thread. True from a read's request until its entries were delivered. */
    bool isReading() const                  { return worker.isPending(); }

    /** The entries of folder that are not hidden (names beginning with "."),
        in directory order; stops early when shouldStop answers true. Any thread. */
    static std::vector<Entry> list (const std::string& folder, const std::function<bool()>& shouldStop);

private:
    NewestRequestWorker<std::string, std::vector<Entry>> worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderReader)
};
