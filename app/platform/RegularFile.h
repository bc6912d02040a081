#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/*  Opening a user's file for reading: a FIFO or a device named like a media
    file would hold open() in the kernel until a writer appears, where no
    cancel can reach it. Everything here refuses anything but a regular file
    before it waits on it. Stateless; any thread.
*/
namespace RegularFile
{
    /** Why a path that is not a regular file is refused. */
    constexpr const char* notRegularText = "It is not a regular file.";

    /** True when the path (links followed) names an existing regular file;
        otherwise false with the reason. For libraries that open the path
        themselves; the open that follows should still not wait (FFmpeg's is
        given a regular file only, and a swap after the check is the user's own). */
    bool check (const std::string& path, std::string& reason);

    /** Opens the path for reading (close-on-exec) without waiting on a FIFO
        or device, and keeps it only when the opened file is a regular file.
        Returns the descriptor, or -1 with the reason. */
    int openForReading (const std::string& path, std::string& reason);

    /** A stream over openForReading's descriptor; null with the reason when
        the file is not a regular file or cannot be opened. */
    std::unique_ptr<juce::InputStream> createInputStream (const juce::File& file, std::string& reason);
}
