#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/*  The question asked before files on the camera are deleted for good (there
    is no recycle bin to take them back from). "Yes" answers only to a click:
    it has no key, and no button takes the keyboard focus, since a focused
    button answers to Return and a stray Return would then delete. Escape and
    the close button answer "No". Message thread.
*/
namespace PermanentDeleteQuestion
{
    static constexpr int yes = 1, no = 0;

    /** The question for one file or for several, not yet running; its modal
        run ends with yes or no. */
    std::unique_ptr<juce::AlertWindow> create (bool several);

    /** Asks modally; true only for "Yes". */
    bool ask (bool several);
}
