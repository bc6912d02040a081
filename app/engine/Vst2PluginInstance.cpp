/*
 * Hosts one VST 2 effect from a Vst2Library as a JUCE plug-in instance. create loads the library,
 * calls the entry point and refuses effects that fail the magic, shell, double-precision or size
 * checks, then opens the effect. Parameters ask the effect directly each time, and hostCallback
 * answers the effect's questions through the instance stored in resvd1. prepareToPlay switches the
 * effect on after setting its rate, block size and scratch buffers. Processing runs in double
 * precision, and the destructor switches the effect off before closing it.
 */
#include "engine/Vst2PluginInstance.h"
#include "platform/FileNames.h"

namespace
{
    // Longer than the 8 or 24 characters the convention allows: effects overrun.
    constexpr size_t textSize = 256;

    // The effect's parameter count comes from a foreign library; an absurd one
    // is a broken effect, not a reason to allocate without end.
    constexpr int maxParameters = 4096;

    // The host's own field of the effect holds its instance only once the entry
    // point has returned; an effect may call back before that.
    thread_local bool insideEntryPoint = false;

    // Outside create's window this gives whatever resvd1 holds: zero before the constructor sets
    // it, this instance after.
    Vst2PluginInstance* instanceOf (AEffect* effect)
    {
        if (effect == nullptr || insideEntryPoint)
            return nullptr;
        return reinterpret_cast<Vst2PluginInstance*> (effect->resvd1);
    }
}

//==============================================================================
class Vst2PluginInstance::Parameter final : public juce::AudioPluginInstance::HostedParameter
{
public:
    Parameter (Vst2PluginInstance& ownerInstance, int parameterIndex)
        : owner (ownerInstance), index (parameterIndex) {}

    float getValue() const override
    {
        // The value is not cached; each call goes to the effect.
        return owner.effect->getParameter (owner.effect, index);
    }

    // Values go to the effect unchanged: values outside 0..1 are meaningful to it.
    void setValue (float newValue) override
    {
        owner.effect->setParameter (owner.effect, index, newValue);
    }

    // The default value is always 0, whatever the effect starts at.
    float getDefaultValue() const override   { return 0.0f; }

    juce::String getName (int maximumStringLength) const override
    {
        return owner.getEffectText (effGetParamName, index).substring (0, maximumStringLength);
    }

    juce::String getLabel() const override   { return owner.getEffectText (effGetParamLabel, index); }

    // The value argument is ignored: the effect shows its current value.
    juce::String getText (float, int maximumStringLength) const override
    {
        return owner.getEffectText (effGetParamDisplay, index).substring (0, maximumStringLength);
    }

    float getValueForText (const juce::String& text) const override   { return text.getFloatValue(); }
    // The ID is the index as text, so it stays stable only while the effect's parameter order
    // does.
    juce::String getParameterID() const override   { return juce::String (index); }

private:
    Vst2PluginInstance& owner;
    const int index;
};

//==============================================================================
std::unique_ptr<Vst2PluginInstance> Vst2PluginInstance::create (const juce::File& file, double sampleRate,
                                                                 int blockSize, juce::String& errorText)
{
    auto library = Vst2Library::open (file, errorText);
    if (library == nullptr)
        return nullptr;

    // createEffect catches anything the entry point throws, so the flag is always cleared again.
    insideEntryPoint = true;
    AEffect* effect = library->createEffect (&Vst2PluginInstance::hostCallback);
    insideEntryPoint = false;

    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher == nullptr)
    {
        // Nothing can be closed safely on an object without the magic number;
        // the library goes and takes it along.
        errorText = "not a VST 2 effect";
        return nullptr;
    }

    // Until the constructor stores the instance, resvd1 being zero makes hostCallback answer with
    // zeros.
    effect->resvd1 = 0;   // reserved for the host, which has no instance for it yet

    const auto close = [effect] { effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f); };

    // Shell libraries hold several effects behind one entry point and are closed here.
    if (effect->dispatcher (effect, effGetPlugCategory, 0, 0, nullptr, 0.0f) == kPlugCategShell)
    {
        close();
        errorText = "shell plug-ins are not hosted";
        return nullptr;
    }

    // Both the flag and the function pointer must be present; processBlock for doubles calls the
    // pointer without a check.
    const bool doublePrecision = (effect->flags & effFlagsCanDoubleReplacing) != 0
                                  && effect->processDoubleReplacing != nullptr;
    // The channel counts index pointer arrays of maxChannels entries in processChunk and in the
    // float processBlock, so they must fit.
    const bool sane = effect->getParameter != nullptr && effect->setParameter != nullptr
                       && effect->numInputs >= 0 && effect->numInputs <= maxChannels
                       && effect->numOutputs >= 0 && effect->numOutputs <= maxChannels
                       && effect->numParams >= 0 && effect->numParams <= maxParameters;

    if (! doublePrecision || ! sane)
    {
        close();
        errorText = doublePrecision ? "the effect's shape is out of range"
                                    : "the effect cannot process double precision";
        return nullptr;
    }

    // The instance owns the library; the effect is closed in the destructor body, before the
    // library member is destroyed.
    std::unique_ptr<Vst2PluginInstance> instance (new Vst2PluginInstance (std::move (library), effect));
    instance->dispatch (effOpen);
    instance->setRateAndBlockSize (sampleRate, blockSize);
    return instance;
}

