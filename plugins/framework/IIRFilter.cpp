/*
 * Computes the coefficients of each filter type with the bilinear transform, prewarped through k =
 * tan (pi f / fs). The feedback terms are stored negated, so processSample adds them. design first
 * corrects the record in place and then fills the coefficients for the type. It then sets form,
 * which picks processSample's path, and clears the state only when the type changes. The
 * constructor designs at once, so a new filter is ready to process.
 */
#include "framework/IIRFilter.h"

#include <cmath>

IIRFilter::IIRFilter (IIRFilterDesign* record)
    : pi (3.141592653589793)
{
    design (record);
}

int IIRFilter::design (IIRFilterDesign* record)
{
    // For example, 0x1000A keeps 0x000A, which is 10 (peaking).
    type = (int16_t) (record->type & 0xffff);

    if (record->q <= 0.0)
        record->q = 1.0;

    if (record->frequency <= 0.0)
        record->frequency = 20.0;

    // The negated comparison also catches a NaN frequency. Because this check runs after the 20 Hz
    // floor, a rate of 30 still ends at 15 Hz.
    if (! (record->sampleRate * 0.5 >= record->frequency))
        record->frequency = record->sampleRate * 0.5;

    const double f = record->frequency;
    const double fs = record->sampleRate;
    const double q = record->q;
    const double gain = record->gain;

    const double k = std::tan (pi * f * (1.0 / fs));
    // Only the two band-edge types read k2 and k3.
    const double k2 = std::tan (pi * record->secondFrequency * (1.0 / fs));
    const double k3 = std::tan (pi * record->thirdFrequency * (1.0 / fs));
    const double kk = k * k;
    const double s = 1.4142135623730951;

    // First-order types leave b2 and feedback2 at 0. processSample's second-order path then keeps
    // z2 at 0 and acts first-order.
    feedback1 = feedback2 = b0 = b1 = b2 = 0.0;

    switch (type)
    {
        case lowPass1:
        {
            // For example, f = fs / 4 gives k = 1 and t = 0.5, so b0 = b1 = 0.5 and feedback1 = 0,
            // which averages two samples.
            const double t = 1.0 / (k + 1.0);
            b0 = b1 = k * t;
            feedback1 = -(k - 1.0) * t;
            break;
        }
        case highPass1:
        {
            const double t = 1.0 / (k + 1.0);
            b0 = t;
            b1 = -t;
            feedback1 = -(k - 1.0) * t;
            break;
        }
        case butterworthLowPass:
        {
            const double n = 1.0 / (s * k + 1.0 + kk);
            b0 = b2 = kk * n;
            b1 = 2.0 * kk * n;
            feedback1 = -2.0 * (kk - 1.0) * n;
            feedback2 = -(1.0 - s * k + kk) * n;
            break;
        }
        case butterworthHighPass:
        {
            const double n = 1.0 / (s * k + 1.0 + kk);
            b0 = b2 = n;
            b1 = -2.0 * n;
            feedback1 = -2.0 * (kk - 1.0) * n;
            feedback2 = -(1.0 - s * k + kk) * n;
            break;
        }
        case bandPassEdges:
        {
            // k2 is the prewarped lower edge and k3 the upper edge.
            const double w = k2 * k3;
            const double a = 1.0 / (k3 + 1.0 - k2 + w);
            b0 = (k3 - k2) * a;
            b1 = 0.0;
            b2 = -(k3 - k2) * a;
            feedback1 = -2.0 * (w - 1.0) * a;
            feedback2 = -(1.0 - k3 + k2 + w) * a;
            break;
        }
        case bandStopEdges:
        {
            const double w = k2 * k3;
            const double a = 1.0 / (k3 + 1.0 - k2 + w);
            b0 = b2 = (w + 1.0) * a;
            b1 = 2.0 * (w - 1.0) * a;
            feedback1 = -2.0 * (w - 1.0) * a;
            feedback2 = -(1.0 - k3 + k2 + w) * a;
            break;
        }
        case lowPassQ:
        {
            // With q = 1, these coefficients equal butterworthLowPass.
            const double n = 1.0 / (s * k / q + 1.0 + kk);
            b0 = b2 = kk * n;
            b1 = 2.0 * kk * n;
            feedback1 = 2.0 * n - 2.0 * kk * n;
            feedback2 = -(1.0 - s * k / q + kk) * n;
            break;
        }
        case highPassQ:
        {
            const double n = 1.0 / (s * k / q + 1.0 + kk);
            b0 = b2 = n;
            b1 = -2.0 * n;
            feedback1 = -2.0 * n * (kk - 1.0);
            feedback2 = -(1.0 - s * k / q + kk) * n;
            break;
        }
        case bandPassQ:
        {
            const double n = 1.0 / (k / q + 1.0 + kk);
            b0 = (k / q) * n;
            b1 = 0.0;
            b2 = -(k / q) * n;
            feedback1 = -2.0 * (kk - 1.0) * n;
            feedback2 = -(1.0 - k / q + kk) * n;
            break;
        }
        case notchQ:
        {
            const double n = 1.0 / (k / q + 1.0 + kk);
            b0 = b2 = (1.0 + kk) * n;
            b1 = 2.0 * (kk - 1.0) * n;
            feedback1 = -2.0 * (kk - 1.0) * n;
            feedback2 = (k / q) * n - (1.0 + kk) * n;
            break;
        }
        case peaking:
        {
            // A boost puts v in the zeros and a cut puts it in the poles, mirroring each other. A
            // gain of 0 takes the second branch with v = 1: n then cancels b0 to 1, b1 and
            // feedback1 cancel, and b2 equals -feedback2, which gives a flat response.
            if (gain > 0.0)
            {
                const double v = std::pow (10.0, gain * 0.05);
                const double n = 1.0 / (1.0 + k / q + kk);
                b0 = (1.0 + k * v / q + kk) * n;
                b1 = 2.0 * (kk - 1.0) * n;
                b2 = (1.0 - k * v / q + kk) * n;
                feedback1 = -b1;
                feedback2 = -(1.0 - k / q + kk) * n;
            }
            else
            {
                const double v = std::pow (10.0, gain * -0.05);
                const double n = 1.0 / (1.0 + k * v / q + kk);
                b0 = (1.0 + k / q + kk) * n;
                b1 = 2.0 * (kk - 1.0) * n;
                b2 = (1.0 - k / q + kk) * n;
                feedback1 = -b1;
                feedback2 = -(1.0 - k * v / q + kk) * n;
            }
            break;
        }
        case lowShelf1:
        {
            // At DC the response is 2kvt / 2kt = v, and at half the rate it is 2t / 2t = 1, so the
            // gain shelves the low end.
            const double v = std::pow (10.0, gain * 0.05);
            const double t = 1.0 / (k + 1.0);
            b0 = (k * v + 1.0) * t;
            b1 = (k * v - 1.0) * t;
            feedback1 = (1.0 - k) * t;
            break;
        }
        case highShelf1:
        {
            // Mirrors lowShelf1: the response is 1 at DC and 1 / w = 10^(gain/20) at half the
            // rate.
            const double w = std::pow (10.0, gain * -0.05);
            const double t = 1.0 / (k + 1.0);
            b0 = (1.0 / w + k) * t;
            b1 = (k - 1.0 / w) * t;
            feedback1 = (1.0 - k) * t;
            break;
        }
        default:
        {
            // The pole whose response is 3 dB down at f: the smaller root of
            // (1 - G) p^2 - 2 (1 - G c) p + (1 - G) = 0 with G the power ratio of -3 dB.
            const double c = std::cos (pi * 2.0 * f * (1.0 / fs));
            const double g = 0.5011872337;
            const double p = ((c * g - 1.0) + std::sqrt (((c + 1.0) * g - 2.0) * ((c - 1.0) * g))) * -2.0047602378295424;
            // feedback1 + b0 = 1, so the smoother passes DC at unity gain.
            b0 = p;
            feedback1 = 1.0 - p;
            break;
        }
    }

    // form 0 takes processSample's one-pole path, and the other forms take the biquad path.
    switch (type)
    {
        case lowPass1: case highPass1: case lowShelf1: case highShelf1:
            form = 1;
            break;
        case butterworthLowPass: case butterworthHighPass: case bandPassEdges: case bandStopEdges:
        case lowPassQ: case highPassQ: case bandPassQ: case notchQ: case peaking:
            form = 2;
            break;
        default:
            form = 0;
            break;
    }

    // Keeping z1 and z2 across a redesign of the same type lets the coefficients move without
    // clearing the output. previousType starts at -1, so the first design always resets.
    if (type != previousType)
        reset();

    previousType = type;
    return type;
}
