/*
 * Picks the confirm and cancel keys of question windows from the language setting.
 */
#include "ui/dialogs/DialogKeys.h"

#include "core/Settings.h"

namespace DialogKeys
{
juce::KeyPress okKey()
{
    auto* settings = appSettings != nullptr ? appSettings->getUserSettings() : nullptr;
    // A missing store or setting falls back to a value that never equals "ja", which gives Return.
    const bool japanese = settings != nullptr && settings->getValue (SettingsKeys::language, "<nonexist>") == "ja";
    // An empty KeyPress binds no key to OK.
    return japanese ? juce::KeyPress() : juce::KeyPress (juce::KeyPress::returnKey);
}

juce::KeyPress cancelKey()
{
    return juce::KeyPress (juce::KeyPress::escapeKey);
}
}
