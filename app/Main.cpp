#include "ACApplication.h"

START_JUCE_APPLICATION (ACApplication)
