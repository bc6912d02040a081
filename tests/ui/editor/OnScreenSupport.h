#pragma once

#include "EditorTestSupport.h"

#include "engine/VideoPlayer.h"
#include "support/TestEnvironment.h"
#include "ui/editor/MediaEditorComponent.h"
#include "ui/editor/ToolbarComponent.h"
#include "ui/editor/VideoPlayerComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>

/*  The editor screen in a real window on the display, with real players, a
    real sound device and clips made by the ffmpeg tool. These tests need a
    display and a paced sound device: tools/test.sh gives both, and
    tests/support/with-display.sh gives them to a single run.
*/
namespace editor_testing
{
    inline bool hasDisplay()
    {
        return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
    }

    /** The screen to one test program at a time: the tests read pixels off
        the screen, which another program's window on the same display would
        cover (test runners start one program per test, several at once). A
        lock file per display, held for the scope. */
    class ScreenTurn
    {
    public:
        ScreenTurn()
        {
            const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", "none").retainCharacters ("0123456789");
            const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("corvela-editor-screen-" + display + ".lock");
            fd = ::open (path.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0)
                ::flock (fd, LOCK_EX);
        }
        ~ScreenTurn()
        {
            if (fd >= 0)
                ::close (fd);   // ends the lock
        }

    private:
        int fd = -1;
        JUCE_DECLARE_NON_COPYABLE (ScreenTurn)
    };

    /** Runs a program with arguments (no shell); true when it exits with 0. */
    inline bool run (const juce::StringArray& args, juce::String* output = nullptr)
    {
        juce::ChildProcess process;
        if (! process.start (args))
            return false;
        const auto text = process.readAllProcessOutput();
        if (output != nullptr)
            *output = text;
        return process.waitForProcessToFinish (120000) && process.getExitCode() == 0;
    }

