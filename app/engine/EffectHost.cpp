/*
 * Hosts sixteen plug-in instances made from the libraries found under eight names, and runs them
 * as one chain on a float stereo block. The block passes the stereo stage, is converted to double
 * in chainBuffer, optionally goes through the band network, then through the limiter, delay and
 * reverbs, and is copied back. prepareToPlay creates the instances under the preparing lock, and
 * `loaded` gates the other entry points until all sixteen exist. Presets and group resets write
 * parameter values into the instances, and each stage's parameter 0 decides whether it runs.
 * makeIndependentCopy builds a second host from the same descriptions and copies every parameter
 * across.
 */
#include "engine/EffectHost.h"

#include "core/DebugLog.h"
#include "core/InstallPaths.h"
#include "engine/Vst2PluginFormat.h"

namespace
{
    // The file names (without extension) under which the plug-ins are installed.
    const char* const delayName = "EFX1";
    const char* const compressorName = "EFX2";
    const char* const hallName = "EFX3";
    const char* const splitterName = "EFX4";
    const char* const limiterName = "EFX5";
    const char* const mixerName = "EFX6";
    const char* const plateName = "EFX7";
    const char* const roomName = "EFX8";

    constexpr int onOffIndex = 0;
    constexpr int crossoverIndex = 1;

    /** A two-channel buffer over two channels of other buffers, copying nothing. */
    juce::AudioBuffer<double> referTo (juce::AudioBuffer<double>& first, int firstChannel,
                                       juce::AudioBuffer<double>& second, int secondChannel, int numSamples)
    {
        // Channel 0 of the result is firstChannel of first and channel 1 is secondChannel of
        // second; both buffers must hold at least numSamples.
        double* channels[2] = { first.getWritePointer (firstChannel), second.getWritePointer (secondChannel) };
        return juce::AudioBuffer<double> (channels, 2, numSamples);
    }
}

EffectHost::EffectHost()
{
    // The install path is absolute; exactly the eight libraries are loaded.
    const juce::File folder { juce::String (getPluginsFolder()) };
    const juce::StringArray names { delayName, compressorName, hallName, splitterName,
                                    limiterName, mixerName, plateName, roomName };

    // Each library returned for these names adds its plug-in descriptions to knownTypes, which
    // createInstance later searches by name.
    for (const auto& file : Vst2PluginFormat::librariesNamed (folder, names))
        Vst2PluginFormat::findAllTypesForFile (knownTypes, file);

    for (const auto* type : knownTypes)
        debugLog ("Name: %s, UID: %d\n", type->name.toRawUTF8(), type->uniqueId);
}

EffectHost::EffectHost (CopyOf copy)
{
    // The plug-ins found by the original: nothing is looked for again.
    for (const auto* type : copy.original.knownTypes)
        knownTypes.add (new juce::PluginDescription (*type));
}

std::unique_ptr<EffectHost> EffectHost::makeIndependentCopy (double sampleRate, int blockSize)
{
    // A chain without its instances has nothing to copy.
    if (! loaded.load())
        return nullptr;

    std::unique_ptr<EffectHost> copy (new EffectHost (CopyOf { *this }));
    // On failure the partly built copy is destroyed by its unique_ptr as the function returns.
    if (! copy->createAllInstances())
        return nullptr;

    // The copy's processBlock, anyActive, selectPreset and resetGroup do nothing until this is
    // set.
    copy->loaded.store (true, std::memory_order_relaxed);
    copy->copySettingsFrom (*this);
    copy->prepareInstances (sampleRate, blockSize);
    return copy;
}

void EffectHost::copySettingsFrom (EffectHost& original)
{
    const auto from = original.allInstances();
    const auto to = allInstances();
    // Both hosts list their instances in the same order, so index i pairs instances of the same
    // role, for example the two hall reverbs at index 14.
    for (size_t i = 0; i < from.size(); ++i)
    {
        auto& source = **from[i];
        auto& target = **to[i];
        // Only the parameters both instances expose are copied.
        const int count = juce::jmin (source.getParameters().size(), target.getParameters().size());
        for (int p = 0; p < count; ++p)
            setParameter (target, p, getParameter (source, p));
    }
    // The stereo stage is not a plug-in, so its settings are copied on their own.
    stereo.set (original.stereo.get());
}

