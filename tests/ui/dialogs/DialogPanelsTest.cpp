/*
 * Tests the media info, save, delete and about panels by building each one, finding its direct
 * children by type and text, and checking their texts, layout, modal results and what they pass to
 * the desktop opener. ModalRun shows a panel in a DialogWindow's modal state and records the
 * result it ends with. click triggers a button and pumps messages so that asynchronous handlers
 * run before the checks. FakeOpener records each run DesktopOpen makes, which the tests read back
 * through waitForRuns. The translation tests install string mappings and list any text still shown
 * in English.
 */
#include "BinaryData.h"
#include "platform/DesktopOpen.h"
#include "platform/FakeOpener.h"
#include "ui/dialogs/AboutComponent.h"
#include "ui/dialogs/DeleteDialogComponent.h"
#include "ui/dialogs/MediaInfoComponent.h"
#include "ui/dialogs/ModalPanel.h"
#include "ui/dialogs/SaveDialogComponent.h"
#include "support/ShownTexts.h"
#include "support/TestEnvironment.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // Searches only direct children and returns the first one of the type that matches, or nullptr
    // if none does.
    template <typename ComponentType>
    ComponentType* findChild (juce::Component& parent, const std::function<bool (ComponentType&)>& matches)
    {
        for (auto* child : parent.getChildren())
            if (auto* typed = dynamic_cast<ComponentType*> (child))
                if (matches (*typed))
                    return typed;
        return nullptr;
    }

    juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
    {
        // The button's text must match exactly.
        return findChild<juce::Button> (parent, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }

    /** Shows a panel in a dialog window's modal state and gives the result it
        ended with (-1 while it runs). The modal callback comes asynchronously
        and may come after the run is gone, so the result it writes is shared. */
    class ModalRun
    {
    public:
        ModalRun (juce::Component* panel, int w, int h)
        {
            juce::DialogWindow::LaunchOptions options;
            ModalPanel::setUp (options, "Test", panel, w, h);
            window.reset (options.create());
            // The callback captures a copy of the shared pointer, so the int it writes outlives
            // this ModalRun if the callback comes late. Passing false means the dialog does not
            // delete itself when dismissed; the unique_ptr keeps it.
            window->enterModalState (true, juce::ModalCallbackFunction::create ([r = result] (int value) { *r = value; }), false);
        }
        // Exits with 0 and pumps messages so the pending callback runs while the window still
        // exists.
        ~ModalRun()   { window->exitModalState (0); ui_testing::pumpMessages (20); }

        int current() const   { return *result; }

        int waitForResult()
        {
            // Pumps for at most 500 rounds, then returns -1 if the dialog has still not ended.
            for (int i = 0; i < 500 && *result < 0; ++i)
                ui_testing::pumpMessages (20);
            return *result;
        }

        // -1 means still running. Results from a button are 0 or above.
        std::shared_ptr<int> result = std::make_shared<int> (-1);
        std::unique_ptr<juce::DialogWindow> window;
    };

    void click (juce::Button& button)
    {
        button.triggerClick();
        // Pumping lets the button's asynchronous effects, such as the modal callback, arrive
        // before the caller checks them.
        ui_testing::pumpMessages (20);
    }
}

//==============================================================================
TEST (MediaInfoPanel, rowsShowNameFolderDateResolutionAndDuration)
{
    // For audio, width and height carry the bit depth and the sample rate. length is in seconds.
    struct Row { int type; double width, height, length; const char* resolution; const char* duration; };
    const Row rows[] = {
        { MediaType::audio, 16, 44100, 3.4, "16 bit, 44100 Hz", "00:00:03" },
        { MediaType::audio, 24, 48000, 0.0, "24 bit, 48000 Hz", "00:00:00" },
        { MediaType::video, 1920, 1080, 3725.0, "1920x1080", "01:02:05" },
        { MediaType::video, 320, 240, 360000.0, "320x240", "100:00:00" },
    };

    TempFolder folder;
    const auto file = folder.child ("take one.mov");
    ASSERT_TRUE (file.replaceWithText ("x"));

    for (const auto& row : rows)
    {
        MediaInfo info;
        info.path = file.getFullPathName();
        info.type = row.type;
        info.width = row.width;
        info.height = row.height;
        info.length = row.length;

        MediaInfoComponent panel;
        panel.setMedia (info);
        EXPECT_EQ (panel.getValueText (0), "take one.mov");
        EXPECT_EQ (panel.getValueText (1), folder.get().getFullPathName());
        // The file was written just now, so its date is today's date, shown without the time.
        EXPECT_EQ (panel.getValueText (2), juce::Time::getCurrentTime().toString (true, false));
        EXPECT_EQ (panel.getValueText (3), row.resolution);
        EXPECT_EQ (panel.getValueText (4), row.duration);
    }
}

