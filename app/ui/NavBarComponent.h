#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The header strip behind the header buttons: its pictures are stored at
    twice the strip's 41 pixels and drawn at half scale. Message thread.
*/
class NavBarComponent final : public juce::Component
{
public:
    NavBarComponent() = default;

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavBarComponent)
};
