/*
 * setUp sizes the content and hands it to the options to own, so the caller must not delete it
 * afterwards. finish closes whichever DialogWindow holds the panel.
 */
#include "ui/dialogs/ModalPanel.h"

namespace ModalPanel
{
void setUp (juce::DialogWindow::LaunchOptions& o, const juce::String& title,
            juce::Component* content, int width, int height)
{
    o.dialogTitle = title;
    o.dialogBackgroundColour = juce::Colours::lightgrey;
    content->setSize (width, height);
    o.content.setOwned (content);
    o.componentToCentreAround = nullptr;
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.useBottomRightCornerResizer = false;
}

void finish (juce::Component& panel, int result)
{
    if (auto* window = panel.findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (result);
}
}