TEST (MediaInfoPanel, aFileThatCannotBeQueriedShowsTheStartOf1970)
{
    MediaInfo info;
    info.path = "/nonexistent/folder/clip.mov";
    info.type = MediaType::video;

    MediaInfoComponent panel;
    panel.setMedia (info);
    // A path that cannot be queried shows the date of time zero.
    EXPECT_EQ (panel.getValueText (2), juce::Time (0).toString (true, false));
}

TEST (MediaInfoPanel, onlyAClickOnTheFileNameRevealsTheFile)
{
    FakeOpener opener;
    TempFolder folder;
    // The file name holds shell command syntax. The test checks that it reaches the opener only as
    // text.
    const auto file = folder.child ("$(touch pwned).mov");
    ASSERT_TRUE (file.replaceWithText ("x"));

    MediaInfo info;
    info.path = file.getFullPathName();
    info.type = MediaType::video;
    MediaInfoComponent panel;
    panel.setSize (600, 333);
    panel.setMedia (info);

    auto clickAt = [&] (int x, int y)
    {
        // Builds a mouse event at a position in the panel's own coordinates and calls mouseDown
        // directly, with no real mouse needed.
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y },
                                  {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &panel, &panel, juce::Time::getCurrentTime(),
                                  { (float) x, (float) y }, juce::Time::getCurrentTime(), 1, false);
        panel.mouseDown (e);
    };

    clickAt (150, 95);    // the folder
    clickAt (50, 45);     // the caption of the name
    // A sentinel run is made after the two clicks elsewhere. If it is the only run recorded,
    // neither of those clicks opened anything.
    ASSERT_TRUE (DesktopOpen::open ("sentinel"));
    ASSERT_EQ (opener.waitForRuns (1).size(), 1);
    EXPECT_EQ (opener.runs()[0], juce::StringArray ("sentinel"));

    clickAt (160, 47);    // the file name
    const auto runs = opener.waitForRuns (2);
    ASSERT_EQ (runs.size(), 2);
    // Clicking the name hands the opener the file's folder as its single argument.
    EXPECT_EQ (runs[1], juce::StringArray (folder.get().getFullPathName()));
    // No file named by the command in the name appeared.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

//==============================================================================
TEST (SavePanel, startsWithOffAndBothBoxesOffAndShowsSoundOnlyOnlyForVideo)
{
    for (const bool isVideo : { true, false })
    {
        SaveDialogComponent panel (isVideo);
        panel.setSize (320, 120);
        // Id 1 is the first entry, "Off".
        EXPECT_EQ (panel.getNormalizeId(), 1);
        EXPECT_FALSE (panel.isSoundOnly());
        EXPECT_FALSE (panel.shouldAddToLibrary());
        EXPECT_EQ (buttonWithText (panel, "Save") != nullptr, true);

        // The Sound Only label exists only for video.
        const auto* soundOnlyLabel = findChild<juce::Label> (panel, [] (juce::Label& l) { return l.getText() == "Sound Only"; });
        EXPECT_EQ (soundOnlyLabel != nullptr, isVideo);

        auto* box = findChild<juce::ComboBox> (panel, [] (juce::ComboBox& c) { return c.getName() == "Normalize Selector"; });
        ASSERT_NE (box, nullptr);
        const juce::StringArray texts { "Off", "Full Scale (0 dB)", "Broadcast (-3 dB)", "Half Scale (-6 dB)", "Mute" };
        ASSERT_EQ (box->getNumItems(), 5);
        for (int i = 0; i < 5; ++i)
        {
            // Item ids run from 1 to 5 in the order of texts.
            EXPECT_EQ (box->getItemId (i), i + 1);
            EXPECT_EQ (box->getItemText (i), texts[i]);
        }
    }
}

