/*
 * Default answers to the preferences page's prompts: native information boxes shown under the
 * message manager lock, and the folder chooser window. One instance lives for the whole process
 * and serves wherever no other prompts are passed in.
 */
#include "ui/SettingsPrompts.h"

#include "ui/chooser/ChooserWindow.h"

using namespace juce;

void SettingsPrompts::showInfo (const String& title, const String& text)
{
    // The lock is taken before the native box, so the box is shown while the message thread is
    // held for this caller.
    const MessageManagerLock lock;
    NativeMessageBox::showMessageBox (MessageBoxIconType::InfoIcon, title, text, nullptr);
}

void SettingsPrompts::showInfoAsync (const String& title, const String& text)
{
    const MessageManagerLock lock;
    NativeMessageBox::showMessageBoxAsync (MessageBoxIconType::InfoIcon, title, text, nullptr, nullptr);
}

File SettingsPrompts::chooseFolder (const String& title)
{
    return ChooserWindow::chooseFolder (title);
}

SettingsPrompts& getDefaultSettingsPrompts()
{
    static SettingsPrompts prompts;
    return prompts;
}

// TRANS looks the texts up at call time, so the mappings installed when the notice is shown decide
// its language.
void showLanguageRestartNotice (SettingsPrompts& prompts)
{
    prompts.showInfoAsync (TRANS ("Language"), TRANS ("Changing language requires application restart to take affect"));
}

void showLanguageRestartNotice()
{
    showLanguageRestartNotice (getDefaultSettingsPrompts());
}
