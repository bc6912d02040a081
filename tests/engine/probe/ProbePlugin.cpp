// A VST 2 effect for the host's tests: two channels passed through unchanged,
// eight parameters stored as given, and a log of what the host did to it.
// Built against the fst interface only.
#include "ProbeLog.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <atomic>
#include <cstring>

namespace
{
    // Shared by every effect this library makes; they are read through the two exported functions
    // below.
    std::atomic<int> created { 0 }, alive { 0 };

    // The Probe owns the AEffect it hands out, and effect.object points back to it. One allocation
    // therefore holds the host's handle and the probe's state.
    struct Probe
    {
        Probe()    { ++created; ++alive; }
        ~Probe()   { --alive; }

        AEffect effect {};
        // Kept so the probe can ask the host for the time on each processed block.
        audioMasterCallback host = nullptr;
        // Written by the host's message thread, read by its audio thread.
        std::atomic<float> parameters[probe::numParameters] = {};
        probe::Log log;
    };

    // Recovers the Probe from the object pointer set in the entry point.
    Probe* probeOf (AEffect* effect)   { return static_cast<Probe*> (effect->object); }

    VstIntPtr dispatcher (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
    {
        auto* p = probeOf (effect);

        switch (opcode)
        {
            case effOpen:               ++p->log.opens; return 0;
            // The AEffect lives inside the Probe, so after this nothing may touch effect.
            case effClose:              delete p; return 0;
            case effSetSampleRate:      p->log.sampleRate = opt; return 0;
            case effSetBlockSize:       p->log.blockSize = (long) value; return 0;
            case effMainsChanged:       p->log.resumed = value != 0; return 0;
            // Returning 1 accepts the precision the host asked for.
            case effSetProcessPrecision: p->log.precision = (long) value; return 1;
           #ifdef PROBE_SHELL
            case effGetPlugCategory:    return kPlugCategShell;
           #else
            case effGetPlugCategory:    return kPlugCategEffect;
           #endif
            // Copies into the buffer the host passes in ptr.
            case effGetEffectName:      std::strcpy (static_cast<char*> (ptr), "Probe"); return 1;
            case effGetVendorString:    std::strcpy (static_cast<char*> (ptr), "Corvela tests"); return 1;
            case effVendorSpecific:
                // Hands the host the address of the live log, but only for the probe's own request
                // index; any other index gets 0.
                return index == probe::logRequest ? reinterpret_cast<VstIntPtr> (&p->log) : 0;
            default:                    return 0;
        }
    }

    // Every write is logged, even to indices outside the parameter range, until maxWrites is
    // reached; writes after that still take effect but are no longer logged.
    void setParameter (AEffect* effect, int index, float value)
    {
        auto* p = probeOf (effect);
        if (p->log.writeCount < probe::maxWrites)
            p->log.writes[p->log.writeCount++] = { index, value };
        // Out-of-range indices are stored nowhere, so they can never be read back.
        if (index >= 0 && index < probe::numParameters)
            p->parameters[index].store (value, std::memory_order_relaxed);
    }

    float getParameter (AEffect* effect, int index)
    {
        auto* p = probeOf (effect);
        // Out-of-range reads give 0.0f, which is what the host tests expect for missing indices.
        return index >= 0 && index < probe::numParameters ? p->parameters[index].load (std::memory_order_relaxed) : 0.0f;
    }

    // Copies channels 0 and 1 only when a channel's input and output buffers differ, so in-place
    // buffers are left alone. A count of 0 or less copies nothing.
    template <typename Sample>
    void passThrough (AEffect* effect, Sample** inputs, Sample** outputs, int n)
    {
        for (int c = 0; c < 2; ++c)
            if (inputs[c] != outputs[c])
                std::memcpy (outputs[c], inputs[c], sizeof (Sample) * (size_t) (n > 0 ? n : 0));

        (void) effect;
    }

    void processDouble (AEffect* effect, double** inputs, double** outputs, int n)
    {
        auto* p = probeOf (effect);

        // The n > 0 check keeps an empty block from reading input it was not given.
        for (int c = 0; c < 2 && n > 0; ++c)
            p->log.firstInput[c] = inputs[c][0];

        // With a mark of 0.25, every output sample becomes 0.25 on channel 0 and 1.25 on channel
        // 1.
        if (const float mark = p->parameters[probe::markIndex].load (std::memory_order_relaxed); mark != 0.0f)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    outputs[c][i] = mark + c;
        }
        else
        {
            passThrough (effect, inputs, outputs, n);
        }

        ++p->log.processCalls;
        p->log.lastSampleCount = n;

        // If the host answers null, the time fields keep their values from earlier blocks.
        if (auto* time = reinterpret_cast<VstTimeInfo*> (p->host (effect, audioMasterGetTime, 0, 0, nullptr, 0.0f)))
        {
            p->log.timeInfoSampleRate = time->sampleRate;
            p->log.timeInfoTempo = time->tempo;
        }
    }

    void processFloat (AEffect*, float**, float**, int) {}
}

// How many effects this library made and how many are still open; the tests
// keep the library loaded to read them.
extern "C" __attribute__ ((visibility ("default"))) int probeInstancesCreated()   { return created; }
extern "C" __attribute__ ((visibility ("default"))) int probeInstancesAlive()     { return alive; }

#ifndef PROBE_NO_ENTRY_POINT
extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback host)
{
    // The host's version is asked before anything is made, and a host answering 0 gets no effect.
    const VstIntPtr version = host (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f);
    if (version == 0)
        return nullptr;

    // Freed only by effClose in the dispatcher.
    auto* p = new Probe();
    p->host = host;
    p->log.hostVersion = (long) version;

    AEffect& e = p->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatcher;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = 1;
    e.numParams = probe::numParameters;
    e.numInputs = 2;
    e.numOutputs = 2;
    // Both float and double replacing are announced.
    e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
    e.object = p;
    e.uniqueID = 0x50726f62;   // 'Prob'
    e.version = 1;
    e.processReplacing = processFloat;
    e.processDoubleReplacing = processDouble;

    // Some effects leave the host's reserved field uninitialised and ask for the
    // time before their entry point returns: a host must not trust that field yet.
    e.resvd1 = (VstIntPtr) 0xdead0000;
    // Records whether the host answered the time request made before the effect was handed back.
    p->log.timeInfoDuringEntry = host (&e, audioMasterGetTime, 0, 0, nullptr, 0.0f) != 0;
    return &e;
}
#endif
