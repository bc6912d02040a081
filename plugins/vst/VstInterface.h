#pragma once

// The VST 2 C interface as fst gives it, plus the few records and opcodes
// that fst does not name but our plug-ins answer. Every plug-in source reaches
// the interface through this header only.

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>

// Opcodes the dispatcher answers that fst leaves unnamed (or names with a
// placeholder value). Their numbers are the ABI's.
namespace VstOpcode
{
    constexpr VstInt32 setBypass = 44;
    constexpr VstInt32 getTailSize = 52;
    constexpr VstInt32 getParameterProperties = 56;
    constexpr VstInt32 beginSetProgram = 67;
    constexpr VstInt32 endSetProgram = 68;
}

constexpr VstInt32 effGetParameterProperties = VstOpcode::getParameterProperties;

// Sizes of the text buffers a host provides, terminator included. Program
// names get 24 bytes: fst assumes 25, but the smaller size is the safe one.
namespace VstLimits
{
    constexpr int programName = 24;
    constexpr int effectName = 32;
    constexpr int vendorString = 64;
    constexpr int productString = 64;
    constexpr int parameterText = 8;     // characters; the terminator goes at [8]
    constexpr int categoryLabel = 24;
}

/** Flags of VstParameterProperties::flags. */
enum VstParameterFlags : VstInt32
{
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6
};

/** The host's record for effGetParameterProperties (152 bytes in the ABI). */
struct VstParameterProperties
{
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[64];
    VstInt32 flags;
    VstInt32 minInteger;
    VstInt32 maxInteger;
    VstInt32 stepInteger;
    VstInt32 largeStepInteger;
    char shortLabel[8];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[VstLimits::categoryLabel];
    char future[16];
};

static_assert (sizeof (VstParameterProperties) == 152, "VstParameterProperties must match the VST 2 ABI");
static_assert (sizeof (AEffect) == 136, "fst's AEffect must match the VST 2 ABI");

#define CORVELA_VST_EXPORT extern "C" __attribute__ ((visibility ("default")))
