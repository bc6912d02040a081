/*
 * Builds Room from the shared early/late effect: its parameter table, its voicing and its
 * identity, with a true resumeAsksHost.
 */
#include "Room.h"

#include "EarlyLateReverbDesign.h"

namespace
{
    const auto roomParameters = earlyLateParameters<ROOMProgram> ("Direct");

    // Namespace-scope storage, so the reference the processor keeps stays valid for every
    // instance.
    const EarlyLateReverbProcessor::Voicing voicing { corvela::reverb::roomDesign(), makeRoomDecayCurves };
} // namespace

ROOM::ROOM (audioMasterCallback audioMaster)
    : EarlyLateReverbEffect (audioMaster, { "Room", 0x524F4F4D, roomParameters, voicing, true })
{
}

AudioEffect* createEffectInstance (audioMasterCallback audioMaster)
{
    // One new instance per host request.
    return new ROOM (audioMaster);
}
