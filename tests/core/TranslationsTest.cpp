/*
 * Scans every .cpp and .h file under app for TRANS calls on string literals. Adjacent literals are
 * joined as the compiler would join them. Each text must map to something different in the
 * installed Japanese translation file. A count above 20 shows the scan matched real calls.
 */
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <regex>

// Every text the program passes through the translation mappings has a
// Japanese entry in the translation file it installs.
TEST (Translations, everyTranslatedTextOfTheProgramHasAJapaneseEntry)
{
    const juce::File translationFile (juce::String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans");
    juce::LocalisedStrings japanese (translationFile, false);
    ASSERT_EQ (japanese.getLanguageName(), "Japanese");

    // The first pattern captures one or more adjacent literals inside TRANS( ), allowing escaped
    // quotes. The second pattern then takes the contents of each literal.
    const std::regex translated (R"re(TRANS\s*\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\))re");
    const std::regex literal (R"re("((?:[^"\\]|\\.)*)")re");

    juce::Array<juce::File> sources;
    juce::File (juce::String (CORVELA_SOURCE_DIR) + "/app").findChildFiles (sources, juce::File::findFiles, true, "*.cpp;*.h");
    int checked = 0;

    for (const auto& source : sources)
    {
        const auto text = source.loadFileAsString().toStdString();
        for (std::sregex_iterator call (text.begin(), text.end(), translated), end; call != end; ++call)
        {
            std::string key;
            const auto parts = (*call)[1].str();
            for (std::sregex_iterator piece (parts.begin(), parts.end(), literal); piece != end; ++piece)
                key += (*piece)[1].str();

            const auto english = juce::String (juce::CharPointer_UTF8 (key.c_str())).unquoted();
            // translate returns its input when no entry exists, so an unchanged text means a
            // missing translation.
            EXPECT_NE (japanese.translate (english), english)
                << source.getFileName() << ": \"" << key << "\" has no Japanese entry";
            ++checked;
        }
    }
    EXPECT_GT (checked, 20);
}
