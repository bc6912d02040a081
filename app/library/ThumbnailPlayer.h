#pragma once

#include "engine/IMediaPlayer.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** What a thumbnail pass needs from a player: the player itself, its current
    picture and a switch for rendering its sound to a file. Used by one worker
    thread at a time. */
class ThumbnailPlayer
{
public:
    virtual ~ThumbnailPlayer() = default;

    virtual IMediaPlayer& getPlayer() = 0;

    /** The picture at the player's position; a null image when there is none. */
    virtual juce::Image getCurrentFrameImage() = 0;

    /** On: sound only, and the sound waits for decoded data instead of leaving
        gaps, so pulling blocks renders the whole sound. */
    virtual void setRenderingSound (bool shouldRender) = 0;
};

/** The program's thumbnail player, a VideoPlayer of its own. */
std::unique_ptr<ThumbnailPlayer> createVideoThumbnailPlayer();
