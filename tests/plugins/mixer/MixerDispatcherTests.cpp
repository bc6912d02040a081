/*
 * Checks how the mixer plug-in answers its host through the dispatcher: its identity fields and
 * fixed replies, its parameter names, labels, display texts and stored values, and its parameter
 * properties. Parameter indexes 1 to 4 are the real ones. Index 0, index 5 and -1 are refused: the
 * text buffers stay untouched, values read as 0 and writes to them are dropped. The tests use only
 * the fixture's mixer instance.
 */
#include "MixerFixture.h"

#include <cstring>

using plugin_test::PluginInstance;

TEST_F (MixerTest, IdentifiesItself)
{
    const AEffect* e = mixer->get();
    EXPECT_EQ (e->magic, kEffectMagic);
    EXPECT_EQ (e->uniqueID, 0x4D495852);
    EXPECT_EQ (e->numInputs, 2);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->numParams, 5);
    EXPECT_EQ (e->numPrograms, 16);
    EXPECT_EQ (e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing);
    EXPECT_EQ (e->version, 1);
    EXPECT_EQ (e->initialDelay, 0);

    EXPECT_EQ (mixer->effectName(), "Mixer");
    EXPECT_EQ (mixer->productString(), "Mixer");
    EXPECT_EQ (mixer->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (mixer->dispatch (effGetVendorVersion), 1000);
    EXPECT_EQ (mixer->dispatch (effGetPlugCategory), kPlugCategEffect);
    EXPECT_EQ (mixer->dispatch (effGetVstVersion), 2400);

    // The mixer refuses the MIDI question, and an unknown opcode answers 0 whatever its arguments
    // are.
    char question[] = "receiveVstMidiEvent";
    EXPECT_EQ (mixer->dispatch (effCanDo, 0, 0, question), 0);
    EXPECT_EQ (mixer->dispatch (effCanBeAutomated, 1), 1);
    EXPECT_EQ (mixer->dispatch (12345, 1, 2, question, 3.0f), 0);
}

TEST_F (MixerTest, ParameterTable)
{
    // Every parameter starts at 0.5, which displays as 0 dB for a level and as "C" for a pan.
    const struct { int index; const char* name; const char* label; const char* display; } rows[] = {
        { 1, "LEVEL A", "dB", "0.000000" },
        { 2, "LEVEL B", "dB", "0.000000" },
        { 3, "PAN A", "", "C" },
        { 4, "PAN B", "", "C" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (mixer->parameterName (row.index), row.name);
        EXPECT_EQ (mixer->parameterLabel (row.index), row.label);
        EXPECT_EQ (mixer->parameterDisplay (row.index), row.display);
        EXPECT_EQ (mixer->getParameter (row.index), 0.5f);
    }

    // Index 0 is refused even though numParams is 5, so the parameters actually live at 1 to 4.
    for (int index : { 0, 5, -1 })
    {
        EXPECT_EQ (mixer->parameterName (index), PluginInstance::untouched()) << index;
        EXPECT_EQ (mixer->parameterLabel (index), PluginInstance::untouched()) << index;
        EXPECT_EQ (mixer->parameterDisplay (index), PluginInstance::untouched()) << index;
        EXPECT_EQ (mixer->getParameter (index), 0.0f) << index;
    }
}

TEST_F (MixerTest, ParameterTextsAreBoundedToNineBytes)
{
    char text[32];
    // The '#' fill shows any byte written. "LEVEL A" ends with its terminator at byte 7, yet byte
    // 8 is also 0 while byte 9 stays '#'. So exactly nine bytes are written, zero-padded.
    std::memset (text, '#', sizeof (text));
    mixer->dispatch (effGetParamName, 1, 0, text);
    EXPECT_STREQ (text, "LEVEL A");
    EXPECT_EQ (text[8], 0);
    EXPECT_EQ (text[9], '#');
}

TEST_F (MixerTest, LevelAndPanTexts)
{
    // A level of 0.5 is 0 dB, and 1.0 shows 20·log10(2) = 6.0206 dB. Texts stop at eight
    // characters, so 0.25 shows "-6.02059". Pan counts percent from the centre: 0.25 is L50, and
    // 0.504 still reads C. A value of 1.5 reads R200, so the display does not clamp.
    const struct { int index; float value; const char* text; } rows[] = {
        { 1, 0.0f, "-oo" },
        { 1, -0.2f, "-oo" },
        { 1, 1.0f, "6.020599" },
        { 2, 0.25f, "-6.02059" },
        { 3, 0.0f, "L100" },
        { 3, 0.25f, "L50" },
        { 3, 0.495f, "L1" },
        { 3, 0.5f, "C" },
        { 4, 0.504f, "C" },
        { 4, 0.505f, "R1" },
        { 4, 0.75f, "R50" },
        { 4, 1.0f, "R100" },
        { 4, 1.5f, "R200" },
    };

    for (const auto& row : rows)
    {
        mixer->setParameter (row.index, row.value);
        EXPECT_EQ (mixer->parameterDisplay (row.index), row.text) << row.index << " at " << row.value;
    }
}

TEST_F (MixerTest, ValuesAreStoredUnclampedAndUnknownIndexesIgnored)
{
    // The stored value is returned as written, with no clamp to the 0..1 range.
    mixer->setParameter (1, 1.7f);
    EXPECT_EQ (mixer->getParameter (1), 1.7f);

    mixer->setParameter (0, 0.3f);
    mixer->setParameter (5, 0.3f);
    EXPECT_EQ (mixer->getParameter (0), 0.0f);
    EXPECT_EQ (mixer->getParameter (5), 0.0f);
    // Writing to index 1 left index 2 at its default.
    EXPECT_EQ (mixer->getParameter (2), 0.5f);
}

TEST_F (MixerTest, ParameterProperties)
{
    EXPECT_EQ (mixer->dispatch (effGetParameterProperties, 1, 0, nullptr), 0);

    const auto none = mixer->parameterProperties (0);
    EXPECT_FALSE (none.has_value());

    VstParameterProperties cleared;
    std::memset (&cleared, 0x5a, sizeof (cleared));
    // Index 0 zeroes the whole struct, down to its last future byte, yet the 0 return makes
    // parameterProperties report nothing.
    EXPECT_EQ (mixer->dispatch (effGetParameterProperties, 0, 0, &cleared), 0);
    EXPECT_EQ (cleared.flags, 0);
    EXPECT_EQ (cleared.future[15], 0);

    VstParameterProperties beyond;
    std::memset (&beyond, 0x5a, sizeof (beyond));
    // Out-of-range indexes leave the struct exactly as filled.
    EXPECT_EQ (mixer->dispatch (effGetParameterProperties, 5, 0, &beyond), 0);
    EXPECT_EQ ((unsigned char) beyond.label[0], 0x5a);
    EXPECT_EQ (mixer->dispatch (effGetParameterProperties, -1, 0, &beyond), 0);
    EXPECT_EQ ((unsigned char) beyond.label[0], 0x5a);

    for (int index = 1; index <= 4; ++index)
    {
        const auto p = mixer->parameterProperties (index);
        ASSERT_TRUE (p.has_value()) << index;
        EXPECT_EQ (p->flags, kVstParameterUsesFloatStep);
        EXPECT_EQ (p->stepFloat, 1.0f);
        EXPECT_STREQ (p->label, index <= 2 ? "dB" : "");
        EXPECT_EQ (p->minInteger, 0);
        EXPECT_EQ (p->categoryLabel[0], 0);
    }
}
