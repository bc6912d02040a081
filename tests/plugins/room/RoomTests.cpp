/*
 * Tests the Room reverb through the plugin test host. They check its identity, parameter names,
 * defaults and displays, and find where the wet impulse response first turns non-zero for several
 * PreDelay and Dim pairs and at other rates. They also measure Schroeder RT60 against Decay. The
 * remaining tests pass the room description to the shared checks of the reverb test kit.
 */
#include "reverb-support/ReverbTestKit.h"

using namespace reverb_test;

namespace
{
// Nine parameters, with Mix at index 4 and the dry gain at index 8, which is Direct in the enum
// below; the kit's dry-gain checks therefore drive Direct.
const ReverbFile room { "EFX8", 9, 4, 8 };

enum Index
{
    // The order gives each parameter's index, from 0 to 8, and must match names and defaults in
    // the identity test.
    onOff, decay, preDelay, tone, mix, dim, height, diff, direct
};
} // namespace

TEST (Room, IdentityAndParameters)
{
    LoadedReverb reverb (room);
    ASSERT_TRUE (reverb.isReady()) << reverb.error();
    AEffect* effect = reverb->get();
    EXPECT_EQ (reverb->effectName(), "Room");
    EXPECT_EQ (reverb->productString(), "Room");
    EXPECT_EQ (reverb->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (effect->uniqueID, 0x524F4F4D);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numParams, 9);
    EXPECT_EQ (effect->numPrograms, 16);
    EXPECT_TRUE (effect->flags & effFlagsCanDoubleReplacing);

    const char* names[] = { "On/Off", "Decay", "PreDelay", "Tone", "Mix", "Dim", "Height", "Diff", "Direct" };
    const float defaults[] = { 1.0f, 0.19f, 0.04f, 0.5f, 0.77f, 0.13f, 0.1f, 0.2f, 1.0f };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (reverb->parameterName (i), names[i]);
        // Exact comparison: each default must come back bit for bit.
        EXPECT_EQ (reverb->getParameter (i), defaults[i]);
        EXPECT_EQ (reverb->parameterLabel (i), i == preDelay ? "ms" : "");
        // Only indices 0 to 4, On/Off through Mix, report properties.
        EXPECT_EQ (reverb->parameterProperties (i).has_value(), i <= mix) << i;
    }
    EXPECT_EQ (reverb->parameterDisplay (onOff), "on");
    EXPECT_EQ (reverb->parameterDisplay (decay), "1.899999"); // 0.19f * 10, truncated
    // 172 samples at 44.1 kHz is 172 / 44100 ≈ 3.900 ms.
    EXPECT_EQ (reverb->parameterDisplay (preDelay).substr (0, 4), "3.90"); // 172 samples
    // Index 9 is one past the last parameter, so the name must stay as the host left it.
    EXPECT_EQ (reverb->parameterName (9), PluginInstance::untouched());
}

// The first wet sample lies exactly where the shortest early tap or the
// pre-delay plus the first comb tap puts it; everything before is silence.
TEST (Room, WetOnsetFollowsPreDelayAndDim)
{
    struct Row
    {
        float preDelay, dim;
        int firstWet;
    };
    const Row rows[] = {
        { 0.04f, 0.13f, 295 },  // defaults: tap 3's base distance 66 plus Dim's 229
        { 0.0f, 0.0f, 2 },      // taps at their closest
        { 1.0f, 0.0f, 1617 },
        { 0.5f, 0.5f, 1692 },
        { 0.04f, 1.0f, 773 },   // Dim pushes the early taps past the late path (172 + 601)
        { 1.0f, 1.0f, 2806 },
    };

    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "PreDelay " << row.preDelay << ", Dim " << row.dim);
        for (int channel : { 0, 1 })
        {
            // The kit sets the dry gain to 0 and counts positions from the impulse, so the first
            // non-zero sample is the wet onset itself.
            const auto wet = wetImpulseResponse (room, { { preDelay, row.preDelay }, { dim, row.dim } }, 4096, channel);
            EXPECT_EQ (firstNonZero (wet), row.firstWet);
        }
    }
}

// The defaults' onset scales with the rate (tap 3 plus Dim's offset).
TEST (Room, WetOnsetAtOtherRates)
{
    // 321 and 643 samples are close to the 44.1 kHz onset of 295 scaled by 48/44.1 and 96/44.1.
    EXPECT_EQ (firstNonZero (wetImpulseResponse (room, {}, 2048, 0, 48000.0f)), 249 + 72);
    EXPECT_EQ (firstNonZero (wetImpulseResponse (room, {}, 2048, 0, 96000.0f)), 499 + 144);
}

TEST (Room, DecayTimeFollowsDecay)
{
    struct Row
    {
        float decay;
        double rt60;
    };
    for (const Row row : { Row { 0.19f, 0.45 }, Row { 1.0f, 2.0 } })
    {
        // The response runs 2.5 times the expected RT60 so that the -5 to -25 dB fit lies inside
        // it. At Decay 1 that is 2.5 × 2.0 × 44100 = 220500 samples.
        const auto wet = wetImpulseResponse (room, { { decay, row.decay } }, (int) (rate * 2.5 * row.rt60));
        // 15 percent of the target, so Decay 0.19 passes from 0.3825 to 0.5175 s.
        EXPECT_NEAR (schroederRt60 (wet), row.rt60, row.rt60 * 0.15) << "Decay " << row.decay;
    }
}

TEST (Room, MixZeroGivesDirectTimesInput)   { expectMixZeroGivesDryTimesInput (room); }
TEST (Room, OffFromConstructionIsIdentity)  { expectOffFromConstructionIsIdentity (room); }
TEST (Room, SwitchingOffClearsTheTail)      { expectSwitchClearsTail (room); }
TEST (Room, RestoresTheCallersControlWord)  { expectControlWordRestored (room); }
TEST (Room, InPlaceEqualsOutOfPlace)        { expectInPlaceEqualsOutOfPlace (room); }
// These four parameters are the ones set to the out-of-range and NaN values.
TEST (Room, WildPositionsStayInsideTheLine) { expectWildPositionsAreSafe (room, { preDelay, dim, height, diff }); }
TEST (Room, MonoSumFeedsBothSides)          { expectMonoSumFeedsBothSides (room); }
TEST (Room, ParameterWritesMeetBlocksBetweenThem) { expectParameterWritesMeetBlocksBetweenThem (room); }
// The kit's mid-run write to parameter 2 is PreDelay here.
TEST (Room, ProcessingAllocatesNothing)     { expectProcessingAllocatesNothing (room); }
TEST (Room, BlocksBeforeTheRateAreSafe)     { expectBlocksBeforeTheRateAreSafe (room); }
