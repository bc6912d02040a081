#include "ui/dialogs/PermanentDeleteQuestion.h"

namespace PermanentDeleteQuestion
{
std::unique_ptr<juce::AlertWindow> create (bool several)
{
    auto question = std::make_unique<juce::AlertWindow> (
        several ? TRANS ("Delete Files") : TRANS ("Delete File"),
        several ? TRANS ("Are you sure you want to permanently delete these files?")
                : TRANS ("Are you sure you want to permanently delete this file?"),
        juce::MessageBoxIconType::NoIcon);

    question->addButton (TRANS ("Yes"), yes);
    question->addButton (TRANS ("No"), no, juce::KeyPress (juce::KeyPress::escapeKey));

    // With no button focused, keys go to the window itself, which knows only
    // the buttons' own shortcuts and Escape.
    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setWantsKeyboardFocus (false);

    return question;
}

bool ask (bool several)
{
    return create (several)->runModalLoop() == yes;
}
}
