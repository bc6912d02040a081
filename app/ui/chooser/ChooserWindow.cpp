/*
 * Builds and runs the program's modal file chooser. A nested Content component lays out the title
 * text, a FolderBrowser and the buttons. The window wires the buttons and the browser's callbacks
 * to choose, cancel and makeFolder, and onChoiceChanged keeps Open or Save enabled only while the
 * browser's choice is valid. choose ends the modal loop with 1 and cancel with 0, and run turns
 * that result into the browser's chosen files or an empty array. Each static helper builds a
 * window on the stack and returns what run gives.
 */
#include "ui/chooser/ChooserWindow.h"

#include "platform/FileNames.h"

#include <sys/stat.h>

using namespace juce;

namespace
{
    bool anyWindowAlwaysOnTop()
    {
        // Walks the desktop's windows from the last index down and stops at the first one that is
        // both always-on-top and showing; the chooser takes the same flag when it is built.
        auto& desktop = Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isAlwaysOnTop() && window->isShowing())
                return true;
        return false;
    }
}

//==============================================================================
// Laid out as the framework's file chooser window: the title above, the
// browser, the buttons along the bottom.
class ChooserWindow::Content final : public Component
{
public:
    // New Folder is added hidden and shown only in save mode. Return and Escape work through
    // button shortcuts. Clicks on the content itself pass through, while its children still
    // receive them.
    Content (const String& title, FolderBrowser& browserToShow, bool saveMode)
        : Component (title),
          browser (browserToShow),
          okButton (saveMode ? TRANS ("Save") : TRANS ("Open")),
          cancelButton (TRANS ("Cancel")),
          newFolderButton (TRANS ("New Folder"))
    {
        addAndMakeVisible (browser);
        addAndMakeVisible (okButton);
        okButton.addShortcut (KeyPress (KeyPress::returnKey));
        addAndMakeVisible (cancelButton);
        cancelButton.addShortcut (KeyPress (KeyPress::escapeKey));
        addChildComponent (newFolderButton);
        newFolderButton.setVisible (saveMode);
        setInterceptsMouseClicks (false, true);
    }

    void paint (Graphics& g) override
    {
        // Draws the header laid out in resized in the top strip, inset by 6 pixels, which matches
        // the 12 taken off the layout width there.
        text.draw (g, getLocalBounds().reduced (6).removeFromTop ((int) text.getHeight()).toFloat());
    }

    void resized() override
    {
        const int buttonHeight = 26;
        auto area = getLocalBounds();

        // The header is laid out again on each resize, so its height follows how it wraps at the
        // new width.
        text.createLayout (getLookAndFeel().createFileChooserHeaderText (getName(), {}), (float) getWidth() - 12.0f);
        area.removeFromTop (roundToInt (text.getHeight()) + 10);

        // The browser takes everything but a bottom strip of the button height plus 20. Example:
        // 500 high with a header 20 high leaves 470, the browser gets 424, and the 46 left,
        // reduced by 10 at top and bottom, gives a 26-high button row.
        browser.setBounds (area.removeFromTop (area.getHeight() - buttonHeight - 20));
        auto buttonArea = area.reduced (16, 10);

        // Buttons go right to left: Open or Save at the right with 16 pixels of extra width, a
        // 16-pixel gap, then Cancel; New Folder takes the left end.
        okButton.changeWidthToFitText (buttonHeight);
        okButton.setBounds (buttonArea.removeFromRight (okButton.getWidth() + 16));
        buttonArea.removeFromRight (16);
        cancelButton.changeWidthToFitText (buttonHeight);
        cancelButton.setBounds (buttonArea.removeFromRight (cancelButton.getWidth()));
        newFolderButton.changeWidthToFitText (buttonHeight);
        newFolderButton.setBounds (buttonArea.removeFromLeft (newFolderButton.getWidth()));
    }

    FolderBrowser& browser;
    TextButton okButton, cancelButton, newFolderButton;
    TextLayout text;
};

//==============================================================================
ChooserWindow::ChooserWindow (const String& title, const FolderBrowser::Options& o, const File& initial)
    : ResizableWindow (title, LookAndFeel::getDefaultLookAndFeel().findColour (AlertWindow::backgroundColourId), true),
      options (o),
      browser (o, initial)
{
    content = new Content (title, browser, options.saveMode);
    // With resize-to-fit off, the window owns and deletes the content, so the raw pointer kept in
    // content is valid only while the window holds it.
    setContentOwned (content, false);
    setResizable (true, true);
    setResizeLimits (300, 300, 1200, 1000);
    setAlwaysOnTop (anyWindowAlwaysOnTop());

    content->okButton.onClick = [this] { choose(); };
    content->cancelButton.onClick = [this] { cancel(); };
    content->newFolderButton.onClick = [this] { makeFolder(); };
    browser.onChoiceChanged = [this] { choiceChanged(); };
    browser.onChoose = [this] { choose(); };
    // Called once, so that the Open or Save button starts enabled or disabled to match the initial
    // choice.
    choiceChanged();
}

