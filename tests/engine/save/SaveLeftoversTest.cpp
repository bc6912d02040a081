// A save killed part-way: its ffmpeg dies with it, and a later start removes
// what it staged, beside the destination and in the temporary folder.
#include "SaveTestSupport.h"
#include "platform/StagingFolder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn so the probe inherits this process's environment, including the TMPDIR and
// fake-ffmpeg pid-file variables that the ScopedEnvironment objects set before each spawn.
extern char** environ;

using testing_support::TempFolder;
using save_testing::namesIn;

namespace
{
    // Reads the state letter in /proc/<pid>/stat, which follows the last ')' plus one space, since
    // the command name in parentheses may itself hold spaces or parentheses; for "1234 (ffmpeg) S
    // ..." it finds 'S'. A zombie ('Z') counts as dead because nobody may reap it, and a pid of
    // zero or below is never alive.
    bool isAlive (int pid)
    {
        std::ifstream stat ("/proc/" + std::to_string (pid) + "/stat");
        std::string text;
        if (pid <= 0 || ! std::getline (stat, text))
            return false;
        const auto close = text.rfind (')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    }

    /** Waits for check to hold; the deadline only guards against a hang. */
    bool eventually (const std::function<bool()>& check)
    {
        // Polls every 10 ms for up to 60 seconds; a false return lets the caller's assertion
        // report the hang instead of blocking forever.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! check())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return true;
    }

    /** The save probe, started with its output on a pipe. */
    class SaveProbe
    {
    public:
        // The child's stdout is the pipe's write end and the child closes the read end. The parent
        // closes its write end so that read returns end-of-file once the probe exits. argv[0] must
        // be a full path because posix_spawn does not search PATH. On a failed spawn pid stays -1
        // and end does nothing.
        explicit SaveProbe (const std::vector<std::string>& arguments)
        {
            int fds[2];
            EXPECT_EQ (::pipe (fds), 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
            posix_spawn_file_actions_addclose (&actions, fds[0]);
            std::vector<char*> argv;
            for (const auto& a : arguments)
                argv.push_back (const_cast<char*> (a.c_str()));
            argv.push_back (nullptr);
            EXPECT_EQ (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy (&actions);
            ::close (fds[1]);
            output = fds[0];
        }

        // Kills and reaps the probe if end was not called, so an assertion that returns early
        // leaves no probe running.
        ~SaveProbe()
        {
            end (SIGKILL);
            ::close (output);
        }

        /** Blocks until the probe says it has staged, or ends. */
        std::string firstLine()
        {
            std::string line;
            char c = 0;
            // Reads one byte at a time so nothing after the newline is consumed; at end-of-file it
            // returns whatever was read, possibly empty.
            while (::read (output, &c, 1) == 1 && c != '\n')
                line += c;
            return line;
        }

        // waitpid blocks until the probe exits, so the leftover checks see its final state.
        // Resetting pid makes repeat calls and the destructor no-ops.
        void end (int signal)
        {
            if (pid <= 0)
                return;
            ::kill (pid, signal);
            int status = 0;
            ::waitpid (pid, &status, 0);
            pid = -1;
        }

    private:
        pid_t pid = -1;
        int output = -1;
    };
}

TEST (SaveLeftovers, AKilledSaveLeavesNothingAfterTheNextStartAndItsFfmpegDiesWithIt)
{
    // Each kind of save is ended once by SIGKILL and once by SIGTERM.
    struct Row { const char* what; int signal; const char* destination; };
    const std::vector<Row> rows {
        { "sound", SIGKILL, "out.wav" },
        { "sound", SIGTERM, "out.wav" },
        { "video", SIGKILL, "out.mov" },
        { "video", SIGTERM, "out.mov" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.what) + " killed by " + ::strsignal (row.signal));
        // Fresh folders for each row, so one row's leftovers cannot affect the next.
        TempFolder folder, temporary, state, tool;
        const auto records = state.child ("Staging").getFullPathName().toStdString();
        const auto destination = folder.child (row.destination);
        // Already present beforehand, so the final check proves the interrupted save never
        // replaced it.
        destination.replaceWithText ("the file the user had before");

        const auto ffmpeg = tool.child ("ffmpeg");
        juce::File (juce::String (CORVELA_SOURCE_DIR) + "/tests/fixtures/ffmpeg-never-ends.sh").copyFileTo (ffmpeg);
        ::chmod (ffmpeg.getFullPathName().toRawUTF8(), 0755);
        ::chmod (tool.get().getFullPathName().toRawUTF8(), 0755);
        // The fake tool's pid file, whose path reaches the tool through CORVELA_FAKE_FFMPEG_PIDS.
        const auto pids = tool.child ("pids");

        const testing_support::ScopedEnvironment tmp ("TMPDIR", temporary.get().getFullPathName().toStdString());
        const testing_support::ScopedEnvironment pidsFile ("CORVELA_FAKE_FFMPEG_PIDS", pids.getFullPathName().toStdString());

        SaveProbe probe ({ CORVELA_SAVE_PROBE, records, row.what,
                           testing_support::mediaFile ("video_h264_aac.mov").getFullPathName().toStdString(),
                           destination.getFullPathName().toStdString(), ffmpeg.getFullPathName().toStdString() });

        int toolPid = 0;
        // A sound save is ended once the probe reports "staged". A video save is ended once the
        // fake ffmpeg has written its pid. toolPid stays 0 for sound, which skips the ffmpeg check
        // below.
        if (std::string (row.what) == "sound")
        {
            ASSERT_EQ (probe.firstLine(), "staged");
        }
        else
        {
            ASSERT_TRUE (eventually ([&] { return pids.existsAsFile(); }));
            toolPid = pids.loadFileAsString().getIntValue();
            // Guards against an empty or unparsable pid file, which getIntValue turns into 0.
            ASSERT_GT (toolPid, 0);
        }

        probe.end (row.signal);

        if (toolPid > 0)
        {
            // The process-group kill runs before the expectation, so a surviving tool is still
            // cleaned up when the check fails.
            const bool toolEnded = eventually ([&] { return ! isAlive (toolPid); });
            ::kill (-toolPid, SIGKILL);   // what the stand-in started, which nobody waits for
            EXPECT_TRUE (toolEnded) << "ffmpeg outlived the program";
        }

        // The kill left the staged files.
        EXPECT_GT (namesIn (folder.get()).size() + namesIn (temporary.get()).size(), 1)
            << namesIn (folder.get()).joinIntoString (", ");

        // Afterwards only the user's file may remain beside the destination, and the temporary
        // folder and records folder must both be empty.
        EXPECT_GE (StagingFolder::removeLeftovers (records), 1);
        EXPECT_EQ (namesIn (folder.get()).joinIntoString (", "), row.destination);
        EXPECT_EQ (destination.loadFileAsString(), "the file the user had before");
        EXPECT_EQ (namesIn (temporary.get()).joinIntoString (", "), "");
        EXPECT_EQ (namesIn (juce::File (records)).joinIntoString (", "), "");
    }
}

TEST (SaveLeftovers, OnlyARecordedStagingFolderOfTheUsersOwnIsRemoved)
{
    // What a record names may have been replaced since: only a folder with a
    // staging folder's name, not a link, private to this user, is emptied.
    TempFolder folder, elsewhere, state;
    const auto records = state.child ("Staging");
    ASSERT_TRUE (records.createDirectory());
    ::chmod (records.getFullPathName().toRawUTF8(), 0700);
    // Reached only through the link row, so it proves removal never followed the link.
    elsewhere.child ("precious").replaceWithText ("kept");

    struct Row { const char* what; std::string name; std::function<void (const juce::File&)> make; bool removed; };
    const std::string prefix = StagingFolder::namePrefix;
    const std::vector<Row> rows {
        { "a private folder",        prefix + "abcdefABCDEF", [] (const juce::File& f) { f.createDirectory(); ::chmod (f.getFullPathName().toRawUTF8(), 0700); f.getChildFile ("x.mov").create(); }, true },
        { "a folder open to others", prefix + "abcdefABCDE1", [] (const juce::File& f) { f.createDirectory(); ::chmod (f.getFullPathName().toRawUTF8(), 0755); f.getChildFile ("x.mov").create(); }, false },
        { "a link to a folder",      prefix + "abcdefABCDE2", [&] (const juce::File& f) { elsewhere.get().createSymbolicLink (f, false); }, false },
        { "another name",            ".something-else",       [] (const juce::File& f) { f.createDirectory(); ::chmod (f.getFullPathName().toRawUTF8(), 0700); f.getChildFile ("x.mov").create(); }, false },
    };

    int n = 0;
    for (const auto& row : rows)
    {
        const auto entry = folder.child (juce::String (row.name));
        row.make (entry);
        // Record layout: the text "999999999", the folder path and the entry name, each ended by a
        // NUL byte.
        std::string text = "999999999";
        text += '\0';
        text += folder.get().getFullPathName().toStdString();
        text += '\0';
        text += row.name;
        text += '\0';
        // Records are named 0.record, 1.record and so on, one per row. The temporary stream is
        // flushed and closed at the end of the statement.
        std::ofstream (records.getChildFile (juce::String (n++) + ".record").getFullPathName().toStdString()) << text;
    }

    StagingFolder::removeLeftovers (records.getFullPathName().toStdString());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Removed means nothing of any kind remains at the name. The link check catches a link
        // that the other two checks would follow to its target.
        EXPECT_EQ (! folder.child (juce::String (row.name)).existsAsFile() && ! folder.child (juce::String (row.name)).isDirectory()
                       && ! folder.child (juce::String (row.name)).isSymbolicLink(),
                   row.removed);
    }
    EXPECT_EQ (elsewhere.child ("precious").loadFileAsString(), "kept");
    // Every record is consumed, including those whose entries were refused.
    EXPECT_EQ (namesIn (records).joinIntoString (", "), "");
}
