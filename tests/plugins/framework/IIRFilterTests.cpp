/*
 * Tests IIRFilter's coefficient design and per-sample processing at 44.1 kHz. makeDesign fills an
 * IIRFilterDesign record, and the filter is built from a pointer to it, into which it may write
 * corrected values. responseDb evaluates the transfer function from the coefficients, while
 * processedGainDb measures a sine through processSample, so the design and the processing loop are
 * checked separately. Further cases cover band edges, known coefficient values, the type mask,
 * correction of q and frequency, and which state a redesign keeps.
 */
#include "framework/IIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    constexpr double fs = 44100.0;

    IIRFilterDesign makeDesign (int type, double f, double q = 1.0, double gain = 0.0, double f2 = 0.0, double f3 = 0.0)
    {
        IIRFilterDesign d;
        d.type = type;
        d.frequency = f;
        d.secondFrequency = f2;
        d.thirdFrequency = f3;
        d.q = q;
        d.gain = gain;
        d.sampleRate = fs;
        return d;
    }

    // The response the coefficients describe, in dB.
    double responseDb (const IIRFilter& filter, double frequency)
    {
        // z1 is e^(-jω), the unit delay evaluated at the given frequency.
        const auto z1 = std::polar (1.0, -2.0 * M_PI * frequency / fs);
        std::complex<double> h;

        // Form 0 is one-pole, where the code reads feedback1 as the input gain and b0 as the pole;
        // other forms are biquads whose feedback terms enter the denominator subtracted.
        if (filter.form == 0)
            h = filter.feedback1 / (1.0 - filter.b0 * z1);
        else
            h = (filter.b0 + filter.b1 * z1 + filter.b2 * z1 * z1) / (1.0 - filter.feedback1 * z1 - filter.feedback2 * z1 * z1);

        return 20.0 * std::log10 (std::abs (h));
    }

    // The gain the processing loop actually gives a sine, in dB.
    double processedGainDb (IIRFilter& filter, double frequency)
    {
        // Runs one second and measures only the second half, so the start-up transient has
        // settled.
        const int frames = 44100;
        double sumIn = 0.0, sumOut = 0.0;

        for (int i = 0; i < frames; ++i)
        {
            const double x = std::sin (2.0 * M_PI * frequency * i / fs);
            double y = x;
            filter.processSample (&y);

            if (i >= frames / 2)
            {
                sumIn += x * x;
                sumOut += y * y;
            }
        }

        // Ratio of output to input power, in dB.
        return 10.0 * std::log10 (sumOut / sumIn);
    }

    // Just below half the sample rate, where the high-pass and shelf checks are taken.
    const double nyquist = fs / 2.0 - 1.0e-9;
}

TEST (IIRFilter, DesignsMeetTheirCheckPoints)
{
    const double f = 1000.0;
    // Each row: filter type, q, gain in dB, frequency to check, and the expected response there;
    // -3.0103 dB is half power.
    const struct { int type; double q; double gain; double at; double expectedDb; } cases[] = {
        { IIRFilter::lowPass1, 1.0, 0.0, 0.0, 0.0 },
        { IIRFilter::lowPass1, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::butterworthLowPass, 1.0, 0.0, 0.0, 0.0 },
        { IIRFilter::butterworthLowPass, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::lowPassQ, 1.0, 0.0, 0.0, 0.0 },
        { IIRFilter::lowPassQ, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::highPass1, 1.0, 0.0, nyquist, 0.0 },
        { IIRFilter::highPass1, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::butterworthHighPass, 1.0, 0.0, nyquist, 0.0 },
        { IIRFilter::butterworthHighPass, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::highPassQ, 1.0, 0.0, nyquist, 0.0 },
        { IIRFilter::highPassQ, 1.0, 0.0, f, -3.0103 },
        { IIRFilter::bandPassQ, 2.0, 0.0, f, 0.0 },
        { IIRFilter::peaking, 2.0, 6.0, f, 6.0 },
        { IIRFilter::peaking, 2.0, -9.0, f, -9.0 },
        { IIRFilter::peaking, 2.0, 6.0, 20.0, 0.0 },
        { IIRFilter::lowShelf1, 1.0, -10.0, 0.0, -10.0 },
        { IIRFilter::lowShelf1, 1.0, -10.0, nyquist, 0.0 },
        { IIRFilter::highShelf1, 1.0, 10.0, 0.0, 0.0 },
        { IIRFilter::highShelf1, 1.0, 10.0, nyquist, 10.0 },
        { IIRFilter::onePoleSmoother, 1.0, 0.0, 0.0, 0.0 },
        { IIRFilter::onePoleSmoother, 1.0, 0.0, f, -3.0 },     // G is exactly -3 dB, not half power
    };

    for (const auto& c : cases)
    {
        auto design = makeDesign (c.type, f, c.q, c.gain);
        const IIRFilter filter (&design);
        EXPECT_NEAR (responseDb (filter, c.at), c.expectedDb, 0.01) << "type " << c.type << " at " << c.at << " Hz";
    }
}

TEST (IIRFilter, NotchHasItsZeroAtTheFrequency)
{
    auto design = makeDesign (IIRFilter::notchQ, 1000.0, 2.0);
    const IIRFilter filter (&design);
    EXPECT_LT (responseDb (filter, 1000.0), -100.0);
    EXPECT_NEAR (responseDb (filter, 0.0), 0.0, 1.0e-9);
}

