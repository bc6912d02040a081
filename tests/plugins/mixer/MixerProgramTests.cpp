/*
 * Checks the Mixer's bank of 16 programs. An unnamed program reports "Init" plus its 1-based
 * number as the current name, but plain "Init" when asked by index. Stored names are cut to 23
 * characters. Out-of-range program indexes are ignored, and switching programs leaves parameter
 * values unchanged.
 */
#include "MixerFixture.h"

#include <string>

TEST_F (MixerTest, UntouchedProgramsAreNumbered)
{
    EXPECT_EQ (mixer->programName(), "Init 1");
    mixer->setProgram (5);
    EXPECT_EQ (mixer->getProgram(), 5);
    EXPECT_EQ (mixer->programName(), "Init 6");
    mixer->setProgram (15);
    EXPECT_EQ (mixer->programName(), "Init 16");

    EXPECT_EQ (mixer->programNameIndexed (5), "Init");
    EXPECT_EQ (mixer->programNameIndexed (0), "Init");
    // Indexes 16 and -1 lie outside the bank and return no name.
    EXPECT_FALSE (mixer->programNameIndexed (16).has_value());
    EXPECT_FALSE (mixer->programNameIndexed (-1).has_value());
}

TEST_F (MixerTest, RenamedProgramsShowTheirNameAsStored)
{
    mixer->setProgram (5);
    mixer->setProgramName ("Bright");
    EXPECT_EQ (mixer->programName(), "Bright");
    EXPECT_EQ (mixer->programNameIndexed (5), "Bright");
    EXPECT_EQ (mixer->programNameIndexed (4), "Init");

    // A stored name that merely starts with Init is shown as stored, without a number.
    mixer->setProgramName ("Init2");
    EXPECT_EQ (mixer->programName(), "Init2");
}

TEST_F (MixerTest, LongProgramNamesAreCutToTheField)
{
    // A 24-character name from a host fills more than the 24-byte field.
    mixer->setProgramName ("ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ (mixer->programName(), "ABCDEFGHIJKLMNOPQRSTUVW");

    mixer->setProgramName (std::string (200, 'Z'));
    EXPECT_EQ (mixer->programName(), std::string (23, 'Z'));
    EXPECT_EQ (mixer->programNameIndexed (0), std::string (23, 'Z'));
}

TEST_F (MixerTest, ProgramIndexesOutsideTheBankAreRejected)
{
    mixer->setProgram (3);

    for (int index : { 16, -1, 1000 })
    {
        mixer->setProgram (index);
        EXPECT_EQ (mixer->getProgram(), 3) << index;
    }

    // A value whose low 32 bits are 2 is still refused, so the full pointer-sized value is
    // range-checked rather than a truncated int.
    mixer->dispatch (effSetProgram, 0, (VstIntPtr) 0x100000002LL);
    EXPECT_EQ (mixer->getProgram(), 3);

    // Writing a parameter afterwards lands in a record that exists.
    mixer->setParameter (1, 0.9f);
    EXPECT_EQ (mixer->getParameter (1), 0.9f);
}

TEST_F (MixerTest, AProgramChangeLoadsNoValues)
{
    mixer->setParameter (3, 0.1f);
    mixer->setProgram (3);
    // A program switch keeps the current parameter values as they were.
    EXPECT_EQ (mixer->getParameter (3), 0.1f);
}
