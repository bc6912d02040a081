#include "echolite/EcholiteProcessor.h"
#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace plugin_test;

namespace
{
    // A step of a run: blocks of `blockSize` frames until `frames` have
    // passed, with the delay target and the mode set before the first.
    struct Step
    {
        int delaySamples;
        bool pingPong;
        int frames;
        int blockSize;
    };

    struct Output
    {
        std::vector<double> left, right;
    };

    // Runs the steps through a new processor. A steady fader passes no fade
    // gains (the processor's shortcut for a fader at rest on "on"); the
    // other passes gains of exactly 1 with every frame on, which must give
    // the same numbers through the general path.
    Output process (double rate, const std::vector<Step>& steps, bool steadyFader)
    {
        EcholiteProcessor processor;
        processor.prepare (rate);
        processor.presetDelay (steps.front().delaySamples);

        int total = 0;
        for (const auto& step : steps)
            total += step.frames;
        Output run { whiteNoise (total, 5, 0.5), whiteNoise (total, 6, 0.5) };
        const std::vector<double> ones (4096, 1.0);
        const std::vector<float> on (4096, 1.0f);

        EcholiteProcessor::BlockSettings settings;
        settings.feedbackGain = 0.7;
        settings.hiDampGain = 0.4;
        settings.mix = 0.8f;

        int at = 0;
        for (const auto& step : steps)
        {
            processor.setDelaySamples (step.delaySamples);
            settings.pingPong = step.pingPong;
            for (int done = 0; done < step.frames; done += step.blockSize)
            {
                const int n = std::min (step.blockSize, step.frames - done);
                double* left = run.left.data() + at;
                double* right = run.right.data() + at;
                processor.process (left, right, left, right, n, settings,
                                   steadyFader ? nullptr : ones.data(), steadyFader ? nullptr : on.data());
                at += n;
            }
        }
        return run;
    }

    bool sameBits (const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (double)) == 0;
    }
}

// At rest with the fader steadily on, blocks take a shorter path through
// the delay line; it must compute exactly what the general path does, at
// every distance from the line's end, in both modes and across a change of
// either.
TEST (EcholiteProcessor, TheSteadyPathGivesTheGeneralPathsNumbers)
{
    struct Case
    {
        const char* name;
        double rate;
        std::vector<Step> steps;
    };
    // At 8 kHz the line holds 40,000 frames, so its write position wraps
    // many times within each run.
    const std::vector<Case> cases {
        { "short delay, mono", 8000.0, { { 80, false, 120000, 512 } } },
        { "delay of the whole line", 8000.0, { { 40000, false, 130000, 500 } } },
        { "a frame short of the whole line, ping-pong", 8000.0, { { 39999, true, 130000, 333 } } },
        { "odd delay and one-frame blocks", 8000.0, { { 1001, true, 6000, 1 }, { 1001, true, 50000, 512 } } },
        { "mode switched and delay moved", 8000.0,
          { { 3000, false, 30000, 256 }, { 3000, true, 30000, 256 }, { 12345, true, 60000, 256 },
            { 12345, false, 60000, 700 } } },
        { "44.1 kHz", 44100.0, { { 15000, true, 250000, 512 } } },
    };

    for (const auto& c : cases)
    {
        const Output steady = process (c.rate, c.steps, true);
        const Output general = process (c.rate, c.steps, false);
        EXPECT_TRUE (sameBits (steady.left, general.left)) << c.name;
        EXPECT_TRUE (sameBits (steady.right, general.right)) << c.name;
    }
}