TEST (IIRFilter, BandEdgeDesigns)
{
    const double f2 = 500.0, f3 = 2000.0;
    auto passDesign = makeDesign (IIRFilter::bandPassEdges, 1000.0, 1.0, 0.0, f2, f3);
    auto stopDesign = makeDesign (IIRFilter::bandStopEdges, 1000.0, 1.0, 0.0, f2, f3);
    const IIRFilter pass (&passDesign), stop (&stopDesign);

    // The edges are prewarped with tan, and the centre is the geometric mean of the warped edges
    // mapped back to hertz, where the pass band reaches 0 dB and the stop band its zero.
    const double k2 = std::tan (M_PI * f2 / fs), k3 = std::tan (M_PI * f3 / fs);
    const double centre = std::atan (std::sqrt (k2 * k3)) * fs / M_PI;

    for (double edge : { f2, f3 })
    {
        EXPECT_NEAR (responseDb (pass, edge), -3.0103, 0.01) << edge;
        EXPECT_NEAR (responseDb (stop, edge), -3.0103, 0.01) << edge;
    }

    EXPECT_NEAR (responseDb (pass, centre), 0.0, 1.0e-9);
    EXPECT_LT (responseDb (stop, centre), -100.0);
}

TEST (IIRFilter, KnownCoefficients)
{
    auto smootherDesign = makeDesign (IIRFilter::onePoleSmoother, 1000.0);
    const IIRFilter smoother (&smootherDesign);
    // The two smoother coefficients sum to 1, so the DC gain feedback1 / (1 - b0) is exactly 1.
    EXPECT_NEAR (smoother.b0, 0.8671242373561124, 1.0e-15);
    EXPECT_NEAR (smoother.feedback1, 0.13287576264388756, 1.0e-15);
    EXPECT_EQ (smoother.form, 0);

    auto highPassDesign = makeDesign (IIRFilter::highPass1, 50.0);
    const IIRFilter highPass (&highPassDesign);
    // For the first-order high-pass, b1 is -b0 and feedback1 equals 2 * b0 - 1 (0.99290146).
    EXPECT_NEAR (highPass.b0, 0.9964507306870645, 1.0e-15);
    EXPECT_EQ (highPass.b1, -highPass.b0);
    EXPECT_NEAR (highPass.feedback1, 0.9929014613741289, 1.0e-15);
    EXPECT_EQ (highPass.form, 1);

    // Only the low 16 bits of the type count; unknown types are smoothers.
    auto wideDesign = makeDesign (0x10000 + IIRFilter::butterworthLowPass, 1000.0);
    // With the high bits masked off, the type is a Butterworth low-pass, which gives form 2.
    EXPECT_EQ (IIRFilter (&wideDesign).form, 2);
    auto unknownDesign = makeDesign (-5, 1000.0);
    EXPECT_EQ (IIRFilter (&unknownDesign).form, 0);
}

TEST (IIRFilter, ProcessingFollowsTheDesign)
{
    // Each design has its -3 dB point at 1 kHz, and processing a 1 kHz sine must measure the same
    // loss.
    for (int type : { (int) IIRFilter::butterworthLowPass, (int) IIRFilter::highPass1, (int) IIRFilter::onePoleSmoother })
    {
        auto design = makeDesign (type, 1000.0);
        IIRFilter filter (&design);
        EXPECT_NEAR (processedGainDb (filter, 1000.0), -3.0103, 0.02) << type;
    }

    // A peaking filter of 0 dB passes every sample unchanged.
    auto identityDesign = makeDesign (IIRFilter::peaking, 1000.0, 1.0, 0.0);
    IIRFilter identity (&identityDesign);

    // The state stays at zero here, so each sample leaves unchanged whatever came before it.
    for (double x : { 1.0, -0.5, 0.25, 0.0, 0.75 })
    {
        double y = x;
        identity.processSample (&y);
        EXPECT_NEAR (y, x, 1.0e-15);
    }
}

TEST (IIRFilter, DesignCorrectsItsRecord)
{
    // A zero frequency and a zero q are corrected to 20 Hz and q 1, and the corrections are
    // written back into the caller's record.
    auto zero = makeDesign (IIRFilter::lowPassQ, 0.0, 0.0);
    IIRFilter filter (&zero);
    EXPECT_EQ (zero.q, 1.0);
    EXPECT_EQ (zero.frequency, 20.0);

    // A frequency above Nyquist is clamped to fs / 2, and a low-pass there passes 10 kHz at about
    // 0 dB.
    auto tooHigh = makeDesign (IIRFilter::lowPass1, 30000.0);
    const IIRFilter passAll (&tooHigh);
    EXPECT_EQ (tooHigh.frequency, fs * 0.5);
    EXPECT_NEAR (responseDb (passAll, 10000.0), 0.0, 0.01);
}

TEST (IIRFilter, RedesignKeepsStateOnlyForTheSameType)
{
    auto design = makeDesign (IIRFilter::butterworthLowPass, 1000.0);
    IIRFilter filter (&design);

    // Ten unit samples put non-zero values into the delay state.
    for (int i = 0; i < 10; ++i)
    {
        double x = 1.0;
        filter.processSample (&x);
    }

    const double z1 = filter.z1, z2 = filter.z2;
    ASSERT_NE (z1, 0.0);

    design.frequency = 2000.0;
    // A redesign with the same type keeps z1 and z2; a new type is returned and recorded as
    // previousType, and the state is cleared.
    filter.design (&design);
    EXPECT_EQ (filter.z1, z1);
    EXPECT_EQ (filter.z2, z2);

    design.type = IIRFilter::butterworthHighPass;
    EXPECT_EQ (filter.design (&design), IIRFilter::butterworthHighPass);
    EXPECT_EQ (filter.z1, 0.0);
    EXPECT_EQ (filter.z2, 0.0);
    EXPECT_EQ (filter.previousType, IIRFilter::butterworthHighPass);
}
