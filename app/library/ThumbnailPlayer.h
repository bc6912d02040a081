#pragma once

#include "engine/IMediaPlayer.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

/** What a thumbnail pass needs: a video clip's first picture, and a player
    with a switch for rendering its sound to a file. Used by one worker thread
    at a time. */
class ThumbnailPlayer
{
public:
    virtual ~ThumbnailPlayer() = default;

    virtual IMediaPlayer& getPlayer() = 0;

    /** The first picture of a video clip at its own size, read without the
        player; a null image when the player would refuse the clip or it has
        no picture. shouldStop ends a stalled read. */
    virtual juce::Image firstPicture (const juce::File& clip, const std::function<bool()>& shouldStop) = 0;

    /** On: sound only, and the sound waits for decoded data instead of leaving
        gaps, so pulling blocks renders the whole sound. */
    virtual void setRenderingSound (bool shouldRender) = 0;
};

/** The program's thumbnail player: the single-picture decoder for pictures,
    a VideoPlayer of its own for sound. */
std::unique_ptr<ThumbnailPlayer> createVideoThumbnailPlayer();
