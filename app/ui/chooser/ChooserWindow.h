#pragma once

#include "ui/chooser/FolderBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/*  The program's file chooser window: the title, a FolderBrowser, the Open
    (or Save) and Cancel buttons and, when saving, New Folder; it asks before
    a save replaces a file. It looks and answers keys as the framework's file
    chooser window does, which the program cannot use: the framework reads a
    folder by its own walk, which overruns the heap on a name that is not
    UTF-8, hides such names and hands back other files for them.

    The flows call the static functions, each of which runs the window
    modally and gives back the files chosen (empty when cancelled).
    Message thread.
*/
class ChooserWindow final : public juce::ResizableWindow
{
public:
    ChooserWindow (const juce::String& title, const FolderBrowser::Options& options, const juce::File& initial);
    ~ChooserWindow() override;

    /** Shows the window and waits for the user: the files chosen, or none. */
    juce::Array<juce::File> run();

    FolderBrowser& getBrowser()            { return browser; }

    /** Takes the choice as the Open (Save) button does. */
    void choose();

    /** Ends the window without a choice, as Cancel does. */
    void cancel();

    /** One file to open ("*.wav;*.mov" patterns), or an empty File. */
    static juce::File openFile (const juce::String& title, const juce::String& patterns);

    /** Files to open, or none. */
    static juce::Array<juce::File> openFiles (const juce::String& title, const juce::String& patterns);

    /** A file to save to, proposing initial (its own bytes kept until the
        name is changed); asks before replacing a file. Empty when cancelled. */
    static juce::File saveFile (const juce::String& title, const juce::File& initial, const juce::String& patterns);

    /** A folder, or an empty File. */
    static juce::File chooseFolder (const juce::String& title);

private:
    class Content;

    void choiceChanged();
    bool mayReplace (const juce::File& file);
    void makeFolder();

    const FolderBrowser::Options options;
    FolderBrowser browser;
    Content* content = nullptr;   // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChooserWindow)
};
