#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** For scripts that drive the program from outside it, the GUI tests: writes
    the open pop-up menu's items and the one highlighted to a file whenever
    they change, read from the framework's accessibility tree. A script then
    waits for a menu, or for a key's move in it, on what the program itself
    says, not on pictures of the screen. Made only when CORVELA_UI_STATE
    names the file, which goes with it; it lives on the message thread. */
class UiStateReport final : private juce::Timer
{
public:
    explicit UiStateReport (juce::File stateFile);
    ~UiStateReport() override;

    /** The report the environment asks for, or nothing. */
    static std::unique_ptr<UiStateReport> fromEnvironment();

    /** The state now, as the file holds it:
            menu: <the enabled items of the innermost open menu, | between>
            highlighted: <the item the keys or the pointer are on>
        Both empty when no menu is open. */
    static juce::String describe();

private:
    void timerCallback() override;
    void writeIfChanged();

    juce::File file;
    juce::String written;
};