ChooserWindow::~ChooserWindow()
{
    // The browser outlives the content that shows it.
    browser.onChoiceChanged = nullptr;
    browser.onChoose = nullptr;
    // Deletes the content in this body, while the browser member it shows still exists, rather
    // than leaving it to the base class after the members are gone.
    clearContentComponent();
}

void ChooserWindow::choiceChanged()
{
    content->okButton.setEnabled (browser.isChoiceValid());
}

void ChooserWindow::cancel()
{
    // runModalLoop in run returns this 0, which run reads as no choice.
    exitModalState (0);
    setVisible (false);
}

void ChooserWindow::choose()
{
    // Checked again because the browser's onChoose reaches here without going through the button's
    // enabled state.
    if (! browser.isChoiceValid())
        return;

    const auto chosen = browser.getChosenFiles();

    // Only the first chosen file is checked; a refusal leaves the window open and the loop
    // running.
    if (options.saveMode && ! mayReplace (chosen.getFirst()))
        return;

    exitModalState (1);
}

bool ChooserWindow::mayReplace (const File& file)
{
    // lstat does not follow links, so any entry at the path, even a link to nothing, leads to the
    // question. Only when lstat fails is the save accepted without asking.
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return true;

    // Called without a callback, so it runs modally and returns true for Overwrite.
    return AlertWindow::showOkCancelBox (MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
                                         TRANS ("There's already a file called: FLNM").replace ("FLNM", FileNames::displayPath (file))
                                             + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                         TRANS ("Overwrite"), TRANS ("Cancel"), this);
}

void ChooserWindow::makeFolder()
{
    AlertWindow question (TRANS ("New Folder"), TRANS ("Please enter the name for the folder"), MessageBoxIconType::NoIcon, this);
    question.addTextEditor ("Folder Name", {}, {}, false);
    question.addButton (TRANS ("Create Folder"), 1, KeyPress (KeyPress::returnKey));
    question.addButton (TRANS ("Cancel"), 0, KeyPress (KeyPress::escapeKey));

    // Cancel or Escape gives 0. The name passes through createLegalFileName, and an empty result
    // makes no folder.
    if (question.runModalLoop() == 0)
        return;

    const auto name = File::createLegalFileName (question.getTextEditorContents ("Folder Name"));
    if (name.isEmpty())
        return;

    const auto folder = FileNames::childOf (browser.getFolder(), name.toStdString());
    // Mode 0777 is reduced by the process umask. A failure shows a message, and the browser
    // rereads the folder either way.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) != 0)
        AlertWindow::showMessageBox (MessageBoxIconType::WarningIcon, TRANS ("New Folder"), TRANS ("Couldn't create the folder!"), {}, this);

    browser.refresh();
}

Array<File> ChooserWindow::run()
{
    centreWithSize (600, 500);   // as the framework places its chooser
    setVisible (true);
    toFront (true);

    // The files are read from the browser after the loop ends, while it still holds the choice.
    const bool chosen = runModalLoop() != 0;
    setVisible (false);
    return chosen ? browser.getChosenFiles() : Array<File>();
}

//==============================================================================
File ChooserWindow::openFile (const String& title, const String& patterns)
{
    ChooserWindow window (title, FolderBrowser::Options::toOpenFile (patterns), {});
    // Cancelling gives an empty array, and the framework's Array index returns a default File when
    // out of range, so the result is an empty File.
    return window.run()[0];
}

Array<File> ChooserWindow::openFiles (const String& title, const String& patterns)
{
    ChooserWindow window (title, FolderBrowser::Options::toOpenFiles (patterns), {});
    return window.run();
}

File ChooserWindow::saveFile (const String& title, const File& initial, const String& patterns)
{
    ChooserWindow window (title, FolderBrowser::Options::toSaveFile (patterns), initial);
    return window.run()[0];
}

File ChooserWindow::chooseFolder (const String& title)
{
    ChooserWindow window (title, FolderBrowser::Options::toChooseFolder(), {});
    return window.run()[0];
}
