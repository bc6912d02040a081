#include "reverb-support/ReverbTestKit.h"

using namespace reverb_test;

namespace
{
const ReverbFile hall { "EFX3", 9, 4, 8 };

enum Index
{
    onOff, decay, preDelay, tone, mix, dim, height, diff, dryMix
};
} // namespace

TEST (Hall, IdentityAndParameters)
{
    LoadedReverb reverb (hall);
    ASSERT_TRUE (reverb.isReady()) << reverb.error();
    AEffect* effect = reverb->get();
    EXPECT_EQ (reverb->effectName(), "Hall");
    EXPECT_EQ (reverb->productString(), "Hall");
    EXPECT_EQ (reverb->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (effect->uniqueID, 0x48414C4C);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_EQ (effect->numParams, 9);

    const char* names[] = { "On/Off", "Decay", "PreDelay", "Tone", "Mix", "Dim", "Height", "Diff", "D Mix" };
    const float defaults[] = { 1.0f, 0.5f, 0.44444f, 0.5f, 0.6f, 1.0f, 1.0f, 0.5f, 1.0f };
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ (reverb->parameterName (i), names[i]);
        EXPECT_EQ (reverb->getParameter (i), defaults[i]);
    }
    EXPECT_EQ (reverb->parameterDisplay (preDelay).substr (0, 5), "46.03"); // 2030 samples
}

TEST (Hall, WetOnsetFollowsPreDelayAndDim)
{
    struct Row
    {
        float preDelay, dim;
        int firstWet;
    };
    const Row rows[] = {
        { 0.44444f, 1.0f, 2034 }, // defaults: the late path (2030 + 4) before the early taps (2845)
        { 0.0f, 0.0f, 4 },
        { 1.0f, 1.0f, 3995 },
        { 0.46f, 0.3f, 1647 },
        // The value every reverb preset writes while the Hall is off: the tap
        // spacing maps below zero, yet with Dim 1 every read lies inside the
        // line and sounds as mapped.
        { -0.13125f, 1.0f, 1251 },
    };

    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "PreDelay " << row.preDelay << ", Dim " << row.dim);
        const auto wet = wetImpulseResponse (hall, { { preDelay, row.preDelay }, { dim, row.dim } }, 8192);
        EXPECT_EQ (firstNonZero (wet), row.firstWet);
    }

    // At the defaults the early reflections start at 2845 (tap 3's 1081 plus
    // Dim's 1764): a larger Dim moves only them, so the responses part there.
    const auto defaults = wetImpulseResponse (hall, {}, 8192);
    const auto fartherEarly = wetImpulseResponse (hall, { { dim, 2.0f } }, 8192);
    size_t firstDifference = 0;
    while (firstDifference < defaults.size() && defaults[firstDifference] == fartherEarly[firstDifference])
        ++firstDifference;
    EXPECT_EQ (firstDifference, 2845u);
}

// The high band of every comb decays faster than its low band.
TEST (Hall, TwoBandsDecayAtTheirOwnRates)
{
    const auto wet = wetImpulseResponse (hall, {}, (int) (rate * 8));
    const double low = schroederRt60 (bandPass (wet, 100.0));
    const double high = schroederRt60 (bandPass (wet, 2000.0));
    EXPECT_NEAR (low, 3.23, 3.23 * 0.15);
    EXPECT_NEAR (high, 2.49, 2.49 * 0.15);
    EXPECT_LT (high, low * 0.9);
}

TEST (Hall, MixZeroGivesDryTimesInput)      { expectMixZeroGivesDryTimesInput (hall); }
TEST (Hall, OffFromConstructionIsIdentity)  { expectOffFromConstructionIsIdentity (hall); }
TEST (Hall, SwitchingOffClearsTheTail)      { expectSwitchClearsTail (hall); }
TEST (Hall, RestoresTheCallersControlWord)  { expectControlWordRestored (hall); }
TEST (Hall, InPlaceEqualsOutOfPlace)        { expectInPlaceEqualsOutOfPlace (hall); }
TEST (Hall, WildPositionsStayInsideTheLine) { expectWildPositionsAreSafe (hall, { preDelay, dim, height, diff }); }
TEST (Hall, MonoSumFeedsBothSides)          { expectMonoSumFeedsBothSides (hall); }
TEST (Hall, ParameterWritesMeetBlocksBetweenThem) { expectParameterWritesMeetBlocksBetweenThem (hall); }
TEST (Hall, ProcessingAllocatesNothing)     { expectProcessingAllocatesNothing (hall); }
TEST (Hall, BlocksBeforeTheRateAreSafe)     { expectBlocksBeforeTheRateAreSafe (hall); }