TEST (SavePanel, resultsFollowTheChoicesAndTheButtonThatEndedIt)
{
    struct Row { bool isVideo; bool clickSoundOnly; bool clickAdd; int normalizeId; const char* button; int result; bool soundOnly; bool add; };
    const Row rows[] = {
        { true,  true,  false, 3, "Save",   1, true,  false },
        { true,  true,  true,  5, "Save",   1, true,  true  },
        { true,  false, true,  2, "Cancel", 0, false, true  },
        { false, false, true,  4, "Save",   1, false, true  },
        { false, false, false, 1, "Cancel", 0, false, false },
    };

    for (const auto& row : rows)
    {
        // The panel is handed to ModalRun and is still read after the dialog has ended.
        auto* panel = new SaveDialogComponent (row.isVideo);
        ModalRun run (panel, 320, 120);

        auto checkBoxes = panel->getChildren();
        juce::Array<juce::Button*> boxes;
        for (auto* child : checkBoxes)
            if (auto* b = dynamic_cast<CVImageButton*> (child))
                boxes.add (b);
        // The check boxes are the CVImageButton children: Sound Only and Add for video, only Add
        // for sound. For sound, first and last are the same box.
        ASSERT_EQ (boxes.size(), row.isVideo ? 2 : 1);

        if (row.clickSoundOnly)
            click (*boxes.getFirst());
        if (row.clickAdd)
            click (*boxes.getLast());
        // Toggling a box must not end the dialog.
        EXPECT_EQ (run.current(), -1) << "a check box only toggles";

        // The panel has a single combo box, so the first one found is the normaliser.
        findChild<juce::ComboBox> (*panel, [] (juce::ComboBox&) { return true; })->setSelectedId (row.normalizeId);
        click (*buttonWithText (*panel, row.button));

        // Save ends with 1 and Cancel with 0.
        EXPECT_EQ (run.waitForResult(), row.result);
        // The choices are still readable after the dialog has ended, whichever button ended it.
        EXPECT_EQ (panel->isSoundOnly(), row.soundOnly);
        EXPECT_EQ (panel->shouldAddToLibrary(), row.add);
        EXPECT_EQ (panel->getNormalizeId(), row.normalizeId);
    }
}

//==============================================================================
TEST (DeletePanel, wordsItsQuestionAndCaptionInThePluralExactlyForSeveral)
{
    struct Row { bool several; const char* question; const char* recycle; };
    const Row rows[] = {
        { false, "Are you sure you want to remove this file from the Library?", "Move original file to the Recycle Bin" },
        { true,  "Are you sure you want to remove these files from the Library?", "Move original files to the Recycle Bin" },
    };
    for (const auto& row : rows)
    {
        DeleteDialogComponent panel (row.several);
        EXPECT_EQ (panel.getQuestionText(), row.question);
        EXPECT_EQ (panel.getRecycleText(), row.recycle);
        // The box always starts off.
        EXPECT_FALSE (panel.shouldMoveToRecycleBin());
    }
}

TEST (DeletePanel, yesEndsWithOneAndCancelWithZeroAndTheBoxIsRead)
{
    struct Row { bool tick; const char* button; int result; };
    // The cases cover ticked and unticked with Yes, and ticked with Cancel. The last shows that
    // the box is read even when the dialog is cancelled.
    for (const auto& row : { Row { true, "Yes", 1 }, Row { false, "Yes", 1 }, Row { true, "Cancel", 0 } })
    {
        auto* panel = new DeleteDialogComponent (true);
        ModalRun run (panel, 400, 120);
        if (row.tick)
            click (*findChild<CVImageButton> (*panel, [] (CVImageButton&) { return true; }));
        EXPECT_EQ (run.current(), -1);
        click (*buttonWithText (*panel, row.button));
        EXPECT_EQ (run.waitForResult(), row.result);
        // The box's state stays readable after either button.
        EXPECT_EQ (panel->shouldMoveToRecycleBin(), row.tick);
    }
}

