/*
 * Assembles the Hall effect from the shared early/late reverb effect: its parameter table, the
 * hall design with its decay curves, and its unique ID.
 */
#include "Hall.h"

#include "EarlyLateReverbDesign.h"

namespace
{
    const auto hallParameters = earlyLateParameters<HallProgram> ("D Mix");

    const EarlyLateReverbProcessor::Voicing voicing { corvela::reverb::hallDesign(), makeHallDecayCurves };
} // namespace

Hall::Hall (audioMasterCallback audioMaster)
    : EarlyLateReverbEffect (audioMaster, { "Hall", 0x48414C4C, hallParameters, voicing, false })
{
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    return new Hall (audioMaster);
}
