// How the preferences page looks: every text drawn and legible, nothing
// overlapping, in English and in Japanese. With CORVELA_SCREENSHOT set and a
// display, the page is also shown in a window and the screen is captured to
// that file (tests/gui/preferences-screenshot.sh).
#include "ui/CVLookAndFeel.h"
#include "ui/SettingsComponent.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;
using namespace testing_support;

namespace
{
    // Installs the program's look-and-feel as the default for the scope; clearing the typeface
    // cache on the way in and out makes fonts be looked up again under the look-and-feel in use
    // instead of reusing ones cached earlier.
    struct ProgramLookAndFeel
    {
        ProgramLookAndFeel()
        {
            LookAndFeel::setDefaultLookAndFeel (&getProgramLookAndFeel());
            Typeface::clearTypefaceCache();
        }
        ~ProgramLookAndFeel()
        {
            LookAndFeel::setDefaultLookAndFeel (nullptr);
            Typeface::clearTypefaceCache();
        }
    };

    /** Installs the program's own translation file for the scope. */
    struct JapaneseMappings
    {
        // Loads the program's own translation file from the source tree; setCurrentMappings takes
        // ownership of the new object, and passing nullptr in the destructor deletes it and brings
        // back English.
        JapaneseMappings()
        {
            const File file (String (CORVELA_SOURCE_DIR) + "/app/resources/Localize/strings.trans");
            LocalisedStrings::setCurrentMappings (new LocalisedStrings (file, false));
        }
        ~JapaneseMappings()   { LocalisedStrings::setCurrentMappings (nullptr); }
    };

    /** Pixels in the area that stand out from the page's background. */
    int inkIn (const Image& shot, Rectangle<int> area)
    {
        // Counts a pixel when its brightness differs from the page background's by more than 0.2
        // on the 0 to 1 scale; the area must lie inside the image.
        const Colour background (0xff1a1a1a);
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = shot.getPixelAt (x, y);
                if (std::abs (c.getBrightness() - background.getBrightness()) > 0.2f)
                    ++count;
            }
        return count;
    }

    // Renders a 600 by 333 page in the given language with a long library path, then checks each
    // child: it lies inside the page, overlaps no later child and, if it shows text, has more than
    // 20 inked pixels and a text width within 2% of its room.
    void checkPage (const char* language)
    {
        ScopedSettings settings;
        settings.values().setValue (SettingsKeys::language, language);
        settings.values().setValue (SettingsKeys::libraryPath, "/home/user/Documents/ARDVANE Corvela/Media/");

        SettingsComponent page (nullptr);
        page.setSize (600, 333);
        const auto shot = page.createComponentSnapshot (page.getLocalBounds());

        const auto& children = page.getChildren();
        for (int i = 0; i < children.size(); ++i)
        {
            auto* child = children[i];
            EXPECT_TRUE (page.getLocalBounds().contains (child->getBounds())) << language << " " << i;
            // Starting at i + 1 checks each pair once.
            for (int j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE (child->getBounds().intersects (children[j]->getBounds()))
                    << language << ": children " << i << " and " << j << " overlap";

            String text;
            // Children other than labels, toggle buttons and text buttons keep an empty text and
            // are skipped below.
            Font font (14.0f);
            int textRoom = child->getWidth();
            if (auto* label = dynamic_cast<Label*> (child))
            {
                text = label->getText();
                font = label->getFont();
            }
            else if (auto* toggle = dynamic_cast<ToggleButton*> (child))
            {
                text = toggle->getButtonText();
                // Estimates the toggle's font from its height: an 18 px toggle gets 13.5, a toggle
                // 20 px or taller gets 15.
                font = Font (jmin (15.0f, (float) toggle->getHeight() * 0.75f));
                textRoom -= 26;   // the tick box
            }
            else if (auto* button = dynamic_cast<TextButton*> (child))
            {
                text = button->getButtonText();
                font = getProgramLookAndFeel().getTextButtonFont (*button, button->getHeight());
            }
            if (text.isEmpty())
                continue;

            EXPECT_GT (inkIn (shot, child->getBounds()), 20) << language << ": no visible text in \"" << text << "\"";
            // The 1.02 factor allows two per cent: a 200 px room accepts text up to 204 px wide.
            EXPECT_LE (font.getStringWidthFloat (text), (float) textRoom * 1.02f) << language << ": \"" << text << "\" does not fit";
        }
    }
}

TEST (SettingsPageLook, englishPageShowsEveryTextWithoutOverlap)
{
    ProgramLookAndFeel program;
    checkPage ("en");
}

TEST (SettingsPageLook, japanesePageShowsEveryTextWithoutOverlap)
{
    ProgramLookAndFeel program;
    JapaneseMappings mappings;
    checkPage ("ja");
}

// Skipped unless both a target file and a display are set.
TEST (SettingsPageLook, screenshotOnTheDisplay)
{
    const auto target = SystemStats::getEnvironmentVariable ("CORVELA_SCREENSHOT", {});
    if (target.isEmpty() || SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "set CORVELA_SCREENSHOT and DISPLAY to capture the page";

    ProgramLookAndFeel program;
    // Held in a pointer so the Japanese mappings exist only for "ja" yet last until the test ends.
    std::unique_ptr<JapaneseMappings> mappings;
    const auto language = SystemStats::getEnvironmentVariable ("CORVELA_SCREENSHOT_LANGUAGE", "en");
    if (language == "ja")
        mappings = std::make_unique<JapaneseMappings>();

    ScopedSettings settings;
    settings.values().setValue (SettingsKeys::language, language);
    settings.values().setValue (SettingsKeys::libraryPath, "/home/user/Documents/ARDVANE Corvela/Media/");
    settings.values().setValue (SettingsKeys::notifyNewFirmware, false);

    DialogWindow window ("Preferences", Colour (0xff1a1a1a), true, true);
    window.setUsingNativeTitleBar (true);
    // The window owns and deletes the page.
    window.setContentOwned (new SettingsComponent (nullptr), false);
    window.centreWithSize (600, 333);
    window.setVisible (true);
    // Gives the window 1.5 s of messages to appear and paint before the capture.
    pumpMessages (1500);

    ChildProcess import;
    // Runs import to capture the whole root window into the target file, waits up to 20 s, then
    // expects exit code 0 and the file.
    ASSERT_TRUE (import.start (StringArray { "import", "-window", "root", target }));
    import.waitForProcessToFinish (20000);
    EXPECT_EQ (import.getExitCode(), 0u);
    EXPECT_TRUE (File (target).existsAsFile());
}
