#pragma once

// Moves a reverb's delay taps without clicks: a change fades the moving paths
// out over 100 samples, holds them silent until the long delay line wraps, lets
// the owner apply the new distances there and fades the paths back in.
//
// Owned by one reverb network and used only on the thread that processes it.

namespace corvela::reverb
{

class SilentChangeGate final
{
public:
    static constexpr double fadeSteps = 100.0;
    static constexpr double fadeScale = 0.01;

    void reset()
    {
        fadeInCount = fadeSteps;
        fadeOutCount = fadeSteps;
        muted = false;
        changePending = 0;
    }

    // Records the kind (non-zero) of the latest change; it waits for the wrap.
    void requestChange (int kind) { changePending = kind; }

    int getPendingChange() const { return changePending; }
    bool isMuted() const { return muted; }

    // At a block start: a fade-out that has run its course turns into silence.
    void startBlock()
    {
        if (fadeOutCount <= 0.0)
        {
            fadeOutCount = fadeSteps;
            muted = true;
        }
    }

    // The fade position of the moving paths, 0 to 100 (scaled by fadeScale).
    // A new change during a fade-in starts its fade-out at full level.
    double getCount() const
    {
        if (changePending == 0)
            return fadeInCount;
        return muted ? 0.0 : fadeOutCount;
    }

    // At the delay line's wrap: true when the owner must apply the pending
    // distances now; the paths then fade in from silence.
    bool takeWrap()
    {
        if (changePending == 0 || ! muted)
            return false;

        muted = false;
        changePending = 0;
        fadeInCount = 0.0;
        return true;
    }

    // After each output sample.
    void advance()
    {
        if (muted)
            return;

        if (changePending == 0)
        {
            if (fadeInCount < fadeSteps)
                fadeInCount += 1.0;
        }
        else if (fadeOutCount > 0.0)
        {
            fadeOutCount -= 1.0;
        }
    }

private:
    double fadeInCount = fadeSteps;
    double fadeOutCount = fadeSteps;
    bool muted = false;
    int changePending = 0;
};

} // namespace corvela::reverb
