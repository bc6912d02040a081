#pragma once

#include "framework/IIRFilterDesign.h"

#include <cstdint>

/**
    A first- or second-order recursive filter on double samples, designed with
    the bilinear transform, plus a one-pole smoother.

    Redesigning with the same type keeps the state, so coefficients can move
    smoothly; a new type clears it. Owned by the effect that makes it in
    setSampleRate; used on the audio thread only after that.
*/
class IIRFilter
{
public:
    enum Type : int16_t
    {
        lowPass1 = 0,
        highPass1 = 1,
        butterworthLowPass = 2,
        butterworthHighPass = 3,
        bandPassEdges = 4,
        bandStopEdges = 5,
        lowPassQ = 6,
        highPassQ = 7,
        bandPassQ = 8,
        notchQ = 9,
        peaking = 10,
        lowShelf1 = 11,
        highShelf1 = 12,
        onePoleSmoother = 13     // and every other value
    };

    explicit IIRFilter (IIRFilterDesign* design);
    virtual ~IIRFilter() = default;

    /** Computes the coefficients for the record (correcting it in place) and
        returns the type designed. */
    int design (IIRFilterDesign* record);

    void reset() noexcept                   { z1 = z2 = 0.0; }

    /** Filters one sample in place. */
    void processSample (double* sample) noexcept
    {
        const double x = *sample;

        if (form == 0)
        {
            const double y = feedback1 * x + b0 * z1;
            z1 = y;
            *sample = y;
            return;
        }

        const double y = b0 * x + z1;
        z1 = feedback1 * y + b1 * x + z2;
        z2 = feedback2 * y + b2 * x;
        *sample = y;
    }

    double feedback1 = 0.0;     // -a1; the smoother's input weight
    double feedback2 = 0.0;     // -a2
    double b0 = 0.0;            // the smoother's pole
    double b1 = 0.0;
    double b2 = 0.0;
    double z1 = 0.0;            // the smoother's last output
    double z2 = 0.0;
    double pi;
    int16_t type = 0;
    int16_t previousType = -1;
    int32_t form = 0;           // 0 smoother, 1 first order, 2 second order
};
