#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
    constexpr int hangGuardMs = 30000;   // only guards against a hang

    /*  A started probe process (argument vector as given, empty texts too). */
    class Probe
    {
    public:
        explicit Probe (const std::vector<std::string>& args)
        {
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back (const_cast<char*> (arg.c_str()));
            argv.push_back (nullptr);
            if (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
                pid = -1;
        }

        ~Probe()
        {
            if (pid > 0 && ! finished)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        }

        bool started() const   { return pid > 0; }

        void kill()            { ::kill (pid, SIGKILL); waitForExit (hangGuardMs); }

        /** The exit code, or -1 when the process did not end in time. */
        int waitForExit (int timeoutMs)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (! finished)
            {
                int status = 0;
                if (::waitpid (pid, &status, WNOHANG) == pid)
                {
                    finished = true;
                    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                }
                else if (juce::Time::getMillisecondCounter() > deadline)
                    return -1;
                else
                    std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
            return exitCode;
        }

    private:
        pid_t pid = -1;
        bool finished = false;
        int exitCode = -1;
    };

    /*  One test's probes: a fresh key (so no other test or program shares the
        channel) and a log file the first instance writes. */
    class ProbeRun
    {
    public:
        ProbeRun()
            : key (juce::Uuid().toString()),
              log (juce::File::createTempFile ("single-instance.log"))
        {
        }

        ~ProbeRun()
        {
            running.clear();
            log.deleteFile();
        }

        /** Starts a probe and leaves it running. */
        Probe& start (const juce::String& message, int peerUidOffset = 0)
        {
            running.push_back (std::make_unique<Probe> (std::vector<std::string> {
                CORVELA_SINGLE_INSTANCE_PROBE, key.toStdString(), message.toStdString(),
                log.getFullPathName().toStdString(), std::to_string (peerUidOffset) }));
            EXPECT_TRUE (running.back()->started());
            return *running.back();
        }

        /** Starts a probe and returns its exit code. */
        int run (const juce::String& message, int peerUidOffset = 0)
        {
            return start (message, peerUidOffset).waitForExit (hangGuardMs);
        }

        juce::StringArray lines() const
        {
            juce::StringArray result;
            result.addLines (log.loadFileAsString());
            result.removeEmptyStrings();
            return result;
        }

        /** Waits until the log holds at least count lines. */
        juce::StringArray waitForLines (int count) const
        {
            const auto deadline = juce::Time::getMillisecondCounter() + hangGuardMs;
            while (lines().size() < count && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            return lines();
        }

        const juce::String key;
        const juce::File log;

    private:
        std::vector<std::unique_ptr<Probe>> running;
    };
}

TEST (SingleInstance, aLaterStartHandsItsTextOverIntact)
{
    ProbeRun probes;
    probes.start ("");
    ASSERT_EQ (probes.waitForLines (1), juce::StringArray { "first" });

    const juce::String texts[] {
        "-connected:\"/media/my camera\"",
        juce::String::fromUTF8 ("\"-connected:\"/media/カメラ 1\"\" 'single' \\ back"),
        "",
    };
    juce::StringArray expected { "first" };
    for (const auto& text : texts)
    {
        EXPECT_EQ (probes.run (text), 0) << text;
        expected.add ("got:" + text);
    }
    EXPECT_EQ (probes.lines(), expected);
}

TEST (SingleInstance, aTextOverTheBoundIsRefusedWithAnError)
{
    ProbeRun probes;
    probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);

    EXPECT_EQ (probes.run (juce::String::repeatedString ("x", (int) SingleInstance::maxMessageBytes + 1)), 3);
    EXPECT_EQ (probes.run (juce::String::repeatedString ("y", (int) SingleInstance::maxMessageBytes)), 0);
    const auto lines = probes.lines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[1].length(), 4 + (int) SingleInstance::maxMessageBytes);
}

TEST (SingleInstance, aKilledFirstInstanceNeverBlocksTheNextStart)
{
    ProbeRun probes;
    auto& first = probes.start ("");
    ASSERT_EQ (probes.waitForLines (1).size(), 1);

    first.kill();   // SIGKILL: no clean-up runs

    probes.start ("");
    EXPECT_EQ (probes.waitForLines (2), (juce::StringArray { "first", "first" }));
    EXPECT_EQ (probes.run ("after"), 0);
    EXPECT_EQ (probes.waitForLines (3)[2], "got:after");
}

TEST (SingleInstance, simultaneousStartsMakeExactlyOneFirst)
{
    ProbeRun probes;
    constexpr int starts = 6;
    std::vector<Probe*> processes;
    for (int i = 0; i < starts; ++i)
        processes.push_back (&probes.start ("start " + juce::String (i)));

    // Everyone but the first hands over and ends with 0.
    const auto lines = probes.waitForLines (starts);
    int ended = 0;
    for (auto* process : processes)
    {
        const int code = process->waitForExit (2000);   // the first one keeps running
        if (code != -1)
        {
            EXPECT_EQ (code, 0);
            ++ended;
        }
    }

    EXPECT_EQ (ended, starts - 1);
    EXPECT_EQ (lines.size(), starts);
    EXPECT_EQ (lines.indexOf ("first"), 0);
    EXPECT_EQ (lines.indexOf ("first", false, 1), -1);
}

TEST (SingleInstance, aPeerOfAnotherUserIsRefusedBothWays)
{
    {
        // The running instance accepts only another user: our text is refused.
        ProbeRun probes;
        probes.start ("", 1);
        ASSERT_EQ (probes.waitForLines (1).size(), 1);
        EXPECT_EQ (probes.run ("from us"), 3);
        EXPECT_EQ (probes.lines(), juce::StringArray { "first" });
    }
    {
        // The listener runs as a user the later start does not accept: it
        // sends nothing.
        ProbeRun probes;
        probes.start ("");
        ASSERT_EQ (probes.waitForLines (1).size(), 1);
        EXPECT_EQ (probes.run ("to a stranger", 1), 3);
        EXPECT_EQ (probes.run ("quit"), 0);
        EXPECT_EQ (probes.waitForLines (2), (juce::StringArray { "first", "got:quit" }));
    }
}