std::array<EffectHost::Instance*, 16> EffectHost::allInstances()
{
    // Every loop over the instances follows this order, and copySettingsFrom relies on both hosts
    // producing it.
    return { &upperSplitter[0], &upperSplitter[1], &lowSplitter[0], &lowSplitter[1],
             &lowCompressor, &midCompressor, &highCompressor,
             &upperMixer[0], &upperMixer[1], &outputMixer[0], &outputMixer[1],
             &outputLimiter, &delay, &room, &hall, &plate };
}

EffectHost::~EffectHost()
{
    // Released one by one in the reverse of the order createAllInstances makes them; resetting an
    // empty pointer does nothing, so this also holds for a chain that never loaded.
    plate.reset();
    hall.reset();
    room.reset();
    delay.reset();
    outputLimiter.reset();
    outputMixer[1].reset();
    outputMixer[0].reset();
    upperMixer[1].reset();
    upperMixer[0].reset();
    highCompressor.reset();
    midCompressor.reset();
    lowCompressor.reset();
    lowSplitter[1].reset();
    lowSplitter[0].reset();
    upperSplitter[1].reset();
    upperSplitter[0].reset();
}

template <typename Function>
void EffectHost::forEachInstance (Function&& function)
{
    for (auto* instance : allInstances())
        function (*instance);
}

std::unique_ptr<juce::AudioPluginInstance> EffectHost::createInstance (const juce::String& name)
{
    for (const auto* type : knownTypes)
    {
        // The first description whose name matches is used; later ones with the same name are
        // ignored.
        if (type->name != name)
            continue;

        juce::String ignoredError;
        // prepareInstances later prepares the instance with the device's rate and block size; the
        // error text is dropped, and a failure shows as a null result.
        auto instance = Vst2PluginFormat::createInstanceFromDescription (*type, 44100.0, 512, ignoredError);

        if (instance != nullptr)
            instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

        return instance;
    }

    return nullptr;
}

bool EffectHost::createAllInstances()
{
    upperSplitter[0] = createInstance (splitterName);
    // A missing splitter fails at once, before the other fifteen are tried.
    if (upperSplitter[0] == nullptr)
        return false;

    upperSplitter[1] = createInstance (splitterName);
    lowSplitter[0] = createInstance (splitterName);
    lowSplitter[1] = createInstance (splitterName);
    lowCompressor = createInstance (compressorName);
    midCompressor = createInstance (compressorName);
    highCompressor = createInstance (compressorName);
    upperMixer[0] = createInstance (mixerName);
    upperMixer[1] = createInstance (mixerName);
    outputMixer[0] = createInstance (mixerName);
    outputMixer[1] = createInstance (mixerName);
    outputLimiter = createInstance (limiterName);
    delay = createInstance (delayName);
    room = createInstance (roomName);
    hall = createInstance (hallName);
    plate = createInstance (plateName);

    // An instance that could not be made leaves its pointer null and makes the result false; the
    // instances that were made stay in place.
    bool all = true;
    forEachInstance ([&all] (Instance& instance) { all = all && instance != nullptr; });
    return all;
}

void EffectHost::prepareToPlay (double sampleRate, int blockSize)
{
    // Serialises this with release and with other prepares, since either can come from the
    // device's thread or a save's.
    const std::lock_guard<std::mutex> turn (preparing);
    if (! loaded.load (std::memory_order_relaxed))
    {
        // Nothing is prepared on failure, and loaded stays false, so the next call tries to create
        // the instances again.
        if (! createAllInstances())
            return;

        // Must come before the resets below, which return at once while loaded is false; they
        // leave the reverb, mastering and stereo groups switched off.
        loaded.store (true, std::memory_order_relaxed);
        resetGroup (EffectGroup::reverb);
        resetGroup (EffectGroup::mastering);
        resetGroup (EffectGroup::stereo);
    }

    prepareInstances (sampleRate, blockSize);
}