    /** Makes a clip of 320x180 pictures at 30 a second, with a tone, whose
        picture is drawn by an RGB geq filter expression. */
    inline juce::File makeClip (const juce::File& folder, const juce::String& name, const juce::String& rgbExpression,
                                juce::String size = "320x180", int seconds = 2)
    {
        const auto file = folder.getChildFile (name);
        if (! file.existsAsFile())
            run ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                   "-f", "lavfi", "-i", "nullsrc=s=" + size + ":r=30:d=" + juce::String (seconds) + ",format=rgb24,geq=" + rgbExpression,
                   "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + juce::String (seconds),
                   "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "10", "-pix_fmt", "yuv420p",
                   "-c:a", "aac", "-shortest", file.getFullPathName() });
        return file;
    }

    /** Top left red, top right green, bottom left blue, bottom right white;
        2 s long unless asked for longer. */
    inline juce::File quadrantClip (const juce::File& folder, int seconds = 2)
    {
        return makeClip (folder, "quadrants-" + juce::String (seconds) + "s.mov",
                         "r='if(lt(X,W/2),if(lt(Y,H/2),255,0),if(lt(Y,H/2),0,255))':g='if(lt(X,W/2),0,255)':b='if(lt(Y,H/2),0,255)'",
                         "320x180", seconds);
    }

    /** Where a picture of the clip's proportions belongs in a view: as large
        as fits, centred (worked out here apart from the view's own rule). */
    inline juce::Rectangle<int> letterboxed (juce::Rectangle<int> view, int clipWidth, int clipHeight)
    {
        int w = view.getWidth(), h = view.getHeight();
        if ((juce::int64) w * clipHeight > (juce::int64) h * clipWidth)
            w = (int) std::lround ((double) h * clipWidth / clipHeight);
        else
            h = (int) std::lround ((double) w * clipHeight / clipWidth);
        return juce::Rectangle<int> (w, h).withCentre (view.getCentre());
    }

    /** Blue and red pictures by turns, blue first. */
    inline juce::File alternatingClip (const juce::File& folder)
    {
        return makeClip (folder, "alternating.mov", "r='255*mod(N,2)':g=0:b='255*(1-mod(N,2))'");
    }

    /** Pumps messages until the condition holds; false when the deadline,
        which only guards against a hang, passes first. */
    inline bool waitFor (const std::function<bool()>& condition, int deadlineMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pumpMessages (5);
        }
        return true;
    }

    /** The whole screen as a picture, through the X server (what a user sees). */
    inline juce::Image screenshot (const juce::String& name)
    {
        auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("CORVELA_SCREENSHOT_DIR",
                                                                             juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                                 .getChildFile ("corvela-editor-shots").getFullPathName()));
        folder.createDirectory();
        // Written under a name of this process's own and read from there: test
        // programs running side by side (two runs on one machine) take
        // screenshots of the same name, and one must never read another's
        // half-written file. The whole file then takes the kept name.
        static std::atomic<int> shots { 0 };
        const auto file = folder.getChildFile (name + ".png");
        const auto own = folder.getChildFile (name + "." + juce::String (::getpid()) + "-" + juce::String (++shots) + ".png");
        if (! run ({ "import", "-window", "root", own.getFullPathName() }))
        {
            own.deleteFile();
            return {};
        }
        auto image = juce::ImageFileFormat::loadFrom (own);
        own.moveFileTo (file);
        return image;
    }

    /** Colours within a tolerance per channel (the clips pass through 4:2:0). */
    inline bool near (juce::Colour a, juce::Colour b, int tolerance = 48)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** The editor over the transport bar in a window of their own, as the
        main content places them. */
    class EditorWindow final : public juce::Component
    {
    public:
        EditorWindow()
        {
            setOpaque (true);
            addAndMakeVisible (editor);
            addChildComponent (toolbar);
            setSize (1040, 559);
            addToDesktop (0);
            setTopLeftPosition (40, 40);
            setVisible (true);
            setAlwaysOnTop (true);
            toFront (true);
        }

        ~EditorWindow() override
        {
            editor.setPlayer (nullptr);   // the video view leaves while the window is there
            removeFromDesktop();
        }

        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::black); }

        void resized() override
        {
            editor.setBounds (0, 0, getWidth(), getHeight() - 50);
            toolbar.setBounds (0, getHeight() - 50, getWidth(), 50);
        }

        VideoPlayerComponent* view()   { return dynamic_cast<VideoPlayerComponent*> (editor.getPlayerView()); }

        /** Brings the window to the front with the keyboard focus, asking
            again while the window manager has not given it (a window asked
            before it was mapped, on a busy machine, may never get it). */
        bool takeKeyboardFocus()
        {
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                toFront (true);
                if (waitFor ([] { return juce::Process::isForegroundProcess(); }, 4000))
                    return true;
            }
            return false;
        }

        /** Waits until the view has drawn a picture uploaded after this call
            and the frame after it, so the picture is on the screen. */
        bool waitForNewPicture()
        {
            auto* v = view();
            return v != nullptr && waitForPictureAfter (v->getUploadCount());
        }

        /** Waits until a view the editor has just made has drawn its first
            picture and the frame after it. The view draws on a thread of its
            own, which may upload that picture before a wait here starts: the
            count it starts from is the view's zero, not the count now. */
        bool waitForFirstPicture()   { return waitForPictureAfter (0); }

        /** Waits until the view's upload count passes `uploads` and two more
            frames are drawn after that, so the picture is on the screen. */
        bool waitForPictureAfter (juce::int64 uploads)
        {
            auto* v = view();
            if (v == nullptr)
                return false;
            juce::int64 rendersAtUpload = -1;
            return waitFor ([&]
            {
                if (rendersAtUpload < 0 && v->getUploadCount() > uploads)
                    rendersAtUpload = v->getRenderCount();
                return rendersAtUpload >= 0 && v->getRenderCount() > rendersAtUpload + 1;
            });
        }

        /** Waits until the view has uploaded a picture of the given size and
            drawn two frames more since this call, so what is on the screen
            was drawn at the view's present size. */
        bool waitForPictureDrawnAtThisSize (int pictureWidth, int pictureHeight)
        {
            auto* v = view();
            if (v == nullptr)
                return false;
            const auto rendersThen = v->getRenderCount();
            return waitFor ([&]
            {
                return v->getUploadedSize() == juce::Point<int> (pictureWidth, pictureHeight)
                    && v->getRenderCount() > rendersThen + 2;
            });
        }

        /** What the view has done so far, for a failed wait's message. */
        juce::String drawingState()
        {
            auto* v = view();
            return v == nullptr ? juce::String ("no view")
                                : "uploads " + juce::String (v->getUploadCount()) + ", renders " + juce::String (v->getRenderCount());
        }

        /** A point of the editor in screen coordinates. */
        juce::Point<int> onScreen (juce::Point<int> inEditor)   { return editor.localPointToGlobal (inEditor); }

        MediaEditorComponent editor;
        ToolbarComponent toolbar;
    };

    /** The sound device playing one player, as the main content plays it. */
    class SoundOutput
    {
    public:
        explicit SoundOutput (juce::AudioSource& source)
        {
            error = devices.initialiseWithDefaultDevices (0, 2);
            sourcePlayer.setSource (&source);
            devices.addAudioCallback (&sourcePlayer);
        }
        ~SoundOutput()
        {
            devices.removeAudioCallback (&sourcePlayer);
            sourcePlayer.setSource (nullptr);
            devices.closeAudioDevice();
        }

        bool isOpen() const   { return devices.getCurrentAudioDevice() != nullptr; }
        bool isPlaying() const
        {
            auto* device = devices.getCurrentAudioDevice();
            return device != nullptr && device->isPlaying();
        }

        juce::String error;

    private:
        juce::AudioDeviceManager devices;
        juce::AudioSourcePlayer sourcePlayer;
    };
}
