#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The message boxes and the folder chooser of the preferences page, behind a
    small interface so tests can answer them. Message thread.
*/
class SettingsPrompts
{
public:
    virtual ~SettingsPrompts() = default;

    /** A blocking information box. */
    virtual void showInfo (const juce::String& title, const juce::String& text);

    /** An information box that returns at once. */
    virtual void showInfoAsync (const juce::String& title, const juce::String& text);

    /** Asks for a folder; a non-existent File when the user cancelled. */
    virtual juce::File chooseFolder (const juce::String& title);
};

/** The prompts the program shows to its user. */
SettingsPrompts& getDefaultSettingsPrompts();

/** Tells the user, without waiting, that a language change needs a restart;
    the texts pass through the translation mappings installed at this moment. */
void showLanguageRestartNotice();
void showLanguageRestartNotice (SettingsPrompts&);
