#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/*  Runs another program and waits for it. The program gets an argument vector
    (never a shell, no PATH search: the first argument is its path), standard
    input and output from /dev/null, default signal handling, none of our file
    descriptors, and a pipe for its error output, of which the last part is
    kept for the error text. It never outlives us: it is killed when our
    process ends (a kill, a crash), through the kernel's parent-death signal,
    which is tied to the calling thread, the one that waits for it. Any
    thread; each call is independent.
*/
namespace ChildProcess
{
    struct Options
    {
        /** How many bytes of the error output are kept (the last ones). */
        size_t errorOutputLimit = 16 * 1024;

        /** Asked about ten times a second while the program runs; true ends it
            (SIGKILL) and the call reports it as cancelled. */
        std::function<bool()> shouldCancel;
    };

    struct Result
    {
        enum class Outcome { exited, signalled, failedToStart, cancelled };

        Outcome outcome = Outcome::failedToStart;
        int exitCode = -1;         // exited
        int signalNumber = 0;      // signalled
        int startError = 0;        // failedToStart: errno of the start
        std::string errorOutput;   // the kept tail of the error output
        std::string program;       // the path that was started

        bool succeeded() const   { return outcome == Outcome::exited && exitCode == 0; }

        /** A sentence for the user: how the program ended, with the last line
            of its error output. */
        std::string describe() const;

        /** The last line of the kept error output, without its line end. */
        std::string lastErrorLine() const;
    };

    Result run (const std::vector<std::string>& arguments, const Options& options = {});
}
