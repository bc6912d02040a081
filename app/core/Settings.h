#pragma once

#include <juce_data_structures/juce_data_structures.h>

/*  The one settings store of the process and the names of its keys.

    appSettings is created before main() runs; the application object takes it
    over in initialise(), sets its storage options and deletes it in shutdown().
    Message thread, except the two readers of libraryPath on the thumbnail and
    import threads (the store's PropertySet has its own lock).
*/
extern juce::ApplicationProperties* appSettings;

namespace SettingsKeys
{
    static const char* const autoLaunch          = "autoLaunch";
    static const char* const notifyNewApp        = "notifyNewApp";
    static const char* const notifyNewFirmware   = "notifyNewFirmware";
    static const char* const libraryPath         = "libraryPath";
    static const char* const language            = "language";
    static const char* const showWarningOnImport = "showWarningOnImport";
    static const char* const assetZoom           = "assetZoom";
    static const char* const assetLibMode        = "assetLibMode";
}

namespace Settings
{
    /** The storage options of the program's settings file: an XML file
        ~/.config/Corvela/Corvela.settings, saved 3000 ms after a change. */
    juce::PropertiesFile::Options storageOptions();

    /** How many copies of damaged settings files are kept beside the file
        ("Corvela.settings.damaged-1" and on); a further one replaces the oldest. */
    constexpr int maxDamagedCopies = 5;

    struct OpenResult
    {
        /** The file existed but could not be read as a settings file. */
        bool damaged = false;

        /** Where the damaged file was kept; empty when nothing was damaged or
            it could not be kept. */
        juce::File keptAside;

        /** For the user (translated); empty when there is nothing to tell. */
        juce::String message;
    };

    /** Applies storageOptions() to the store. When the settings file exists but
        cannot be read as a settings file, it is first kept aside under a
        numbered name (a copy, else the file itself moved), so the next save
        cannot lose it; a damaged file already kept with the same bytes is not
        kept twice. */
    OpenResult openStore (juce::ApplicationProperties& store);

    /** The library folder: the setting libraryPath when it is an absolute path,
        otherwise the default, documents + "/ARDVANE Corvela/Media/". Always ends
        in a separator. */
    juce::String getLibraryPath();
    juce::String defaultLibraryPath();

    /** Makes a folder path end in exactly one separator. */
    juce::String withTrailingSeparator (const juce::String& folder);
}