void EffectHost::prepareInstances (double sampleRate, int blockSize)
{
    // Each instance receives the real rate and block size here, replacing the values it was
    // created with.
    forEachInstance ([sampleRate, blockSize] (Instance& instance) { instance->prepareToPlay (sampleRate, blockSize); });

    for (auto* buffer : { &lowBands, &midBands })
        buffer->setSize (2, blockSize);

    // Sized now rather than by the first block, so that no block allocates.
    chainBuffer.setSize (2, blockSize);
    // A block size of zero or less is kept as 1, so the slicing loop in processBlock always
    // advances.
    preparedBlockSize = juce::jmax (1, blockSize);
}

void EffectHost::release()
{
    const std::lock_guard<std::mutex> turn (preparing);
    if (! loaded.load (std::memory_order_relaxed))
        return;

    // loaded stays true, so the next prepareToPlay only prepares the instances again and creates
    // none.
    forEachInstance ([] (Instance& instance) { instance->releaseResources(); });

    // chainBuffer keeps its size; the band buffers hold no samples until prepareInstances sizes
    // them again.
    for (auto* buffer : { &lowBands, &midBands })
        buffer->setSize (2, 0);
}

float EffectHost::getParameter (juce::AudioPluginInstance& instance, int index)
{
    // An index the plug-in does not expose reads as 0, so a missing On/Off parameter counts as
    // off.
    if (auto* parameter = instance.getHostedParameter (index))
        return parameter->getValue();
    return 0.0f;
}

void EffectHost::setParameter (juce::AudioPluginInstance& instance, int index, float value)
{
    // A write takes the plug-in's lock, which the audio thread holds for each
    // block it processes there; a value the plug-in has already needs neither.
    if (auto* parameter = instance.getHostedParameter (index))
        if (parameter->getValue() != value)
            parameter->setValue (value);
}

//==============================================================================
void EffectHost::runBandNetwork (juce::MidiBuffer& midi, int n)
{
    // Every stage works in place on chainBuffer and two work buffers, so no
    // band is copied between stages: each side's splitters leave the upper and
    // then the high band in that side's channel of chainBuffer and put the low
    // and the mid band aside, and the mixers sum the bands back into it.
    // processBlock hands on no more than the prepared size, so these never
    // grow while playing; the check keeps any longer block from writing past them.
    for (auto* buffer : { &lowBands, &midBands })
        if (buffer->getNumSamples() < n)
            buffer->setSize (2, n, false, false, true);

    // Low splitters first: for side 0 the block is chainBuffer channel 0 with lowBands channel 0,
    // and the splitter keeps the upper band in the first and puts the low band in the second.
    for (int side = 0; side < 2; ++side)
    {
        auto lowSplit = referTo (chainBuffer, side, lowBands, side, n);
        lowSplitter[side]->processBlock (lowSplit, midi);
    }

    // The upper splitters then divide the upper band left in chainBuffer into high, which stays
    // there, and mid, which goes to midBands.
    for (int side = 0; side < 2; ++side)
    {
        auto highSplit = referTo (chainBuffer, side, midBands, side, n);
        upperSplitter[side]->processBlock (highSplit, midi);
    }

    // Each compressor works on one band for both sides, so here channel 0 is left and channel 1 is
    // right.
    auto lowBand = referTo (lowBands, 0, lowBands, 1, n);
    lowCompressor->processBlock (lowBand, midi);

    auto midBand = referTo (midBands, 0, midBands, 1, n);
    midCompressor->processBlock (midBand, midi);

    auto highBand = referTo (chainBuffer, 0, chainBuffer, 1, n);
    highCompressor->processBlock (highBand, midi);

    // Per side the upper mixer joins high and mid into chainBuffer, then the output mixer adds the
    // low band to that sum.
    for (int side = 0; side < 2; ++side)
    {
        auto upper = referTo (chainBuffer, side, midBands, side, n);
        upperMixer[side]->processBlock (upper, midi);

        auto output = referTo (chainBuffer, side, lowBands, side, n);
        outputMixer[side]->processBlock (output, midi);
    }
}

void EffectHost::runIfOn (juce::AudioPluginInstance& stage, juce::MidiBuffer& midi)
{
    // Only exactly 1.0 runs the stage, so an On/Off value anywhere below 1 leaves it bypassed.
    if (getParameter (stage, onOffIndex) == 1.0f)
        stage.processBlock (chainBuffer, midi);
}

