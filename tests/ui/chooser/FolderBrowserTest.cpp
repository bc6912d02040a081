#include "ui/chooser/ChooserWindow.h"
#include "ui/chooser/FolderBrowser.h"

#include "ModalDriver.h"
#include "UiTestSupport.h"
#include "platform/FileNames.h"
#include "support/OddNames.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

using namespace juce;
using testing_support::TempFolder;

namespace
{
    std::string bytesOf (const File& file)    { return file.getFullPathName().toStdString(); }

    // A camera card's folder: every name of the table, a folder whose own
    // name is not UTF-8, and what no chooser lists (a hidden clip, a text).
    struct Card
    {
        Card()
        {
            for (const auto& name : testing_support::cardNames())
                EXPECT_TRUE (testing_support::createFile (bytesOf (file (name.name))));
            EXPECT_EQ (::mkdir (bytesOf (file (folderName)).c_str(), 0700), 0);
            EXPECT_TRUE (testing_support::createFile (bytesOf (file (".hidden.mov"))));
            EXPECT_TRUE (testing_support::createFile (bytesOf (file ("notes.txt"))));
        }

        File file (const std::string& name) const    { return FileNames::childOf (folder.get(), name); }

        TempFolder folder;
        const std::string folderName = "DCIM \xc3";
    };

    bool readsToTheEnd (FolderBrowser& browser)
    {
        return testing_support::dispatchUntil ([&] { return ! browser.isReading(); });
    }

    int rowOf (const FolderBrowser& browser, const std::string& shown)
    {
        return browser.getShownNames().indexOf (FileNames::textFromBytes (shown));
    }

    TextEditor& nameField (FolderBrowser& browser)
    {
        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<TextEditor*> (child))
                return *field;
        throw std::logic_error ("no name field");
    }

}

// Each kind of chooser the program shows (Add Media..., Find missing file,
// Save and the snapshot, the library folder) lists every entry of a folder
// of such names, shown readably, and an entry picked stands for that very
// file. The framework's chooser overran the heap reading this folder.
TEST (FolderBrowser, everyEntryIsListedReadablyAndPickingOneGivesThatVeryFile)
{
    Card card;
    const auto names = testing_support::cardNames();
    const std::string replacement = "\xef\xbf\xbd";

    struct Kind { const char* what; FolderBrowser::Options options; };
    const Kind kinds[] = {
        { "open files",   FolderBrowser::Options::toOpenFiles ("*.wav;*.m4a;*.mov") },
        { "open a file",  FolderBrowser::Options::toOpenFile ("*.wav;*.m4a;*.mov") },
        { "save a file",  FolderBrowser::Options::toSaveFile ("*.mov;*.wav") },
        { "a folder",     FolderBrowser::Options::toChooseFolder() },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        FolderBrowser browser (kind.options, card.folder.get());
        ASSERT_TRUE (readsToTheEnd (browser));

        std::set<std::string> expected { "DCIM " + replacement };
        if (kind.options.selectsFiles)
            for (const auto& name : names)
                expected.insert (name.shown);

        std::set<std::string> shown;
        for (const auto& name : browser.getShownNames())
            shown.insert (name.toStdString());
        EXPECT_EQ (shown, expected);

        if (! kind.options.selectsFiles)
        {
            browser.selectRow (rowOf (browser, "DCIM " + replacement));
            ASSERT_EQ (browser.getChosenFiles().size(), 1);
            EXPECT_EQ (bytesOf (browser.getChosenFiles()[0]), bytesOf (card.file (card.folderName)));
            EXPECT_TRUE (browser.isChoiceValid());
            continue;
        }

        for (const auto& name : names)
        {
            SCOPED_TRACE (name.what);
            browser.selectRow (rowOf (browser, name.shown));
            ASSERT_EQ (browser.getChosenFiles().size(), 1);
            EXPECT_EQ (bytesOf (browser.getChosenFiles()[0]), bytesOf (card.file (name.name)));
            EXPECT_TRUE (browser.isChoiceValid());
        }

        if (kind.options.multipleFiles)
        {
            browser.selectRow (rowOf (browser, names[0].shown));
            browser.selectRow (rowOf (browser, names[3].shown), true);
            ASSERT_EQ (browser.getChosenFiles().size(), 2);
            std::set<std::string> chosen { bytesOf (browser.getChosenFiles()[0]), bytesOf (browser.getChosenFiles()[1]) };
            EXPECT_EQ (chosen, (std::set<std::string> { bytesOf (card.file (names[0].name)), bytesOf (card.file (names[3].name)) }));
        }
    }
}

