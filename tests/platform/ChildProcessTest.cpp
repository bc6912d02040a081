// The child-process runner: argument vectors, exit codes, start failures,
// error output, cancelling.
#include "platform/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Outcome = ChildProcess::Result::Outcome;

namespace
{
    /** Ends a child that would hang the test; never decides a result. */
    ChildProcess::Options guarded()
    {
        // Each call starts its own 60-second deadline; the lambda captures it by value, so the
        // options can be copied freely.
        ChildProcess::Options options;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        options.shouldCancel = [deadline] { return std::chrono::steady_clock::now() > deadline; };
        return options;
    }

    ChildProcess::Result shell (const std::string& script, ChildProcess::Options options = guarded())
    {
        // The script goes to sh as a single argument after -c.
        return ChildProcess::run ({ "/bin/sh", "-c", script }, options);
    }
}

TEST (ChildProcess, ReportsHowTheProgramEnded)
{
    testing_support::TempFolder folder;
    const auto notExecutable = folder.child ("plain").getFullPathName().toStdString();
    const auto notAProgram = folder.child ("text").getFullPathName().toStdString();
    // "plain" has a shebang but no execute bit, giving EACCES. "text" is executable but neither a
    // binary nor a script, giving ENOEXEC.
    folder.child ("plain").replaceWithText ("#!/bin/sh\n");
    folder.child ("text").replaceWithText ("just text\n");
    ::chmod (notExecutable.c_str(), 0644);
    ::chmod (notAProgram.c_str(), 0755);

    struct Row { std::vector<std::string> arguments; Outcome outcome; int code; };
    const std::vector<Row> rows {
        { { "/bin/true" },                          Outcome::exited,        0 },
        { { "/bin/sh", "-c", "exit 3" },            Outcome::exited,        3 },
        { { "/bin/sh", "-c", "kill -KILL $$" },     Outcome::signalled,     SIGKILL },
        { { "/nonexistent/ffmpeg" },                Outcome::failedToStart, ENOENT },
        { { notExecutable },                        Outcome::failedToStart, EACCES },
        { { notAProgram },                          Outcome::failedToStart, ENOEXEC },
        { { "" },                                   Outcome::failedToStart, ENOENT },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.arguments.front());
        const auto result = ChildProcess::run (row.arguments, guarded());
        EXPECT_EQ (result.outcome, row.outcome);
        // Compares the field that matches the expected outcome: the exit code, the signal number,
        // or the errno from the start attempt.
        const int code = row.outcome == Outcome::exited ? result.exitCode
                       : row.outcome == Outcome::signalled ? result.signalNumber : result.startError;
        EXPECT_EQ (code, row.code);
        // Success means exactly one case: the program exited with code 0.
        EXPECT_EQ (result.succeeded(), row.outcome == Outcome::exited && row.code == 0);
    }
}

TEST (ChildProcess, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    testing_support::TempFolder folder;
    const auto marker = folder.child ("ran");
    // Every shell metacharacter here would create the marker file if any shell parsed the
    // argument.
    const std::string hostile = "a b \"q\" 'q' ; touch " + marker.getFullPathName().toStdString()
                              + " $(touch " + marker.getFullPathName().toStdString() + ") `id` * \\";

    const auto result = ChildProcess::run ({ "/usr/bin/printf", "%s", hostile }, guarded());
    ASSERT_TRUE (result.succeeded()) << result.describe();

    // printf wrote to /dev/null; this run shows the text arrived whole.
    const auto echoed = ChildProcess::run ({ "/bin/sh", "-c", "printf %s \"$1\" >&2", "sh", hostile }, guarded());
    EXPECT_EQ (echoed.errorOutput, hostile);
    EXPECT_FALSE (marker.exists());
}

TEST (ChildProcess, InputIsEmptyAndOutputDiscarded)
{
    // Our standard input becomes a pipe nobody writes to: a child reading it
    // would wait until the guard ends it.
    int quiet[2];
    // The test keeps the write end quiet[1] open, so a child reading this pipe would never see
    // end-of-file.
    ASSERT_EQ (::pipe (quiet), 0);
    const int savedInput = ::dup (0);
    ::dup2 (quiet[0], 0);
    // The first cat and the second cat must both see an empty input at once for the output to read
    // "read 0".
    const auto result = shell ("cat; n=$(cat | wc -c); echo \"read $n\" >&2; echo out");
    ::dup2 (savedInput, 0);
    for (const int fd : { savedInput, quiet[0], quiet[1] })
        ::close (fd);

    EXPECT_TRUE (result.succeeded());
    EXPECT_EQ (result.errorOutput, "read 0\n");
}

