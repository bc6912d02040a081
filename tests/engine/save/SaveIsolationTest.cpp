// A save's render owns its sound and its effect chain: the sound device
// restarting (a headset plugged in, the sound server restarting) while it
// runs changes nothing of what is saved.
#include "NumberedClip.h"

#include <atomic>
#include <thread>

using namespace save_testing;

/** Switches on what no preset switches on together. */
class EffectHostInspector
{
public:
    static void switchOnEveryReverb (EffectHost& host)
    {
        for (auto* stage : { &host.delay, &host.room, &host.hall, &host.plate })
            if (auto* p = (*stage)->getHostedParameter (0))
                p->setValue (1.0f);
    }
};

namespace
{
    /** What the main content does when the device stops and starts again. */
    void restartDevice (Rig& rig, double rate, int block)
    {
        rig.audio.releaseResources();
        rig.video.releaseResources();
        rig.effects.release();
        rig.audio.prepareToPlay (block, rate);
        rig.video.prepareToPlay (block, rate);
        rig.effects.prepareToPlay (rate, block);
    }

    /** Restarts the device over and over on a thread of its own, from the
        first rendered block to the last, and once more between some blocks. */
    struct RestartingDevice
    {
        explicit RestartingDevice (Rig& r) : rig (r) {}
        ~RestartingDevice()   { stop(); }

        void onBlock (double progress)
        {
            ++blocks;
            if (blocks == 1)
                restarter = std::thread ([this]
                {
                    for (int i = 0; ! stopping.load(); ++i)
                        restartDevice (rig, i % 2 == 0 ? 44100.0 : 48000.0, i % 2 == 0 ? 256 : 512);
                });
            if (blocks == 2 || blocks == 4)
                std::thread ([this] { restartDevice (rig, 96000.0, 128); }).join();
            if (progress >= 1.0)
                stop();
        }

        void stop()
        {
            stopping = true;
            if (restarter.joinable())
                restarter.join();
        }

        Rig& rig;
        int blocks = 0;
        std::atomic<bool> stopping { false };
        std::thread restarter;
    };

    std::vector<float> soundOf (const juce::File& file)
    {
        return numbered::decode (file).sound;
    }
}

TEST (SaveRenderIsolation, DeviceRestartsDuringASaveLeaveTheSavedSoundAsItWouldBe)
{
    struct Case { const char* what; const char* clip; const char* target; };
    const std::vector<Case> rows {
        { "a sound file to WAV", "audio_48k.wav",      "out.wav" },
        { "a clip to video",     "video_h264_aac.mov", "out.mov" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        Rig rig;
        testing_support::TempFolder folder;
        IMediaPlayer& player = juce::String (row.clip).endsWith (".wav") ? (IMediaPlayer&) rig.audio : (IMediaPlayer&) rig.video;
        rig.open (player, fixture (row.clip));
        ASSERT_TRUE (rig.effects.loaded);
        // Every stage of the chain: stereo stage, band network, limiter, delay and the three reverbs.
        for (auto preset : { EffectPresetId::jazzClub, EffectPresetId::maximize, EffectPresetId::wide })
            rig.effects.selectPreset (preset);
        EffectHostInspector::switchOnEveryReverb (rig.effects);
        player.setTrimStart (0.2);
        player.setTrimEnd (1.2);

        std::vector<float> saved[2];
        for (const bool restarts : { false, true })
        {
            RestartingDevice device (rig);
            SaveHooks hooks;
            if (restarts)
                hooks.progress = [&device] (double p) { if (p >= 0.0) device.onBlock (p); };

            const auto target = folder.child (juce::String (restarts ? "restarted-" : "quiet-") + row.target);
            const auto result = SaveJob (rig.forPlayer (player), hooks).exportFile (target, NormalizeMode::off);
            device.stop();
            ASSERT_TRUE (result.saved) << result.errorText;
            if (restarts)
                ASSERT_GT (device.blocks, 4);

            saved[restarts ? 1 : 0] = soundOf (target);
            ASSERT_GT (saved[restarts ? 1 : 0].size(), 24000u);
        }
        EXPECT_TRUE (saved[0] == saved[1]) << "the restarts changed the saved sound";
    }
}
