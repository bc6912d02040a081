#pragma once

#include "reverb-effect/EarlyLateReverbEffect.h"
#include "framework/ProgramRecord.h"

// The large-hall reverb (EFX3): Room's design with a hall's constants.

class HallProgram final : public ProgramRecord<9, 28>
{
public:
    HallProgram() : ProgramRecord ({ 1.0f, 0.5f, 0.44444f, 0.5f, 0.6f, 1.0f, 1.0f, 0.5f, 1.0f }) {}
};

class Hall final : public EarlyLateReverbEffect<HallProgram>
{
public:
    explicit Hall (audioMasterCallback audioMaster);
};
