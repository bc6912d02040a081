#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  What the program's dialog windows share: the launch options (default
    background, owned content, Escape closes, native title bar, fixed size),
    and the way a question panel ends its window's modal run. Message thread.
*/
namespace ModalPanel
{
    /** Sets the options up for a dialog with the (already translated) title
        and the content, which the dialog owns, sized width x height. */
    void setUp (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                juce::Component* content, int width, int height);

    /** Ends the modal run of the dialog window that holds the panel with the
        result; nothing happens when no dialog window holds it. */
    void finish (juce::Component& panel, int result);
}
