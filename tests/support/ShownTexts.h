#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/*  What a window shows a user in words, and whether the Japanese translation
    reaches all of it. Message thread.
*/
namespace testing_support
{
    /** Installs the program's own translation file for the scope. */
    struct ScopedJapaneseMappings
    {
        ScopedJapaneseMappings()
        {
            const juce::File file (juce::String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans");
            juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, false));
        }
        ~ScopedJapaneseMappings()   { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    };

    /** The words a component and everything inside it can show, hidden parts
        included, in a fixed order: label texts, the texts of drawn buttons, the
        items of combo boxes and tooltips. Empty texts are left out, and so are
        picture buttons, whose pictures carry their words and whose tooltips
        are the command descriptions that stay as they are; the framework's
        drawable buttons show a picture in place of their text. */
    inline void collectShownTexts (juce::Component& component, juce::StringArray& texts)
    {
        auto add = [&texts] (const juce::String& text) { if (text.isNotEmpty()) texts.add (text); };

        if (dynamic_cast<juce::ImageButton*> (&component) != nullptr)
            return;
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            add (label->getText());
        if (auto* button = dynamic_cast<juce::Button*> (&component))
            if (dynamic_cast<juce::DrawableButton*> (button) == nullptr)
                add (button->getButtonText());
        if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
            for (int i = 0; i < box->getNumItems(); ++i)
                add (box->getItemText (i));
        if (auto* tooltipped = dynamic_cast<juce::SettableTooltipClient*> (&component))
            add (tooltipped->getTooltip());

        for (auto* child : component.getChildren())
            collectShownTexts (*child, texts);
    }

    inline juce::StringArray shownTexts (juce::Component& component)
    {
        juce::StringArray texts;
        collectShownTexts (component, texts);
        return texts;
    }

    /** The item texts of a menu and its submenus. */
    inline juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator item (menu, true); item.next();)
            if (item.getItem().text.isNotEmpty())
                texts.add (item.getItem().text);
        return texts;
    }

    /** Asks for the words shown twice, without translation and with the
        Japanese one, and gives each English text that the Japanese run still
        shows unchanged. Paths are data rather than words, and so are the texts
        in keep (those meant to stay as they are). An empty result means every
        word reached the translation; a run that shows no words at all, or
        other words in the two languages, is reported as well. */
    inline juce::StringArray textsLeftInEnglish (const std::function<juce::StringArray()>& shownWords,
                                                 const juce::StringArray& keep = {})
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const auto english = shownWords();

        juce::StringArray japanese;
        {
            ScopedJapaneseMappings mappings;
            japanese = shownWords();
        }

        if (english.isEmpty())
            return { "(no texts shown)" };
        if (english.size() != japanese.size())
            return { "(" + english.joinIntoString ("|") + ") against (" + japanese.joinIntoString ("|") + ")" };

        juce::StringArray left;
        for (int i = 0; i < english.size(); ++i)
            if (english[i] == japanese[i] && ! juce::File::isAbsolutePath (english[i]) && ! keep.contains (english[i]))
                left.add (english[i]);
        return left;
    }
}
