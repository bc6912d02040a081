#include "core/Settings.h"

juce::ApplicationProperties* appSettings = new juce::ApplicationProperties();

namespace Settings
{
    juce::PropertiesFile::Options storageOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Corvela";
        options.filenameSuffix = "settings";
        // The XDG config folder; an empty folder name would give ~/.Corvela.
        options.folderName = ".config/Corvela";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        options.commonToAllUsers = false;
        return options;
    }

    juce::File openStore (juce::ApplicationProperties& store)
    {
        const auto options = storageOptions();
        const auto file = options.getDefaultFile();
        juce::File keptAside;

        if (file.existsAsFile() && file.getSize() > 0 && juce::parseXML (file) == nullptr)
        {
            keptAside = file.getSiblingFile (file.getFileName() + ".damaged");
            if (! file.copyFileTo (keptAside))
                keptAside = juce::File();
        }

        store.setStorageParameters (options);
        return keptAside;
    }

    juce::String withTrailingSeparator (const juce::String& folder)
    {
        if (folder.isEmpty())
            return folder;
        return folder.trimCharactersAtEnd ("/") + "/";
    }

    juce::String defaultLibraryPath()
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return withTrailingSeparator (documents.getFullPathName()) + "ARDVANE Corvela/Media/";
    }

    juce::String getLibraryPath()
    {
        juce::String stored;
        if (appSettings != nullptr)
            if (auto* settings = appSettings->getUserSettings())
                stored = settings->getValue (SettingsKeys::libraryPath);

        if (! juce::File::isAbsolutePath (stored))
            return defaultLibraryPath();
        return withTrailingSeparator (stored);
    }
}
