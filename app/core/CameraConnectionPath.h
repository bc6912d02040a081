#pragma once

#include <juce_core/juce_core.h>

/** The folder of the connected camera's storage as the camera launcher (or the
    machine key's "ConnPath") reported it; empty when none is known. Written by
    the application object and the main window, read by the main content;
    message thread only. */
extern juce::File cameraConnectionPath;
