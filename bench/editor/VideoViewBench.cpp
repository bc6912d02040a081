// The video view drawing a 1080p clip at 30 pictures a second in a window on
// the display (Xvfb with Mesa's software OpenGL), playing through the sound
// device: pictures shown per second beside the clip's rate, and the share of
// the message thread it keeps busy, against the rate at which the player
// decodes the same clip at the view's size, and the ffmpeg tool's.
//
// Needs a display and a paced sound device, e.g.
//   tests/support/with-display.sh build/release/bench/bench_video_view [folder [block size]]
#include "engine/VideoPlayer.h"
#include "ui/editor/VideoPlayerComponent.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{
    using Clock = std::chrono::steady_clock;

    // Measures whether the video view keeps pace with a 30-per-second 1080p clip during playback
    // paced by the sound device, and sets that beside two unpaced decode rates at the view's size.
    // main makes or reuses the clip with ffmpeg, then times the player decoding it with nothing
    // pacing it and ffmpeg decoding it. Next it opens the sound device, plays a second player into
    // a Window, and samples the view's upload and render counts and this thread's CPU time before
    // and after playSeconds of message-loop pumping. The differences over the wall time give
    // pictures shown, frames drawn and the share of the thread kept busy. It exits with 2 when
    // pictures shown fall below 95% of the clip's rate, and with 1 when setup fails.
    constexpr int viewWidth = 1280, viewHeight = 720;
    constexpr double clipRate = 30.0;
    constexpr double playSeconds = 8.0;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        // Counts only this thread's CPU time, so the busy share covers just the thread that runs
        // the dispatch loop in pump.
        return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
    }

    bool runTool (const juce::StringArray& args, juce::String* output = nullptr)
    {
        juce::ChildProcess process;
        if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return false;
        const auto text = process.readAllProcessOutput();
        if (output != nullptr)
            *output = text;
        // Output is read in full before waiting, and the wait has no timeout; success needs both a
        // finished process and exit code 0.
        return process.waitForProcessToFinish (-1) && process.getExitCode() == 0;
    }

    juce::File makeClip (const juce::File& folder)
    {
        const auto clip = folder.getChildFile ("bench_1080p30_view.mov");
        // An existing clip is reused, so only the first run pays for encoding.
        if (clip.existsAsFile())
            return clip;
        folder.createDirectory();
        // Encoding goes to a temporary name and is moved into place only on success, so a failed
        // encode never leaves a file at the clip's name for a later run to reuse.
        const auto temp = folder.getChildFile ("tmp.bench_1080p30_view.mov");
        std::printf ("Generating %s ...\n", clip.getFullPathName().toRawUTF8());
        juce::String output;
        if (! runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                         "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=12",
                         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=12",
                         "-ac", "2", "-c:v", "libx264", "-preset", "veryfast", "-g", "30",
                         "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", temp.getFullPathName() }, &output)
            || ! temp.moveFileTo (clip))
        {
            std::fprintf (stderr, "could not make the clip: %s\n", output.toRawUTF8());
            // An empty File fails main's existsAsFile check, which then returns 1.
            return {};
        }
        return clip;
    }

    /** Pictures per second the player decodes at the view's size when nothing paces it. */
    double playerDecodeRate (const juce::File& clip)
    {
        VideoPlayer player;
        std::string error;
        if (! player.open (clip, &error))
            return 0.0;
        player.setOutputSize (viewWidth, viewHeight, 1.0);
        player.prepareToPlay (1024, 48000.0);
        player.setOfflineRender (true);

        juce::AudioBuffer<float> block (2, 1024);
        int pictures = 0;
        const auto start = Clock::now();
        for (;;)
        {
            // fillQueues reports whether it added anything; the loop ends once nothing was added
            // and no picture is left queued.
            const bool added = player.fillQueues();
            while (player.getQueuedPictureCount() > 0)
            {
                player.stepForward();
                if (player.getFrameForDisplay())
                    ++pictures;
            }
            // Sound is consumed alongside the pictures down to one queued block, so the sound
            // queue is drained as well during this unpaced loop.
            while (player.getQueuedSoundCount() > 1)
                player.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 0, 1024));
            if (! added && player.getQueuedPictureCount() == 0)
                break;
        }
        // For example, 360 pictures in 2 s gives 180 per second.
        return pictures / secondsSince (start);
    }

    /** Pictures per second the ffmpeg tool decodes and scales to the view's size. */
    double toolDecodeRate (const juce::File& clip)
    {
        const auto start = Clock::now();
        if (! runTool ({ "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", clip.getFullPathName(),
                         "-vf", "scale=" + juce::String (viewWidth) + ":" + juce::String (viewHeight) + ",format=bgra",
                         "-an", "-f", "null", "-" }))
            return 0.0;
        // Assumes the whole 12 s clip at 30 per second, 360 pictures, and includes ffmpeg's
        // start-up: 360 pictures in 1.5 s gives 240 per second.
        return 12.0 * clipRate / secondsSince (start);
    }

    class Window final : public juce::Component
    {
    public:
        Window()
        {
            setOpaque (true);
            addAndMakeVisible (view);
            setSize (viewWidth, viewHeight);
            addToDesktop (0);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }
        ~Window() override
        {
            view.setPlayer (nullptr);
            removeFromDesktop();
        }
        void paint (juce::Graphics& g) override   { g.fillAll (juce::Colours::black); }
        void resized() override                   { view.setBounds (getLocalBounds()); }

        VideoPlayerComponent view;
    };

    void pump (double seconds)
    {
        const auto end = Clock::now() + std::chrono::duration<double> (seconds);
        // Runs the loop in 5 ms slices, so it can overrun the deadline by up to one slice plus any
        // dispatch in progress.
        while (Clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "needs a display: run through tests/support/with-display.sh\n");
        return 1;
    }
    const auto folder = argc > 1 ? juce::File (juce::String (argv[1]))
                                 : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("corvela-bench");
    const auto clip = makeClip (folder);
    if (! clip.existsAsFile())
        return 1;

    // Both decode rates are taken before the sound device opens and the window appears.
    const double decodeRate = playerDecodeRate (clip);
    const double toolRate = toolDecodeRate (clip);

    VideoPlayer player;
    juce::AudioDeviceManager devices;
    juce::AudioSourcePlayer output;
    devices.initialiseWithDefaultDevices (0, 2);
    if (devices.getCurrentAudioDevice() == nullptr)
    {
        std::fprintf (stderr, "no sound device: playback needs one to be paced\n");
        return 1;
    }
    if (argc > 2)
    {
        // A block size to try instead of the device's default.
        auto setup = devices.getAudioDeviceSetup();
        setup.bufferSize = juce::String (argv[2]).getIntValue();
        // The device may not take the requested size, so the printed block size is read back from
        // the device.
        devices.setAudioDeviceSetup (setup, true);
    }
    // Fetched again because changing the setup may have reopened the device.
    auto* device = devices.getCurrentAudioDevice();
    output.setSource (&player);
    devices.addAudioCallback (&output);

    std::string error;
    if (! player.open (clip, &error))
    {
        std::fprintf (stderr, "open failed: %s\n", error.c_str());
        return 1;
    }

    int result = 0;
    {
        Window window;
        window.view.setPlayer (&player);
        window.view.resized();   // the first layout with the player set
        // A second of pumping before the counts are sampled keeps the first layout and the first
        // picture out of the measured window.
        pump (1.0);

        const auto uploadsBefore = window.view.getUploadCount();
        const auto rendersBefore = window.view.getRenderCount();
        const double cpuBefore = threadCpuSeconds();
        const auto start = Clock::now();
        player.play();
        pump (playSeconds);
        const double wall = secondsSince (start);
        // For example, 2.4 s of CPU time over 8 s of wall time gives 30% busy.
        const double busy = (threadCpuSeconds() - cpuBefore) / wall;
        const double shown = (double) (window.view.getUploadCount() - uploadsBefore) / wall;
        const double drawn = (double) (window.view.getRenderCount() - rendersBefore) / wall;
        player.stop();

        // The threshold is 28.5 pictures per second at a 30-per-second clip.
        const bool keepsUp = shown >= clipRate * 0.95;
        std::printf ("view %dx%d, 1080p clip at %.0f pictures/s, %.0f s of playback, sound in blocks of %d at %.0f Hz\n",
                     viewWidth, viewHeight, clipRate, wall, device->getCurrentBufferSizeSamples(), device->getCurrentSampleRate());
        std::printf ("  pictures shown      %6.1f/s (%.0f%% of the clip's rate): %s\n", shown, 100.0 * shown / clipRate,
                     keepsUp ? "keeps up" : "FALLS BEHIND");
        std::printf ("  frames drawn        %6.1f/s (repaints a little faster than the pictures)\n", drawn);
        std::printf ("  message thread busy %6.1f%%\n", 100.0 * busy);
        std::printf ("  player decodes      %6.1f/s at the view's size (%.1fx the clip's rate)\n", decodeRate, decodeRate / clipRate);
        std::printf ("  ffmpeg decodes      %6.1f/s at the view's size\n", toolRate);
        result = keepsUp ? 0 : 2;
    }

    // The callback is removed first so that the device stops pulling from the player before the
    // source is cleared and the player is closed.
    devices.removeAudioCallback (&output);
    output.setSource (nullptr);
    player.close();
    return result;
}
