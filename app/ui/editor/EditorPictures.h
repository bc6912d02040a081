#pragma once

#include "ui/CVImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The embedded interface pictures by name, decoded once through the
    framework's image cache. Message thread.
*/
namespace EditorPictures
{
    /** The picture stored under a binary-data name such as "Footer_BG_png";
        an invalid image when there is none. */
    juce::Image get (const juce::String& resourceName);

    /** Gives a button the four pictures of a set: "<prefix>_Off_png" (normal),
        "_Hover_png" (over), "_On_png" (down or on) and "_Disabled_png". */
    void setButtonPictures (CVImageButton& button, const juce::String& prefix);
}