void EffectHost::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Callers skip an unloaded chain; without its instances there is nothing to run.
    if (! loaded.load (std::memory_order_relaxed))
        return;

    const int n = buffer.getNumSamples();
    // A block within the prepared size, or a chain with no prepared size, runs in one piece.
    if (n <= preparedBlockSize || preparedBlockSize <= 0)
    {
        processPreparedBlock (buffer, midi);
        return;
    }

    // A device may hand over more than it announced: the chain runs the block
    // in slices of the prepared size, so that neither its buffers nor the
    // plug-ins' own grow on the audio thread.
    for (int start = 0; start < n; start += preparedBlockSize)
    {
        // Each slice points into the block's own channels from start on, so the plug-ins write
        // straight into it; for a prepared size of 512 and a block of 1200 the slices hold 512,
        // 512 and 176 samples. Every slice receives the whole MIDI buffer.
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(),
                                        start, juce::jmin (preparedBlockSize, n - start));
        processPreparedBlock (slice, midi);
    }
}

void EffectHost::processPreparedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();

    // The stereo stage runs on the float block before the copy, so every later stage sees its
    // output.
    stereo.process (buffer);
    // Converts to double while reusing chainBuffer's storage, which prepareInstances sized, so a
    // block up to the prepared size needs no allocation.
    chainBuffer.makeCopyOf (buffer, true);

    // The low compressor's On/Off alone decides the band network; any value above 0 runs all
    // eleven of its instances.
    if (getParameter (*lowCompressor, onOffIndex) > 0.0f)
        runBandNetwork (midi, n);

    runIfOn (*outputLimiter, midi);
    runIfOn (*delay, midi);
    runIfOn (*room, midi);
    runIfOn (*hall, midi);
    runIfOn (*plate, midi);

    // A chainBuffer still flagged as cleared carries nothing to copy back, and the block stays as
    // the stereo stage left it.
    if (! chainBuffer.hasBeenCleared())
        buffer.makeCopyOf (chainBuffer, true);
}

bool EffectHost::anyActive()
{
    if (! loaded.load (std::memory_order_relaxed))
        return false;

    // The tests match processPreparedBlock: the band network counts for any value above 0, the
    // later stages only at exactly 1.0.
    if (stereo.isEnabled() != 0.0f || getParameter (*lowCompressor, onOffIndex) > 0.0f)
        return true;

    for (auto* stage : { &outputLimiter, &delay, &room, &hall, &plate })
        if (getParameter (**stage, onOffIndex) == 1.0f)
            return true;

    return false;
}

//==============================================================================
void EffectHost::selectPreset (EffectPresetId id)
{
    if (! loaded.load (std::memory_order_relaxed))
        return;

    // For example concertHall (3) selects reverb row 2, ultraMaximize (7) mastering row 1 and mono
    // (10) stereo row 1; off (1000) and any other value change nothing.
    const auto value = static_cast<int> (id);

    if (value >= 1 && value <= 5)
        selectReverb (value - 1);
    else if (value >= 6 && value <= 8)
        selectMastering (value - 6);
    else if (value == 9 || value == 10)
        selectStereo (value - 9);
}

void EffectHost::selectReverb (int row)
{
    using namespace EffectPresets;
    // Every parameter of all four stages is written, On/Off included, so a row switches off the
    // reverbs it does not use: the Room row's zeros turn Hall and Plate off.
    const auto& values = reverbRows[row];

    // Delay Time is written as stored; every other value is scaled by its range, so the Room row's
    // Mix of 6.2 in 0..10 becomes 0.62.
    for (int i = 0; i < delayParameters; ++i)
        setParameter (*delay, i, i == delayTimeIndex ? values.delay[i]
                                                     : normalise (values.delay[i], delayRanges[i]));

    // The Jazz Club Decay of 3.27 in 0.2..10 becomes (3.27 - 0.2) / 9.8, about 0.313.
    for (int i = 0; i < reverbParameters; ++i)
        setParameter (*room, i, normalise (values.room[i], roomRanges[i]));

    // The Concert Hall PreDelay of 47.3 in 10.5..90.5 becomes 36.8 / 80 = 0.46.
    for (int i = 0; i < reverbParameters; ++i)
        setParameter (*hall, i, normalise (values.hall[i], hallPlateRanges[i]));

    // Plate differs only in its PreDelay maximum, so the Stadium PreDelay of 100 in 10.5..100
    // becomes 1.0.
    for (int i = 0; i < reverbParameters; ++i)
        setParameter (*plate, i, normalise (values.plate[i], plateRanges[i]));
}

