/*
 * Adds the VST 2 opcodes to the dispatcher and a few calls back to the host. Each opcode is handed
 * to one virtual method, whose bool answer becomes 1 or 0; the defaults in the header give the
 * neutral answer. Opcodes that need a text buffer are refused with 0 when the host passes none, so
 * overrides never see a null text. Anything not handled here goes to AudioEffect::dispatcher.
 * resume asks the host for MIDI events, and getTimeInfo and wantEvents pass their filter to
 * callHost as the value argument.
 */
#include "vst/AudioEffectX.h"

AudioEffectX::AudioEffectX (audioMasterCallback master, VstInt32 programCount, VstInt32 parameterCount)
    : AudioEffect (master, programCount, parameterCount)
{
}

VstIntPtr AudioEffectX::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // The cast is done once for all text opcodes; for the others the pointer is left unused.
    auto* text = static_cast<char*> (ptr);

    switch (opcode)
    {
        case effCanBeAutomated:         return canParameterBeAutomated (index) ? 1 : 0;
        // The && short-circuits, so a null text answers 0 without calling the override.
        case effString2Parameter:       return text != nullptr && string2parameter (index, text) ? 1 : 0;
        case effGetProgramNameIndexed:  return text != nullptr && getProgramNameIndexed ((VstInt32) value, index, text) ? 1 : 0;
        case effGetInputProperties:     return ptr != nullptr && getInputProperties (index, static_cast<VstPinProperties*> (ptr)) ? 1 : 0;
        case effGetOutputProperties:    return ptr != nullptr && getOutputProperties (index, static_cast<VstPinProperties*> (ptr)) ? 1 : 0;
        case effGetPlugCategory:        return getPlugCategory();
        case effGetEffectName:          return text != nullptr && getEffectName (text) ? 1 : 0;
        case effGetVendorString:        return text != nullptr && getVendorString (text) ? 1 : 0;
        case effGetProductString:       return text != nullptr && getProductString (text) ? 1 : 0;
        case effGetVendorVersion:       return getVendorVersion();
        case effVendorSpecific:         return vendorSpecific (index, value, ptr, opt);
        case effCanDo:                  return text != nullptr ? canDo (text) : 0;
        case effGetVstVersion:          return getVstVersion();
        // The host's value is handed straight back as the answer.
        case effSetTotalSampleToProcess: return value;
        case effSetProcessPrecision:    return setProcessPrecision ((VstInt32) value) ? 1 : 0;
        case VstOpcode::setBypass:      return setBypass (value != 0) ? 1 : 0;
        case VstOpcode::getTailSize:    return getGetTailSize();
        case VstOpcode::getParameterProperties:
            // A null record is the effect's to refuse; it must not be touched.
            return getParameterProperties (index, static_cast<VstParameterProperties*> (ptr)) ? 1 : 0;
        default:
            // The base dispatcher answers 0 for any opcode it does not know either.
            return AudioEffect::dispatcher (opcode, index, value, ptr, opt);
    }
}

void AudioEffectX::resume()
{
    // canDo takes a non-const char*, so the literal is copied into a writable array first.
    char receiveMidi[] = "receiveVstMidiEvent";

    // With the header's defaults (no synth flag, canDo answers 0) the host is asked for nothing.
    if ((cEffect.flags & effFlagsIsSynth) != 0 || canDo (receiveMidi) == 1)
        wantEvents();
}

VstTimeInfo* AudioEffectX::getTimeInfo (VstInt32 filter)
{
    // The host answers through VstIntPtr; an answer of 0 becomes a null pointer.
    return reinterpret_cast<VstTimeInfo*> (callHost (audioMasterGetTime, 0, filter));
}

bool AudioEffectX::wantEvents (VstInt32 filter)
{
    // A nonzero answer means the host accepted the request.
    return callHost (audioMasterWantMidi, 0, filter) != 0;
}