Vst2PluginInstance::Vst2PluginInstance (std::unique_ptr<Vst2Library> lib, AEffect* e)
    : library (std::move (lib)), effect (e)
{
    // From here on hostCallback finds this instance for the effect.
    effect->resvd1 = reinterpret_cast<VstIntPtr> (this);

    // Fixed 120 bpm in 4/4, with flags saying both are valid, for effects that ask for time info.
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid;

    juce::AudioProcessorParameterGroup parameters;
    for (int i = 0; i < effect->numParams; ++i)
        parameters.addChild (std::make_unique<Parameter> (*this, i));
    setHostedParameterTree (std::move (parameters));
}

Vst2PluginInstance::~Vst2PluginInstance()
{
    // Switching off comes first, so an effect that was resumed gets effMainsChanged 0 before
    // effClose.
    suspend();
    dispatch (effClose);   // the effect deletes itself; the library unloads after
    effect = nullptr;
}

VstIntPtr Vst2PluginInstance::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt) const
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

juce::String Vst2PluginInstance::getEffectText (int opcode, int index) const
{
    // The buffer is zeroed and its last byte forced to zero, so text that fills all 256 bytes
    // still ends.
    char text[textSize] = {};
    dispatch (opcode, index, 0, text, 0.0f);
    text[textSize - 1] = 0;
    // A plug-in's text is not checked by anyone: bytes that are not UTF-8
    // would make the text overrun when copied.
    return FileNames::displayText (text);
}

VstIntPtr VSTCALLBACK Vst2PluginInstance::hostCallback (AEffect* effect, int opcode, int, VstIntPtr, void*, float)
{
    auto* self = instanceOf (effect);

    switch (opcode)
    {
        case audioMasterVersion:       return kVstVersion;
        // The returned pointer stays valid for the instance's lifetime; with no instance the
        // effect gets zero.
        case audioMasterGetTime:       return self != nullptr ? reinterpret_cast<VstIntPtr> (&self->timeInfo) : 0;
        // The rate is cut to a whole number, so 44100.5 is reported as 44100.
        case audioMasterGetSampleRate: return self != nullptr ? (VstIntPtr) self->getSampleRate() : 0;
        case audioMasterGetBlockSize:  return self != nullptr ? (VstIntPtr) self->getBlockSize() : 0;
        default:                       return 0;
    }
}

//==============================================================================
const juce::String Vst2PluginInstance::getName() const
{
    // The library file gives the name: "chorus.so" is "chorus".
    return library->getFile().getFileNameWithoutExtension();
}

void Vst2PluginInstance::fillInPluginDescription (juce::PluginDescription& description) const
{
    const auto& file = library->getFile();
    description.name = file.getFileNameWithoutExtension();
    description.descriptiveName = getEffectText (effGetEffectName);
    description.pluginFormatName = "VST";
    description.manufacturerName = getEffectText (effGetVendorString);
    description.version = juce::String (effect->version);
    description.fileOrIdentifier = file.getFullPathName();
    description.lastFileModTime = file.getLastModificationTime();
    // Both ID fields carry the effect's unique ID.
    description.uniqueId = description.deprecatedUid = (int) effect->uniqueID;
    description.isInstrument = (effect->flags & effFlagsIsSynth) != 0;
    description.numInputChannels = effect->numInputs;
    description.numOutputChannels = effect->numOutputs;
}

//==============================================================================
void Vst2PluginInstance::setRateAndBlockSize (double sampleRate, int blockSize)
{
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    timeInfo.sampleRate = sampleRate;
    // The effect takes the rate as a float in the opt argument.
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
}

