// What each effect choice writes, read back from the probe's write log.
#include "EffectHostTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace effect_host_testing;
using Slot = EffectHostInspector::Slot;

namespace
{
    // One expected write: which instance, which parameter index, and the value.
    struct Write { Slot slot; int index; float value; };
    using Writes = std::vector<Write>;

    /** A host loaded with the probe under all eight names. */
    struct LoadedHost
    {
        // The probes are installed before the host is made and prepared, so the host finds all
        // eight when it loads.
        LoadedHost()
        {
            install.installAllProbes();
            host = std::make_unique<EffectHost>();
            host->prepareToPlay (44100.0, 512);
        }

        /** The writes since the last call, per instance, in the order made. */
        std::map<Slot, std::vector<probe::Write>> takeWrites()
        {
            // Slots that made no new writes are left out of the map; expectWrites treats a missing
            // slot as empty.
            std::map<Slot, std::vector<probe::Write>> result;
            for (int slot = 0; slot < Slot::numSlots; ++slot)
            {
                auto& log = logOf (EffectHostInspector::instance (*host, (Slot) slot));
                // Only the writes past those already taken, so each call returns just what
                // happened since the last.
                for (int i = seen[(size_t) slot]; i < log.writeCount; ++i)
                    result[(Slot) slot].push_back (log.writes[i]);
                // Remembers how far this slot's log has been read for the next call.
                seen[(size_t) slot] = log.writeCount;
            }
            return result;
        }

        float parameter (Slot slot, int index)   { return EffectHostInspector::parameter (*host, slot, index); }

        /** Every parameter of every instance now. */
        std::map<std::pair<Slot, int>, float> snapshot()
        {
            // One entry for each of the probe's parameter indices in each of the sixteen slots; an
            // index with no hosted parameter reads as 0.
            std::map<std::pair<Slot, int>, float> values;
            for (int slot = 0; slot < Slot::numSlots; ++slot)
                for (int index = 0; index < probe::numParameters; ++index)
                    values[{ (Slot) slot, index }] = parameter ((Slot) slot, index);
            return values;
        }

        InstallFolder install;
        std::unique_ptr<EffectHost> host;
        // The number of writes already taken from each slot's log, all zero at first.
        std::array<int, Slot::numSlots> seen {};
    };

    // Expected writes are grouped per slot in the order given; order counts within one instance
    // but not between instances.
    void expectWrites (const std::map<Slot, std::vector<probe::Write>>& actual, const Writes& expected)
    {
        std::map<Slot, std::vector<probe::Write>> wanted;
        for (const auto& w : expected)
            wanted[w.slot].push_back ({ w.index, w.value });

        for (int slot = 0; slot < Slot::numSlots; ++slot)
        {
            SCOPED_TRACE (testing::Message() << "instance " << slot);
            // A slot with no writes, on either side, compares as an empty list.
            const auto a = actual.count ((Slot) slot) ? actual.at ((Slot) slot) : std::vector<probe::Write>();
            const auto w = wanted.count ((Slot) slot) ? wanted.at ((Slot) slot) : std::vector<probe::Write>();
            // A size mismatch ends this check for every later slot, though the test itself
            // continues.
            ASSERT_EQ (a.size(), w.size());
            for (size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_EQ (a[i].index, w[i].index) << "write " << i;
                EXPECT_NEAR (a[i].value, w[i].value, 1e-6) << "write " << i << " (index " << w[i].index << ")";
            }
        }
    }

    /** The writes of a table that change something, from the values before
        it on: the host leaves a parameter that already has its value alone,
        so that an unchanged value costs no trip into the plug-in's lock. */
    Writes changing (const Writes& table, std::map<std::pair<Slot, int>, float> values)
    {
        // values is a copy that is updated as the table is walked, so a later write of the same
        // parameter is compared against the earlier one and not against the starting value.
        Writes result;
        for (const auto& w : table)
        {
            auto& current = values[{ w.slot, w.index }];
            // For example, if room index 0 is already 1 and the table writes 1, the write is
            // dropped; a 1e-6 difference counts as unchanged.
            if (std::abs (current - w.value) > 1e-6f)
                result.push_back (w);
            current = w.value;
        }
        return result;
    }

    // Expected reverb writes in the order made: six delay parameters, then five each for room,
    // hall and plate; index 0 of each is what a reverb reset writes back to 0.
    Writes reverbWrites (std::array<float, 6> delay, std::array<float, 5> room,
                         std::array<float, 5> hall, std::array<float, 5> plate)
    {
        Writes w;
        for (int i = 0; i < 6; ++i) w.push_back ({ Slot::delay, i, delay[(size_t) i] });
        for (int i = 0; i < 5; ++i) w.push_back ({ Slot::room, i, room[(size_t) i] });
        for (int i = 0; i < 5; ++i) w.push_back ({ Slot::hall, i, hall[(size_t) i] });
        for (int i = 0; i < 5; ++i) w.push_back ({ Slot::plate, i, plate[(size_t) i] });
        return w;
    }

