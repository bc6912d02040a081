#pragma once

#include "vst/AudioEffectX.h"

#include <cstdint>
#include <mutex>

/**
    The common base of our effects: the conventions every effect shares
    (vendor version, category, the silent single-precision path, the instance
    lock) and helpers for the texts and parameter properties they all write.

    Each effect derives from it through ProgramParameterEffect (the reverbs
    through ReverbEffectBase, which builds on it), which owns the ProgramBank of its program
    records, keeps its live parameter values as atomics (read by the host's
    threads without the lock) and declares `void loadProgram (VstInt32)`.

    Threads: setParameter and processDoubleReplacing of the effect take
    instanceLock for the whole store or block, so a parameter change lands
    between blocks. The lock is recursive because loading a program stores its
    values through setParameter.
*/
class A_TypeBase : public AudioEffectX
{
public:
    A_TypeBase (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    ~A_TypeBase() override = default;

    // The bus layout, described for completeness; no host asks for it.
    virtual int getNumInputBuses()                      { return 1; }
    virtual int getNumOutputBuses()                     { return 1; }
    virtual int getNumChannelsPerInputBus()             { return 2; }
    virtual int getNumChannelsPerOutputBus()            { return 1; }
    virtual int getInputBusOfChannel (int channel)      { (void) channel; return 0; }
    virtual int getOutputBusOfChannel (int channel)     { (void) channel; return 0; }
    virtual int getAuxBusIndex()                        { return -1; }
    virtual void reservedHook()                         {}
    /** Writes the text getParameterDisplay would write if the parameter had
        the given normalised value; indexes the effect does not list write nothing. */
    virtual void displayForValue (VstInt32 index, float value, char* text)  { (void) index; (void) value; (void) text; }
    virtual int getTypeCode()                           { return typeCode; }
    virtual void setTimeFromSeconds (float seconds)     { (void) seconds; }

    VstInt32 getVendorVersion() override                { return 1000; }
    VstPlugCategory getPlugCategory() override          { return kPlugCategEffect; }

    /** Audio runs in double precision only; single-precision buffers are left as they are. */
    void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) override;

protected:
    /** What every effect gives while it cannot process: before the host sets
        a rate (no filters or lines exist yet) or at a rate it cannot run at.
        The sound passes unchanged, input c on output c, and an output without
        an input is silent. Safe in place. */
    void passThrough (double** inputs, double** outputs, int n) noexcept;

    /** "on" for exactly 1.0, "off" for anything else, in 8 zero-filled characters. */
    static void writeOnOff (float value, char* text) noexcept;
    /** A 0..1 value shown as 0 to 10 (float2string of value * 10). */
    void writeTenths (float value, char* text) const noexcept;
    /** Copies a fixed text the way parameter texts are copied (8 characters). */
    static void writeParameterText (const char* source, char* text) noexcept;

    /** The common start of getParameterProperties: false for a null record or
        an index above lastIndex (compared unsigned), record untouched; else
        the record's 152 bytes are cleared and the effect fills it in. */
    static bool clearPropertiesFor (VstInt32 index, VstInt32 lastIndex, VstParameterProperties* properties) noexcept;
    /** A switch parameter: flags and label; returns true. */
    bool describeSwitch (VstInt32 index, VstParameterProperties& properties);
    /** A continuous parameter with a float step: flags, step and label; returns true. */
    bool describeFloatStep (VstInt32 index, VstParameterProperties& properties, float step);
    /** An integer-range parameter: flags, label, minimum, maximum and step; returns true. */
    bool describeIntegerRange (VstInt32 index, VstParameterProperties& properties,
                               VstInt32 minimum, VstInt32 maximum, VstInt32 step);

    double levelFloor = 0.0;
    int32_t typeCode = 1;

    std::recursive_mutex instanceLock;
};
