#pragma once

#include "vst/AudioEffect.h"

/**
    The VST 2 part of the effect base: names, category, parameter properties,
    host time information. Every answer here is the neutral one; effects
    override what they have.
*/
class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX (audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    /** Asks for events when the effect is a synth or wants MIDI; no effect of
        ours does, so this asks nothing of the host. */
    void resume() override;

    virtual bool getProgramNameIndexed (VstInt32 category, VstInt32 index, char* text)
    {
        (void) category; (void) index; (void) text;
        return false;
    }

    virtual bool getEffectName (char* name)         { (void) name; return false; }
    virtual bool getVendorString (char* text)       { (void) text; return false; }
    virtual bool getProductString (char* text)      { (void) text; return false; }
    virtual VstInt32 getVendorVersion()             { return 0; }
    virtual VstIntPtr vendorSpecific (VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        (void) index; (void) value; (void) ptr; (void) opt;
        return 0;
    }
    virtual VstInt32 canDo (char* text)             { (void) text; return 0; }
    virtual VstPlugCategory getPlugCategory()       { return cEffect.flags & effFlagsIsSynth ? kPlugCategSynth : kPlugCategUnknown; }
    virtual VstInt32 getVstVersion()                { return kVstVersion; }
    virtual VstInt32 getGetTailSize()               { return 0; }
    virtual bool canParameterBeAutomated (VstInt32 index)  { (void) index; return true; }
    virtual bool string2parameter (VstInt32 index, char* text)  { (void) index; (void) text; return false; }
    virtual bool getInputProperties (VstInt32 index, VstPinProperties* properties)  { (void) index; (void) properties; return false; }
    virtual bool getOutputProperties (VstInt32 index, VstPinProperties* properties) { (void) index; (void) properties; return false; }
    /** Fills the host's record for one parameter; may be called with a null
        record, which must be answered with false. */
    virtual bool getParameterProperties (VstInt32 index, VstParameterProperties* properties)
    {
        (void) index; (void) properties;
        return false;
    }
    virtual bool setProcessPrecision (VstInt32 precision)  { (void) precision; return false; }
    virtual bool setBypass (bool onOff)             { (void) onOff; return false; }

    /** The host's transport and tempo (null when the host has none). The
        record belongs to the host and stays valid until the next call. */
    VstTimeInfo* getTimeInfo (VstInt32 filter);

protected:
    bool wantEvents (VstInt32 filter = 1);
};