    // Limiter index 0 is set to 1 by both mastering and stereo presets, and only turned back off
    // when neither group needs it.
    Writes limiterWrites()
    {
        return { { Slot::outputLimiter, 0, 1.0f }, { Slot::outputLimiter, 1, 0.015f },
                 { Slot::outputLimiter, 2, 0.9f }, { Slot::outputLimiter, 3, 0.63f } };
    }

    // Expected mastering writes in order: the low compressor's index 0, the crossover points on
    // both sides, then each compressor's five values, then the mixers, then the limiter.
    Writes masteringWrites (float low, float high, float ratio, std::array<float, 4> upper, std::array<float, 4> output)
    {
        Writes w { { Slot::lowCompressor, 0, 1.0f },
                   { Slot::lowSplitterL, 1, low }, { Slot::lowSplitterR, 1, low },
                   { Slot::upperSplitterL, 1, high }, { Slot::upperSplitterR, 1, high } };
        // This writes low compressor index 0 a second time; since the first write already made it
        // 1, changing() drops the repeat.
        for (auto slot : { Slot::lowCompressor, Slot::midCompressor, Slot::highCompressor })
            for (auto [index, value] : { std::pair<int, float> { 0, 1.0f }, { 1, 1.0f }, { 2, ratio }, { 3, 0.0f }, { 4, 0.5f } })
                w.push_back ({ slot, index, value });
        // The mixers are written left then right for each index from 1 to 4, not all of one side
        // first.
        for (int i = 1; i <= 4; ++i)
            for (auto slot : { Slot::upperMixerL, Slot::upperMixerR })
                w.push_back ({ slot, i, upper[(size_t) i - 1] });
        for (int i = 1; i <= 4; ++i)
            for (auto slot : { Slot::outputMixerL, Slot::outputMixerR })
                w.push_back ({ slot, i, output[(size_t) i - 1] });
        for (const auto& l : limiterWrites())
            w.push_back (l);
        return w;
    }
}

// Presets follow each other without resets, so each one's expected writes are only the changes
// from the state the previous one left.
TEST (PresetsTest, EachPresetWritesItsTable)
{
    // Wide and Mono write only the limiter; the rest of their effect is on the stereo stage,
    // checked by StereoPresetsSetTheStage.
    const std::pair<EffectPresetId, Writes> table[] = {
        { EffectPresetId::room, reverbWrites ({ 1, 0.068f, 0.068f, 0, 0.62f, 1 }, { 1, -0.0204082f, 0.04f, 0.547f, 0.161f },
                                              { 0, 0, -0.13125f, 0, 0 }, { 0, 0, -0.117318f, 0, 0 }) },
        { EffectPresetId::jazzClub, reverbWrites ({ 1, 0.072f, 0.081f, 0, 0.367f, 1 }, { 1, 0.313265f, 0.5578f, 0.5f, 0.739f },
                                                  { 0, 0, -0.13125f, 0, 0 }, { 1, 0, 0.121006f, 0.5f, 0.3f }) },
        { EffectPresetId::concertHall, reverbWrites ({ 1, 0.1f, 0.387f, 0, 0.4f, 1 }, { 0, -0.0204082f, 0, 0, 0 },
                                                     { 1, 0.154f, 0.46f, 0.414f, 0.5f }, { 1, 0.068f, 0.347039f, 0.148f, 0.75f }) },
        { EffectPresetId::arena, reverbWrites ({ 1, 0.163f, 0, 0, 0.2f, 0 }, { 0, -0.0204082f, 0, 0, 0 },
                                               { 1, 0.088f, 1, 0.699f, 0.65f }, { 1, 0.121f, 0.72581f, 0.573f, 0.43f }) },
        { EffectPresetId::stadium, reverbWrites ({ 1, 0.146f, 0.6f, 0.307f, 0.25f, 1 }, { 0, -0.0204082f, 0, 0, 0 },
                                                 { 1, 0.188f, 1, 0.8f, 0.6f }, { 1, 0.15f, 1, 0.832f, 0.5f }) },
        { EffectPresetId::maximize, masteringWrites (0.03f, 0.373f, 0.325f, { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.25f, 0.5f, 0.5f }) },
        { EffectPresetId::ultraMaximize, masteringWrites (0.03f, 0.373f, 0.65f, { 0.5f, 0.5f, 0.5f, 0.5f }, { 0.88f, 0.5f, 0.5f, 0.5f }) },
        { EffectPresetId::clearAndPower, masteringWrites (0.06f, 0.45f, 0.325f, { 0.33f, 0.5f, 0.5f, 0.5f }, { 0.5f, 0.18f, 0.5f, 0.5f }) },
        { EffectPresetId::wide, limiterWrites() },
        { EffectPresetId::mono, limiterWrites() },
    };

    LoadedHost h;
    ASSERT_TRUE (h.host->loaded);
    // Discards the writes made while loading, so the first preset is judged alone.
    h.takeWrites();   // the resets of loading

    for (const auto& [preset, writes] : table)
    {
        SCOPED_TRACE (testing::Message() << "preset " << (int) preset);
        // Taken before selecting, so changing() can drop the table's writes that would set a value
        // already in place.
        const auto before = h.snapshot();
        h.host->selectPreset (preset);
        expectWrites (h.takeWrites(), changing (writes, before));

        // Afterwards every value in the table holds, including those that were skipped because
        // they already matched.
        for (const auto& w : writes)
            EXPECT_NEAR (h.parameter (w.slot, w.index), w.value, 1e-6) << "instance " << w.slot << " index " << w.index;
    }

    // The delay's Time is the stored value itself, not normalised to its range.
    h.host->selectPreset (EffectPresetId::room);
    // 0.068 is Room's own delay-time value in the table above.
    EXPECT_FLOAT_EQ (h.parameter (Slot::delay, 1), 0.068f);
}

