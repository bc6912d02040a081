#pragma once

#include "framework/OnOffFade.h"
#include "framework/ProgramParameterEffect.h"
#include "framework/ScopedFlushToZero.h"

#include <algorithm>
#include <mutex>

/**
    The frame that the limiter, the compressor and Echolite share around their
    own signal paths: the rate that builds them, the host's block size that
    sizes the On/Off fade, the host's resume that starts them again at rest,
    and each block under the instance lock with flush-to-zero, passed through
    unchanged until a rate is set, and cut into slices no longer than the
    fade's room. Parameter 0 is the On/Off switch that the fade follows.

    The effect adds its steps:
    - prepareForRate (rate): builds its signal path and curves for a new rate
      and marks every live value as changed;
    - restart(): the host's resume, once a rate is set;
    - beginBlock(): maps the live values that changed since the last block
      and keeps them for the next block's comparison (no parameter can change
      while a block holds the lock);
    - processSlice (inputs, outputs, n, fade): runs the signal path over two
      channels; null fade gains stand for a fade at rest on "on" (every gain
      1, every frame on).

    Threads: setSampleRate and setBlockSize run while no block is processed;
    resume and each block take the instance lock, under which setParameter
    stores, so a parameter change lands between blocks.
*/
template <class Program>
class FadedEffect : public ProgramParameterEffect<Program>
{
public:
    using Base = ProgramParameterEffect<Program>;
    using Base::Base;

    static constexpr VstInt32 onOffIndex = 0;

    void setSampleRate (float newRate) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        if ((double) newRate == rate)
            return;

        rate = newRate;
        prepareForRate (rate);
        fade.prepare (rate, this->liveValue (onOffIndex));
        fade.reserve (this->getBlockSize());
    }

    void setBlockSize (VstInt32 newSize) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        AudioEffectX::setBlockSize (newSize);
        fade.reserve (newSize);
    }

    void resume() override
    {
        {
            const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
            if (hasRate())
                restart();
        }
        AudioEffectX::resume();
    }

    void processDoubleReplacing (double** inputs, double** outputs, VstInt32 sampleFrames) override
    {
        const std::lock_guard<std::recursive_mutex> lock (this->instanceLock);
        const int n = std::max ((int) sampleFrames, 0);

        if (! hasRate())
        {
            this->passThrough (inputs, outputs, n);
            return;
        }

        const ScopedFlushToZero flushToZero;
        const float onOff = this->liveValue (onOffIndex);
        beginBlock();

        forEachSlice<2, 2> (inputs, outputs, n, fade.capacity(), [&] (double** in, double** out, int length) {
            processSlice (in, out, length, fade.processUnlessSteadyOn (onOff, length));
        });
    }

    int getNumChannelsPerOutputBus() override           { return 2; }

protected:
    virtual void prepareForRate (double newRate) = 0;
    virtual void restart() = 0;
    virtual void beginBlock() = 0;
    virtual void processSlice (double** inputs, double** outputs, int n, OnOffFade::Block fadeBlock) = 0;

    /** The rate last set, -1 until the host sets one. */
    double getRate() const noexcept                     { return rate; }
    bool hasRate() const noexcept                       { return fade.isPrepared(); }

private:
    double rate = -1.0;
    OnOffFade fade;
};
