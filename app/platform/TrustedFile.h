#pragma once

#include <string>
#include <sys/stat.h>

/*  Files whose content decides what the program runs (the machine-wide key
    file, the effect plug-in libraries) are used only when nobody but root and
    the user running the program can have written them: a regular file owned by
    root or by that user, not writable by group or others.

    The check is made on the opened descriptor, so the file that was checked is
    the file that is read; a symbolic link in the last place of the path is not
    followed. Stateless; any thread.
*/
namespace TrustedFile
{
    /** True when the status describes a regular file that passes the rule. */
    bool isTrusted (const struct stat& status);

    /** Opens the file for reading (close-on-exec) when it passes the rule.
        Returns the descriptor, or -1 with the reason in `reason`. */
    int openForReading (const std::string& path, std::string& reason);

    /** A program the program starts (the ffmpeg tool): every symbolic link on
        the way is followed, and the file it comes to must pass the rule and
        lie in a folder owned by root or the user that neither group nor others
        may write, and so must every folder above it (or be sticky, as /tmp
        is), so that nobody else can put another file or folder in its place
        between the check and the start. `resolved` gets the file the path
        comes to (empty when it comes to nothing); true when that file may be
        started, else the reason. */
    bool checkProgram (const std::string& path, std::string& resolved, std::string& reason);
}
