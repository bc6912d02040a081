/*
 * Declares Room over the shared early/late effect, with its program defaults.
 */
#pragma once

#include "reverb-effect/EarlyLateReverbEffect.h"
#include "framework/ProgramRecord.h"

// The small-room reverb (EFX8).

class ROOMProgram final : public ProgramRecord<9, 28>
{
public:
    // Nine defaults in parameter-index order, On/Off through Direct.
    ROOMProgram() : ProgramRecord ({ 1.0f, 0.19f, 0.04f, 0.5f, 0.77f, 0.13f, 0.1f, 0.2f, 1.0f }) {}
};

class ROOM final : public EarlyLateReverbEffect<ROOMProgram>
{
public:
    explicit ROOM (audioMasterCallback audioMaster);
};