void Vst2PluginInstance::suspend()
{
    // Only a resumed effect is told to switch off, so calling this twice sends one message.
    if (resumed)
        dispatch (effMainsChanged, 0, 0);
    resumed = false;
}

void Vst2PluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The rate, block size and precision change while the effect is off, and it is switched on
    // last.
    suspend();
    setRateAndBlockSize (sampleRate, maximumExpectedSamplesPerBlock);
    dispatch (effSetProcessPrecision, 0, isUsingDoublePrecision() ? kVstProcessPrecision64 : kVstProcessPrecision32);

    // Scratch buffers hold one whole block, with at least one channel and one sample, even for
    // effects with no inputs or outputs.
    const int scratch = juce::jmax (1, maximumExpectedSamplesPerBlock);
    silentInputs.setSize (juce::jmax (1, effect->numInputs), scratch);
    silentInputs.clear();
    discardedOutputs.setSize (juce::jmax (1, effect->numOutputs), scratch);
    timeInfo.samplePos = 0.0;

    dispatch (effMainsChanged, 0, 1);
    resumed = true;
}

void Vst2PluginInstance::releaseResources()
{
    suspend();
}

void Vst2PluginInstance::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // With enough channels the effect works in place on the whole block in one call.
    if (channels >= effect->numInputs && channels >= effect->numOutputs)
    {
        processChunk (buffer, 0, numSamples);
        return;
    }

    // Missing channels come from the scratch buffers, so they bound the chunk.
    const int chunk = juce::jmax (1, silentInputs.getNumSamples());
    int done = 0;
    do
    {
        const int n = juce::jmin (chunk, numSamples - done);
        processChunk (buffer, done, n);
        done += n;
    }
    while (done < numSamples);
}

void Vst2PluginInstance::processChunk (juce::AudioBuffer<double>& buffer, int start, int numSamples)
{
    const int channels = buffer.getNumChannels();

    // Inputs beyond the buffer's channels read silence, and outputs beyond them go to a buffer
    // that is never read.
    for (int i = 0; i < effect->numInputs; ++i)
        inputPointers[(size_t) i] = i < channels ? buffer.getWritePointer (i) + start
                                                 : silentInputs.getWritePointer (i);

    for (int i = 0; i < effect->numOutputs; ++i)
        outputPointers[(size_t) i] = i < channels ? buffer.getWritePointer (i) + start
                                                  : discardedOutputs.getWritePointer (i);

    effect->processDoubleReplacing (effect, inputPointers.data(), outputPointers.data(), numSamples);
    // The time position advances by exactly the samples processed.
    timeInfo.samplePos += numSamples;
}

void Vst2PluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The hosted effects process in double precision only; the single-precision
    // call of the interface is passed on as it is, in place, when it exists.
    const int channels = buffer.getNumChannels();
    // When this returns early the buffer is passed through unchanged.
    if (effect->processReplacing == nullptr || channels < effect->numInputs || channels < effect->numOutputs)
        return;

    std::array<float*, maxChannels> ins {}, outs {};
    for (int i = 0; i < effect->numInputs; ++i)
        ins[(size_t) i] = buffer.getWritePointer (i);
    for (int i = 0; i < effect->numOutputs; ++i)
        outs[(size_t) i] = buffer.getWritePointer (i);

    effect->processReplacing (effect, ins.data(), outs.data(), buffer.getNumSamples());
}

//==============================================================================
int Vst2PluginInstance::getNumPrograms()
{
    // A negative program count from the effect counts as none.
    return juce::jmax (0, (int) effect->numPrograms);
}

int Vst2PluginInstance::getCurrentProgram()
{
    return (int) dispatch (effGetProgram);
}

void Vst2PluginInstance::setCurrentProgram (int index)
{
    // Indices outside 0 to getNumPrograms minus one are ignored.
    if (index >= 0 && index < getNumPrograms())
        dispatch (effSetProgram, 0, index);
}

const juce::String Vst2PluginInstance::getProgramName (int index)
{
    // The current program is read by effGetProgramName, and any other through the indexed call.
    if (index == getCurrentProgram())
        return getEffectText (effGetProgramName);

    return getEffectText (effGetProgramNameIndexed, index);
}

void Vst2PluginInstance::changeProgramName (int index, const juce::String& newName)
{
    // The interface names only the current program; 24 bytes by convention.
    if (index != getCurrentProgram())
        return;

    // At most 24 bytes of the name fit, plus the terminator, so a longer name is cut.
    char text[25] = {};
    newName.copyToUTF8 (text, sizeof (text));
    dispatch (effSetProgramName, 0, 0, text);
}
