#pragma once

#include <juce_graphics/juce_graphics.h>

/** The built-in pictures of library items (1024 x 574), taken through the
    image cache so each is decoded once. Message thread. */
namespace LibraryIcons
{
    juce::Image videoAsset();
    juce::Image audioAsset();
    juce::Image albumAsset();
}
