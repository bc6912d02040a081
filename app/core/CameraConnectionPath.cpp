/*
 * Defines the shared camera folder, empty until a path is set.
 */
#include "core/CameraConnectionPath.h"

juce::File cameraConnectionPath;