TEST (PresetsTest, StereoPresetsSetTheStage)
{
    LoadedHost h;
    // A reference to the host's own stage, so the loads below see what each preset wrote.
    auto& stage = EffectHostInspector::stereo (*h.host);

    h.host->selectPreset (EffectPresetId::wide);
    EXPECT_EQ (stage.enabled.load(), 1);
    EXPECT_EQ (stage.wide.load(), 1);
    EXPECT_FLOAT_EQ (stage.gain.load(), 0.5012f);
    EXPECT_FLOAT_EQ (stage.amount.load(), 0.6f);

    h.host->selectPreset (EffectPresetId::mono);
    EXPECT_EQ (stage.enabled.load(), 1);
    EXPECT_EQ (stage.wide.load(), 0);
    EXPECT_FLOAT_EQ (stage.gain.load(), 0.5012f);
    EXPECT_FLOAT_EQ (stage.amount.load(), 1.0f);
}

TEST (PresetsTest, ResetsSwitchGroupsOffAndShareTheLimiter)
{
    // select says whether what holds a preset id or a group; the other fields are the values
    // expected after the step.
    struct Step { bool select; int what; float limiterAfter; bool stereoAfter; float lowCompressorAfter; };
    struct Case { const char* name; std::vector<Step> steps; };

    const auto select = [] (EffectPresetId id, float limiter, bool stereo, float comp) { return Step { true, (int) id, limiter, stereo, comp }; };
    const auto reset = [] (EffectGroup g, float limiter, bool stereo, float comp) { return Step { false, (int) g, limiter, stereo, comp }; };

    const Case cases[] = {
        { "stereo off keeps the limiter for mastering, then mastering off ends it",
          { select (EffectPresetId::maximize, 1, false, 1), select (EffectPresetId::wide, 1, true, 1),
            reset (EffectGroup::stereo, 1, false, 1), reset (EffectGroup::mastering, 0, false, 0) } },
        { "mastering off keeps the limiter for stereo",
          { select (EffectPresetId::mono, 1, true, 0), select (EffectPresetId::clearAndPower, 1, true, 1),
            reset (EffectGroup::mastering, 1, true, 0), reset (EffectGroup::stereo, 0, false, 0) } },
        { "reverb off touches neither",
          { select (EffectPresetId::wide, 1, true, 0), select (EffectPresetId::arena, 1, true, 0),
            reset (EffectGroup::reverb, 1, true, 0) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh host for each case, so no case inherits another's limiter or stereo state.
        LoadedHost h;
        ASSERT_TRUE (h.host->loaded);
        for (const auto& step : c.steps)
        {
            if (step.select)
                h.host->selectPreset ((EffectPresetId) step.what);
            else
                h.host->resetGroup ((EffectGroup) step.what);

            // Exact comparisons: the limiter and low compressor switches are only ever written as
            // 0 or 1.
            EXPECT_EQ (h.parameter (Slot::outputLimiter, 0), step.limiterAfter);
            EXPECT_EQ (EffectHostInspector::stereo (*h.host).enabled.load() != 0, step.stereoAfter);
            EXPECT_EQ (h.parameter (Slot::lowCompressor, 0), step.lowCompressorAfter);
        }
    }
}

TEST (PresetsTest, ResetsWriteOnlySwitchesAndKeepTheRest)
{
    LoadedHost h;
    h.host->selectPreset (EffectPresetId::jazzClub);
    h.host->selectPreset (EffectPresetId::ultraMaximize);
    // Clears the two selections' writes, so only the resets' writes are checked.
    h.takeWrites();

    // Jazz Club leaves the Hall off: only the other three switches change.
    h.host->resetGroup (EffectGroup::reverb);
    // Only index 0 is written, and only where it was 1; parameters other than switches keep their
    // preset values.
    expectWrites (h.takeWrites(), { { Slot::delay, 0, 0.0f }, { Slot::room, 0, 0.0f }, { Slot::plate, 0, 0.0f } });
    // The room keeps Jazz Club's 0.5578 at index 2 after the reset.
    EXPECT_NEAR (h.parameter (Slot::room, 2), 0.5578f, 1e-6);

    h.host->resetGroup (EffectGroup::mastering);
    // With no stereo preset active the limiter goes off together with the compressors.
    expectWrites (h.takeWrites(), { { Slot::lowCompressor, 0, 0.0f }, { Slot::midCompressor, 0, 0.0f },
                                    { Slot::highCompressor, 0, 0.0f }, { Slot::outputLimiter, 0, 0.0f } });
    EXPECT_FALSE (h.host->anyActive());
    // The splitters and mixers keep Ultra Maximize's values after the mastering reset.
    EXPECT_FLOAT_EQ (h.parameter (Slot::lowSplitterL, 1), 0.03f);
    EXPECT_FLOAT_EQ (h.parameter (Slot::outputMixerL, 1), 0.88f);

    // Ultra Maximize to Maximize: the ratio and the output mixers change, the splitters stay.
    h.host->selectPreset (EffectPresetId::ultraMaximize);
    h.host->selectPreset (EffectPresetId::maximize);
    // Maximize's ratio 0.325 replaces Ultra Maximize's 0.65, and its output mixer values 0.5 and
    // 0.25 replace 0.88 and 0.5.
    EXPECT_FLOAT_EQ (h.parameter (Slot::highCompressor, 2), 0.325f);
    EXPECT_FLOAT_EQ (h.parameter (Slot::outputMixerR, 1), 0.5f);
    EXPECT_FLOAT_EQ (h.parameter (Slot::outputMixerR, 2), 0.25f);
    EXPECT_FLOAT_EQ (h.parameter (Slot::upperSplitterR, 1), 0.373f);
}

TEST (PresetsTest, AChoiceMadeAgainWritesNothing)
{
    LoadedHost h;
    for (auto preset : { EffectPresetId::stadium, EffectPresetId::clearAndPower, EffectPresetId::wide })
    {
        SCOPED_TRACE (testing::Message() << "preset " << (int) preset);
        h.host->selectPreset (preset);
        // Clears the first selection's writes, so only the repeat is checked.
        h.takeWrites();
        h.host->selectPreset (preset);
        expectWrites (h.takeWrites(), {});
    }

    h.host->resetGroup (EffectGroup::reverb);
    h.takeWrites();
    h.host->resetGroup (EffectGroup::reverb);
    expectWrites (h.takeWrites(), {});
}

TEST (PresetsTest, UnknownIdsAndGroupsAndAnUnloadedHostWriteNothing)
{
    LoadedHost h;
    h.takeWrites();
    // Ids outside the ten presets the table uses, including zero and a negative value.
    for (int id : { 0, 11, 1000, -1 })
        h.host->selectPreset ((EffectPresetId) id);
    h.host->resetGroup ((EffectGroup) 3);
    h.host->resetGroup ((EffectGroup) -1);
    expectWrites (h.takeWrites(), {});
    // The stereo stage stays off, as no unknown id switched it on.
    EXPECT_EQ (EffectHostInspector::stereo (*h.host).enabled.load(), 0);

    // An install folder with no probes, so the host made below finds nothing to load.
    InstallFolder empty;
    EffectHost unloaded;
    unloaded.prepareToPlay (44100.0, 512);
    unloaded.selectPreset (EffectPresetId::mono);
    EXPECT_EQ (EffectHostInspector::stereo (unloaded).enabled.load(), 1);   // untouched since construction
    unloaded.resetGroup (EffectGroup::stereo);
    EXPECT_EQ (EffectHostInspector::stereo (unloaded).enabled.load(), 1);
}