TEST (ChildProcess, KeepsTheLastPartOfALongErrorOutput)
{
    auto options = guarded();
    options.errorOutputLimit = 1000;
    const auto result = shell ("head -c 300000 /dev/zero | tr '\\0' x >&2; echo >&2; echo 'the last line' >&2; exit 1",
                               options);
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_LE (result.errorOutput.size(), 1000u);
    // "the last line\n" is 14 characters, so the output's tail must be exactly that line.
    EXPECT_EQ (result.errorOutput.substr (result.errorOutput.size() - 14), "the last line\n");
    EXPECT_NE (result.describe().find ("exit code 1): the last line"), std::string::npos) << result.describe();
}

TEST (ChildProcess, OurDescriptorsAreNotInherited)
{
    testing_support::TempFolder folder;
    // Opened without O_CLOEXEC, this descriptor stays open across exec unless the runner closes
    // it.
    const int fd = ::open (folder.child ("open").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT, 0600);   // no O_CLOEXEC
    ASSERT_GE (fd, 3);
    // The shell's own /proc/self/fd shows which descriptors it received.
    const auto result = shell ("if [ -e /proc/self/fd/" + std::to_string (fd) + " ]; then echo leaked >&2; fi");
    ::close (fd);
    EXPECT_EQ (result.errorOutput, "");
}

TEST (ChildProcess, CancellingEndsTheProgramAndWhatItStarted)
{
    testing_support::TempFolder folder;
    const auto started = folder.child ("started");
    ChildProcess::Options options;
    // Cancels as soon as the shell has written the background sleep's pid, so no deadline is
    // involved here.
    options.shouldCancel = [&started] { return started.exists(); };

    // The shell's own child keeps the error pipe open after the shell is gone.
    const auto result = shell ("sleep 600 & echo $! > '" + started.getFullPathName().toStdString() + "'; wait", options);
    EXPECT_EQ (result.outcome, Outcome::cancelled);

    const int sleeper = started.loadFileAsString().getIntValue();
    ASSERT_GT (sleeper, 0);
    // SIGKILL lands when the sleeper is next scheduled: wait for that (the
    // deadline only guards against a hang). Gone, or a zombie waiting for its
    // new parent, counts as ended.
    auto alive = [sleeper]
    {
        const auto stat = juce::File ("/proc/" + juce::String (sleeper) + "/stat").loadFileAsString();
        // In /proc/PID/stat the state letter is the first field after the last ')', because the
        // command name in parentheses may itself contain ')'. 'Z' marks a zombie.
        return stat.isNotEmpty() && stat.fromLastOccurrenceOf (")", false, false).trim()[0] != 'Z';
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (alive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_FALSE (alive());
}

TEST (ChildProcess, AnIgnoredSignalIsDefaultAgainInTheChild)
{
    // An ignored disposition normally survives exec, so this checks that the child gets SIGTERM's
    // default action back.
    const auto previous = std::signal (SIGTERM, SIG_IGN);
    const auto result = shell ("kill -TERM $$; exit 0");
    std::signal (SIGTERM, previous);
    EXPECT_EQ (result.outcome, Outcome::signalled);
    EXPECT_EQ (result.signalNumber, SIGTERM);
}

TEST (ChildProcess, TheProgramDiesWithUs)
{
    // A process of ours that runs a never-ending program is killed as a
    // logout or a crash would end it; the program must not go on.
    testing_support::TempFolder folder;
    const auto started = folder.child ("started").getFullPathName().toStdString();
    const std::vector<std::string> program { "/bin/sh", "-c", "echo $$ > '" + started + "'; exec sleep 600" };

    // A separate process plays the part of our program so it can be killed without ending the
    // test.
    const pid_t ours = ::fork();
    ASSERT_GE (ours, 0);
    if (ours == 0)
    {
        ChildProcess::run (program);
        ::_exit (0);
    }

    const juce::File startedFile (started);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    // The file reads as empty, and so as 0, until the shell has written its pid.
    while (startedFile.loadFileAsString().getIntValue() <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const int sleeper = startedFile.loadFileAsString().getIntValue();

    ::kill (ours, SIGKILL);
    int status = 0;
    ::waitpid (ours, &status, 0);
    ASSERT_GT (sleeper, 0);

    auto alive = [sleeper]
    {
        const auto stat = juce::File ("/proc/" + juce::String (sleeper) + "/stat").loadFileAsString();
        return stat.isNotEmpty() && stat.fromLastOccurrenceOf (")", false, false).trim()[0] != 'Z';
    };
    // Shares the 60-second deadline set before the fork.
    while (alive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const bool outlived = alive();
    if (outlived)
        ::kill (sleeper, SIGKILL);
    EXPECT_FALSE (outlived);
}