// The save proposes the open clip's name with the saved kind's extension:
// shown readably with its extension, and saved under its own bytes while the
// user leaves it as it is; a name typed over it is taken as typed.
TEST (FolderBrowser, aProposedNameKeepsItsBytesAndItsExtensionUntilItIsChanged)
{
    TempFolder desktop;

    for (const auto& name : testing_support::cardNames())
    {
        SCOPED_TRACE (name.what);
        const auto proposed = FileNames::childOf (desktop.get(), name.name);
        FolderBrowser browser (FolderBrowser::Options::toSaveFile ("*.mov"), proposed);
        ASSERT_TRUE (readsToTheEnd (browser));

        EXPECT_EQ (nameField (browser).getText().toStdString(), name.shown);
        ASSERT_EQ (browser.getChosenFiles().size(), 1);
        EXPECT_EQ (bytesOf (browser.getChosenFiles()[0]), bytesOf (proposed));
        EXPECT_TRUE (browser.isChoiceValid());

        nameField (browser).setText ("typed.mov", true);
        EXPECT_EQ (bytesOf (browser.getChosenFiles()[0]), bytesOf (desktop.child ("typed.mov")));
    }
}

// A path typed into the name field goes to its folder and names its file;
// Return then takes it.
TEST (FolderBrowser, aTypedPathGoesToItsFolderAndTheNextReturnTakesTheFile)
{
    Card card;
    const auto utf8 = testing_support::cardNames().back();
    FolderBrowser browser (FolderBrowser::Options::toOpenFile ("*.mov"), File::getSpecialLocation (File::tempDirectory));
    int taken = 0;
    browser.onChoose = [&] { ++taken; };
    ASSERT_TRUE (readsToTheEnd (browser));

    nameField (browser).setText (FileNames::textFromBytes (bytesOf (card.file (utf8.name))), false);
    nameField (browser).keyPressed (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (testing_support::dispatchUntil ([&] { return browser.getFolder() == card.folder.get() && ! browser.isReading(); }));
    EXPECT_EQ (taken, 0);

    nameField (browser).keyPressed (KeyPress (KeyPress::returnKey));
    ASSERT_TRUE (testing_support::dispatchUntil ([&] { return taken == 1; }));
    EXPECT_EQ (bytesOf (browser.getChosenFiles()[0]), bytesOf (card.file (utf8.name)));
}

// The window itself: Save over an entry of such a name asks first, and the
// answer decides.
TEST (ChooserWindow, savingOverAFileAsksFirstAndKeepsItsBytes)
{
    Card card;
    const auto latin1 = testing_support::cardNames().front();

    for (const int answer : { 0, 1 })
    {
        ChooserWindow window ("Save", FolderBrowser::Options::toSaveFile ("*.mov"), card.folder.get());
        ASSERT_TRUE (readsToTheEnd (window.getBrowser()));
        window.getBrowser().selectRow (rowOf (window.getBrowser(), latin1.shown));

        String question;
        ui_testing::ModalDriver driver;
        driver.then (ui_testing::ModalDriver::answer (TRANS ("File already exists"), answer, &question));
        window.enterModalState();
        window.choose();
        EXPECT_TRUE (driver.finished());

        EXPECT_TRUE (question.contains (FileNames::displayPath (card.file (latin1.name)))) << question;
        EXPECT_EQ (window.isCurrentlyModal(), answer == 0);
        window.exitModalState (0);
    }
}
