/*
 * Drives the Plate reverb library through the shared reverb test kit. It checks the plug-in's
 * identity and its six parameters with their defaults. It measures how far the first wet sample
 * trails an impulse as the pre-delay and sample rate change, and compares the decay times of the
 * low and high bands. The kit's shared behaviour checks are then run for this plug-in.
 */
#include "reverb-support/ReverbTestKit.h"

using namespace reverb_test;

namespace
{
const ReverbFile plate { "EFX7", 6, 4, 5 };

enum Index
{
    // Parameter indexes in the order the plug-in exposes them; only onOff through mix report
    // properties.
    onOff, decay, preDelay, tone, mix, dryMix
};
} // namespace

TEST (Plate, IdentityAndParameters)
{
    LoadedReverb reverb (plate);
    ASSERT_TRUE (reverb.isReady()) << reverb.error();
    AEffect* effect = reverb->get();
    EXPECT_EQ (reverb->effectName(), "Plate");
    EXPECT_EQ (reverb->productString(), "Plate");
    EXPECT_EQ (reverb->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (effect->uniqueID, 0x48414C4C); // the Hall's code, kept
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numParams, 6);

    const char* names[] = { "On/Off", "Decay", "PreDelay", "Tone", "Mix", "D Mix" };
    const float defaults[] = { 1.0f, 0.7f, 0.5f, 0.5f, 0.5f, 1.0f };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (reverb->parameterName (i), names[i]);
        EXPECT_EQ (reverb->getParameter (i), defaults[i]);
        EXPECT_EQ (reverb->parameterProperties (i).has_value(), i <= mix) << i;
    }
    // 2436 / 44100 s is 55.238 ms, so only the first five characters are compared.
    EXPECT_EQ (reverb->parameterDisplay (preDelay).substr (0, 5), "55.23"); // 2436 samples
}

TEST (Plate, WetOnsetFollowsPreDelay)
{
    struct Row
    {
        float preDelay;
        int firstWet;
    };
    // Onset is the pre-delay length plus 240, the first tap of comb 0 at 44100 Hz. Pre-delay maps
    // 0..1 onto 463..4410 samples: 463 + 0.5 * 3947 = 2436.5, which becomes 2436.
    const Row rows[] = {
        { 0.5f, 2436 + 240 }, // default pre-delay plus the first comb tap
        { 0.0f, 463 + 240 },
        { 1.0f, 4410 + 240 },
        // The value reverb presets write while the Plate is off maps to a
        // pre-delay of 0: the read meets the oldest sample of the line.
        { -0.117318f, 22050 + 240 },
    };

    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "PreDelay " << row.preDelay);
        for (int channel : { 0, 1 })
        {
            // Both channels are checked, since the left and right tap tables share their first
            // tap.
            const auto wet = wetImpulseResponse (plate, { { preDelay, row.preDelay } }, 24000, channel);
            EXPECT_EQ (firstNonZero (wet), row.firstWet);
        }
    }
}

TEST (Plate, WetOnsetAtOtherRates)
{
    // The default pre-delay scales with rate: 504 + 0.5 * (4800 - 504) = 2652 at 48 kHz and 5304
    // at 96 kHz, plus first taps of 262 and 524.
    EXPECT_EQ (firstNonZero (wetImpulseResponse (plate, {}, 8192, 0, 48000.0f)), 2652 + 262);
    EXPECT_EQ (firstNonZero (wetImpulseResponse (plate, {}, 8192, 0, 96000.0f)), 5304 + 524);
}

// Above the comb band split a plate rings longer than below it.
TEST (Plate, TwoBandsDecayAtTheirOwnRates)
{
    // Twelve seconds of wet response leave the Schroeder integral room for decays of several
    // seconds.
    const auto wet = wetImpulseResponse (plate, {}, (int) (rate * 12));
    const double low = schroederRt60 (bandPass (wet, 100.0));
    const double high = schroederRt60 (bandPass (wet, 1000.0));
    EXPECT_NEAR (low, 4.16, 4.16 * 0.15);
    EXPECT_NEAR (high, 6.95, 6.95 * 0.15);
    // The ratio check keeps the bands apart even where both estimates sit at the edges of their
    // tolerances.
    EXPECT_GT (high, low * 1.3);
}

TEST (Plate, MixZeroGivesDryTimesInput)      { expectMixZeroGivesDryTimesInput (plate); }
TEST (Plate, OffFromConstructionIsIdentity)  { expectOffFromConstructionIsIdentity (plate); }
TEST (Plate, SwitchingOffClearsTheTail)      { expectSwitchClearsTail (plate); }
TEST (Plate, RestoresTheCallersControlWord)  { expectControlWordRestored (plate); }
TEST (Plate, InPlaceEqualsOutOfPlace)        { expectInPlaceEqualsOutOfPlace (plate); }
// Only the PreDelay parameter is driven to extreme values.
TEST (Plate, WildPreDelayStaysInsideTheLine) { expectWildPositionsAreSafe (plate, { preDelay }); }
TEST (Plate, MonoSumFeedsBothSides)          { expectMonoSumFeedsBothSides (plate); }
TEST (Plate, ParameterWritesMeetBlocksBetweenThem) { expectParameterWritesMeetBlocksBetweenThem (plate); }
TEST (Plate, ProcessingAllocatesNothing)     { expectProcessingAllocatesNothing (plate); }
TEST (Plate, BlocksBeforeTheRateAreSafe)     { expectBlocksBeforeTheRateAreSafe (plate); }
