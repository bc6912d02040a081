#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include <cstdio>

#include <ftw.h>
#include <sys/stat.h>

namespace testing_support
{
    /** How long a test waits for an event before it calls the wait a hang.
        Generous on purpose: it bounds a wait that would never end, never how
        fast the program is, so a loaded machine or a sanitizer cannot fail it. */
    constexpr std::chrono::milliseconds hangGuard { 60000 };

    /** Runs the message loop in short slices until the condition holds; false
        only when it still does not after the hang guard. Message thread. */
    template <typename Condition>
    bool dispatchUntil (Condition&& condition, std::chrono::milliseconds guard = hangGuard)
    {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return condition();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    /** Polls the condition until it holds, without the message loop; false only
        when it still does not after the hang guard. Any thread. */
    template <typename Condition>
    bool waitUntil (Condition&& condition, std::chrono::milliseconds guard = hangGuard)
    {
        const auto end = std::chrono::steady_clock::now() + guard;
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return condition();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }

    /** A generated media fixture (see tools/make-test-media.sh). */
    inline juce::File mediaFile (const juce::String& name)
    {
        return juce::File (CORVELA_TEST_MEDIA_DIR).getChildFile (name);
    }

    /** Runs the ffmpeg tool quietly with these arguments; true when it made
        what it was asked for (exit code 0 within two minutes). */
    inline bool runFfmpeg (const juce::StringArray& arguments)
    {
        juce::StringArray all { "ffmpeg", "-nostdin", "-y", "-v", "error" };
        all.addArray (arguments);
        juce::ChildProcess process;
        return process.start (all) && process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
    }

    /** target holding the first fraction of source's bytes: a file cut short. */
    inline juce::File truncatedCopy (const juce::File& source, const juce::File& target, double fraction)
    {
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        target.replaceWithData (bytes.getData(), (size_t) ((double) bytes.getSize() * fraction));
        return target;
    }

    /** Makes in folder the files under a ".mov" name that no player may take:
        huge.mov (8192 x 4608, more pixels than 8K UHD, in a 200 KB file),
        absurd-rate.mov (5000 pictures a second), sound.mov (a WAV file),
        empty.mov (zero bytes), fifo.mov (a FIFO nobody writes to) and
        folder.mov (a folder). False when one could not be made. */
    inline bool makeUnplayableMovFiles (const juce::File& folder)
    {
        const auto t = [&] (const char* name) { return folder.getChildFile (name); };
        return runFfmpeg ({ "-f", "lavfi", "-i", "color=c=gray:s=8192x4608:r=1", "-frames:v", "1",
                            "-c:v", "mjpeg", "-q:v", "31", t ("huge.mov").getFullPathName() })
            && runFfmpeg ({ "-f", "lavfi", "-i", "color=c=gray:s=64x64:r=5000", "-frames:v", "20",
                            "-c:v", "mjpeg", t ("absurd-rate.mov").getFullPathName() })
            && mediaFile ("audio_48k.wav").copyFileTo (t ("sound.mov"))
            && t ("empty.mov").create()
            && ::mkfifo (t ("fifo.mov").getFullPathName().toRawUTF8(), 0600) == 0
            && t ("folder.mov").createDirectory();
    }

    /** A fresh folder under the system temp folder, removed at scope exit. */
    /** Removes a folder with everything in it, by the entries' own bytes:
        juce's own walk turns each name into text without its length, which
        overruns on names that are not UTF-8. Links are removed, not followed. */
    inline void removeTree (const juce::File& folder)
    {
        const auto path = folder.getFullPathName().toStdString();
        if (path.empty() || path == "/")
            return;
        ::nftw (path.c_str(), [] (const char* entry, const struct stat*, int, FTW*) { ::remove (entry); return 0; },
                16, FTW_DEPTH | FTW_PHYS);
    }

    /** A new folder of this process's own inside parent, made at once under
        a name nobody else can be given: tests of several processes running
        side by side each get their own, where a name first looked up and then
        made could be the same for two of them (and the first to finish would
        take the other's files away). */
    inline juce::File makeOwnFolderIn (const juce::File& parent, const juce::String& prefix)
    {
        std::string pattern = parent.getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return {};
        return juce::File (pattern);
    }

    class TempFolder
    {
    public:
        TempFolder()
            : folder (juce::File::createTempFile ("corvela-test"))
        {
            folder.createDirectory();
        }
        ~TempFolder()   { removeTree (folder); }

        const juce::File& get() const   { return folder; }
        juce::File child (const juce::String& name) const   { return folder.getChildFile (name); }

    private:
        juce::File folder;
    };

    /** Points HOME (and with it the settings file and documents folder) at a
        temporary folder for the scope, then restores it. */
    class TemporaryHome
    {
    public:
        TemporaryHome()
        {
            if (const char* old = std::getenv ("HOME"))
                previous = old;
            ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
        }
        ~TemporaryHome()
        {
            ::setenv ("HOME", previous.c_str(), 1);
        }

        const juce::File& get() const   { return home.get(); }

    private:
        TempFolder home;
        std::string previous;
    };

    /** Sets an environment variable for the scope. */
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* name, const std::string& value)
            : variableName (name)
        {
            if (const char* old = std::getenv (name))
            {
                hadValue = true;
                previous = old;
            }
            ::setenv (name, value.c_str(), 1);
        }
        ~ScopedEnvironment()
        {
            if (hadValue)
                ::setenv (variableName.c_str(), previous.c_str(), 1);
            else
                ::unsetenv (variableName.c_str());
        }

    private:
        std::string variableName, previous;
        bool hadValue = false;
    };

    /** The build's staged install folder (program, plug-ins) as the program's
        install path for the scope, through a key file of its own. */
    class StagedInstall
    {
    public:
        StagedInstall()
        {
            registryFile.replaceWithText (juce::String ("InstallPath=") + CORVELA_STAGE_DIR + "\n");
            registry = std::make_unique<ScopedEnvironment> ("CORVELA_REGISTRY_FILE", registryFile.getFullPathName().toStdString());
        }

    private:
        TempFolder folder;
        juce::File registryFile { folder.child ("registry.conf") };
        std::unique_ptr<ScopedEnvironment> registry;
    };
}