void EffectHost::selectMastering (int row)
{
    using namespace EffectPresets;
    const auto& values = masteringRows[row];

    setParameter (*lowCompressor, onOffIndex, 1.0f);   // this alone switches the band network on

    // Both sides get the same crossovers, so left and right are split alike.
    setParameter (*lowSplitter[0], crossoverIndex, values.lowCrossover);
    setParameter (*lowSplitter[1], crossoverIndex, values.lowCrossover);
    setParameter (*upperSplitter[0], crossoverIndex, values.highCrossover);
    setParameter (*upperSplitter[1], crossoverIndex, values.highCrossover);

    // Only Ultra Maximize (row 1) uses the higher ratio, 0.65 against 0.325.
    const auto ratio = (float) (row == 1 ? ultraRatio : normalRatio);
    const float compressorValues[5] = { compressorOn, compressorThresh, ratio, compressorAttack, compressorRelease };

    // The first of the five values goes to index 0, the On/Off, so each compressor is switched on
    // along with its settings; all three share these values.
    for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
        for (int i = 0; i < 5; ++i)
            setParameter (**compressor, i, compressorValues[i]);

    // Mixer parameters 1 to 4 take array entries 0 to 3; parameter 0 of the mixers is not written
    // here.
    for (int i = 1; i <= 4; ++i)
    {
        setParameter (*upperMixer[0], i, values.upperMixer[i - 1]);
        setParameter (*upperMixer[1], i, values.upperMixer[i - 1]);
        setParameter (*outputMixer[0], i, values.outputMixer[i - 1]);
        setParameter (*outputMixer[1], i, values.outputMixer[i - 1]);
    }

    // limiterValues[0] is 1.0, so this also switches the limiter on; since both mastering and
    // stereo do so, resetGroup keeps it on while the other group is on.
    writeLimiterPreset();
}

void EffectHost::selectStereo (int row)
{
    // enabled and wide are stored as floats and become 0 or 1 at the 0.5 threshold.
    const auto& values = EffectPresets::stereoRows[row];
    // All four at once: switching on must not play a block at the old gain.
    stereo.set ({ values.enabled >= 0.5f ? 1 : 0, values.wide >= 0.5f ? 1 : 0, values.amount, values.gain });
    writeLimiterPreset();
}

void EffectHost::writeLimiterPreset()
{
    for (int i = 0; i < 4; ++i)
        setParameter (*outputLimiter, i, EffectPresets::limiterValues[i]);
}

void EffectHost::resetGroup (EffectGroup group)
{
    if (! loaded.load (std::memory_order_relaxed))
        return;

    switch (group)
    {
        // The limiter is left as it is, because no reverb preset switches it on.
        case EffectGroup::reverb:
            for (auto* stage : { &delay, &room, &hall, &plate })
                setParameter (**stage, onOffIndex, 0.0f);
            break;

        case EffectGroup::mastering:
            for (auto* compressor : { &lowCompressor, &midCompressor, &highCompressor })
                setParameter (**compressor, onOffIndex, 0.0f);

            // The limiter is shared with the stereo group: it stays on for that.
            if (stereo.enabled.load (std::memory_order_relaxed) == 0)
                setParameter (*outputLimiter, onOffIndex, 0.0f);
            break;

        case EffectGroup::stereo:
            stereo.setParameter (0, 0.0f);

            // Mirrors the mastering case: the limiter goes off only when the band network is off
            // as well.
            if (getParameter (*lowCompressor, onOffIndex) == 0.0f)
                setParameter (*outputLimiter, onOffIndex, 0.0f);
            break;

        default:
            break;
    }
}
