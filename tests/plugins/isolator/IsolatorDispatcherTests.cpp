/*
 * Checks the Isolator plug-in's dispatcher answers through IsolatorTest, which gives each test a
 * fresh instance prepared at 44.1 kHz. The tests cover its identity, which parameter indices store
 * values, the Freq display text across sample rates, its parameter property records, and its
 * program names.
 */
#include "IsolatorFixture.h"

#include <cstring>

using plugin_test::PluginInstance;

TEST_F (IsolatorTest, IdentifiesItself)
{
    const AEffect* e = isolator->get();
    EXPECT_EQ (e->uniqueID, 0x49534C54);
    EXPECT_EQ (e->numInputs, 1);
    EXPECT_EQ (e->numOutputs, 2);
    EXPECT_EQ (e->numParams, 2);
    EXPECT_EQ (e->numPrograms, 16);
    // The flags must be exactly these two, with no others set.
    EXPECT_EQ (e->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing);

    EXPECT_EQ (isolator->effectName(), "Isolator");
    EXPECT_EQ (isolator->productString(), "Isolator");
    EXPECT_EQ (isolator->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (isolator->dispatch (effGetVendorVersion), 1000);
    EXPECT_EQ (isolator->dispatch (effGetPlugCategory), kPlugCategEffect);
}

TEST_F (IsolatorTest, FreqIsTheOnlyStoredParameter)
{
    EXPECT_EQ (isolator->parameterName (1), "Freq");
    EXPECT_EQ (isolator->parameterLabel (1), "Hz");
    EXPECT_EQ (isolator->getParameter (1), 0.194094f);

    // Indices 0 and 2 write no text at all, so the marker-filled buffer comes back unchanged.
    EXPECT_EQ (isolator->parameterName (0), PluginInstance::untouched());
    EXPECT_EQ (isolator->parameterLabel (0), PluginInstance::untouched());
    EXPECT_EQ (isolator->parameterDisplay (0), PluginInstance::untouched());
    EXPECT_EQ (isolator->parameterDisplay (2), PluginInstance::untouched());

    isolator->setParameter (0, 0.7f);
    isolator->setParameter (2, 0.7f);
    // Writes to the other indices are ignored: both read back 0 and leave Freq alone.
    EXPECT_EQ (isolator->getParameter (0), 0.0f);
    EXPECT_EQ (isolator->getParameter (2), 0.0f);
    EXPECT_EQ (isolator->getParameter (1), 0.194094f);

    isolator->setParameter (1, -0.25f);
    // Freq is not clamped, so a value below 0 reads back exactly.
    EXPECT_EQ (isolator->getParameter (1), -0.25f);
}

TEST_F (IsolatorTest, CrossoverTexts)
{
    const struct { float value; const char* text; } rows[] = {
        { 0.194094f, "1499.999" },      // 1499.9993: the text cuts digits, it does not round
        { 0.0f, "0.000000" },
    };

    for (const auto& row : rows)
    {
        isolator->setParameter (1, row.value);
        EXPECT_EQ (isolator->parameterDisplay (1), row.text) << row.value;
    }

    const struct { float rate; float value; double hertz; } near[] = {
        { 44100.0f, 0.03f, 213.0 },
        { 44100.0f, 0.373f, 3157.0 },
        { 44100.0f, 1.0f, 11000.0 },
        { 48000.0f, 1.0f, 11000.0 },
        { 48000.5f, 1.0f, 11000.0 },    // truncated to 48000 for the rate constant
        { 96000.0f, 1.0f, 23946.0 },    // every other rate takes the 44.1 kHz constant
    };

    for (const auto& row : near)
    {
        // The display follows a sample-rate change without a resume.
        isolator->setSampleRate (row.rate);
        isolator->setParameter (1, row.value);
        EXPECT_NEAR (std::stod (isolator->parameterDisplay (1)), row.hertz, 1.0) << row.value << " at " << row.rate;
    }
}

TEST_F (IsolatorTest, ParameterProperties)
{
    // With no record to fill, even Freq answers 0.
    EXPECT_EQ (isolator->dispatch (effGetParameterProperties, 1, 0, nullptr), 0);

    VstParameterProperties record;
    std::memset (&record, 0x5a, sizeof (record));
    // Index 0 answers 0 yet still clears the flags and the first label byte.
    EXPECT_EQ (isolator->dispatch (effGetParameterProperties, 0, 0, &record), 0);
    EXPECT_EQ (record.flags, 0);
    EXPECT_EQ (record.label[0], 0);

    std::memset (&record, 0x5a, sizeof (record));
    EXPECT_EQ (isolator->dispatch (effGetParameterProperties, 2, 0, &record), 0);
    // Index 2 leaves the record untouched, so the fill byte survives.
    EXPECT_EQ ((unsigned char) record.label[0], 0x5a);

    const auto freq = isolator->parameterProperties (1);
    ASSERT_TRUE (freq.has_value());
    EXPECT_EQ (freq->flags, kVstParameterUsesFloatStep);
    EXPECT_EQ (freq->stepFloat, 0.01f);
    EXPECT_STREQ (freq->label, "Hz");
    EXPECT_EQ (freq->maxInteger, 0);
}

TEST_F (IsolatorTest, ProgramsFollowTheFrameworkRules)
{
    // Program names count from 1, so program 9 is named "Init 10".
    EXPECT_EQ (isolator->programName(), "Init 1");
    isolator->setProgram (9);
    EXPECT_EQ (isolator->programName(), "Init 10");

    // The 28-byte field holds 27 characters; the host is given at most 23.
    isolator->setProgramName (std::string (40, 'Q'));
    EXPECT_EQ (isolator->programName(), std::string (23, 'Q'));
    EXPECT_EQ (isolator->programNameIndexed (9), std::string (23, 'Q'));
    // The name asked for by index 8 is "Init", with no number.
    EXPECT_EQ (isolator->programNameIndexed (8), "Init");
}