//==============================================================================
TEST (AboutPanel, showsTheVersionAndItsLinksOpenThroughTheDesktopOpener)
{
    FakeOpener opener;
    AboutComponent panel;
    panel.setSize (800, 450);

    const auto* version = findChild<juce::Label> (panel, [] (juce::Label& l) { return l.getText().startsWith ("Version "); });
    ASSERT_NE (version, nullptr);
    EXPECT_EQ (version->getText(), juce::String ("Version ") + CORVELA_VERSION_STRING);
    // The version label sits at a fixed spot near the bottom left of the 800 x 450 panel.
    EXPECT_EQ (version->getBounds(), juce::Rectangle<int> (20, 420, 100, 16));

    // The dynamic_cast gives null if either button is not a hyperlink, and the ASSERTs below catch
    // that.
    auto* licence = dynamic_cast<juce::HyperlinkButton*> (buttonWithText (panel, "LGPL v2.1"));
    auto* source = dynamic_cast<juce::HyperlinkButton*> (buttonWithText (panel, "FFmpeg Source"));
    ASSERT_NE (licence, nullptr);
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->getURL().toString (false).endsWith ("/open-source-software"));
    EXPECT_EQ (source->getBounds(), juce::Rectangle<int> (700, 408, 90, 16));

    click (*licence);
    // The licence link goes through the desktop opener, which records it as a single argument.
    const auto runs = opener.waitForRuns (1);
    ASSERT_EQ (runs.size(), 1);
    EXPECT_EQ (runs[0], juce::StringArray ("https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html"));

    // The picture is drawn unscaled at the origin.
    const auto shot = panel.createComponentSnapshot (panel.getLocalBounds());
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::AboutBG_png, BinaryData::AboutBG_pngSize);
    // Equal pixels at the same point show that the background is drawn at the origin without
    // scaling.
    EXPECT_EQ (shot.getPixelAt (400, 100), picture.getPixelAt (400, 100));
}

TEST (AboutPanel, theSourceLinkIsNeverTranslated)
{
    // Even a translation that has an entry for the link's name leaves it.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Test\n\"FFmpeg Source\" = \"Quelltext\"\n", false));
    // Confirms that the mapping is active, so the check below shows the panel really ignores it.
    ASSERT_EQ (TRANS ("FFmpeg Source"), "Quelltext");
    // The panel is built and destroyed inside the lambda while the test mapping is active; only
    // its texts are kept.
    const auto texts = [] { AboutComponent panel; return shownTexts (panel); }();
    // The mappings are cleared before the check, so a failure cannot leave the test translation
    // installed.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    EXPECT_TRUE (texts.contains ("FFmpeg Source")) << texts.joinIntoString (", ").toStdString();
}

TEST (DialogPanels, showEveryWordInJapaneseWithTheTranslationLoaded)
{
    using Build = std::function<std::unique_ptr<juce::Component>()>;
    // The version, the two links' names and their web addresses (the links'
    // tooltips) read the same in every language.
    const juce::StringArray keep { juce::String ("Version ") + CORVELA_VERSION_STRING, "LGPL v2.1", "FFmpeg Source",
                                   AboutComponent::sourceAddress, AboutComponent::licenceAddress };
    // Each entry builds a fresh panel, so every panel is made after the translation is loaded.
    const std::pair<const char*, Build> panels[] = {
        { "info",            [] { return std::make_unique<MediaInfoComponent>(); } },
        { "save a video",    [] { return std::make_unique<SaveDialogComponent> (true); } },
        { "save a sound",    [] { return std::make_unique<SaveDialogComponent> (false); } },
        { "delete one",      [] { return std::make_unique<DeleteDialogComponent> (false); } },
        { "delete several",  [] { return std::make_unique<DeleteDialogComponent> (true); } },
        { "about",           [] { return std::make_unique<AboutComponent>(); } },
    };
    for (const auto& [name, build] : panels)
    {
        // Passing the builder lets textsLeftInEnglish make the panel under its translation. Texts
        // in keep are never reported.
        const auto left = textsLeftInEnglish ([&build] { return shownTexts (*build()); }, keep);
        EXPECT_TRUE (left.isEmpty()) << name << " shows in English: " << left.joinIntoString (", ");
    }
}
