#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The keys of the program's question windows: "OK" answers to Return except
    in Japanese (where Return confirms the input method's text), "Cancel" to
    Escape. Message thread (reads the settings store).
*/
namespace DialogKeys
{
    juce::KeyPress okKey();
    juce::KeyPress cancelKey();
}
