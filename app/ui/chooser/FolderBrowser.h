#pragma once

#include "ui/chooser/FolderReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/*  The inside of the program's file choosers: the folder's path with the
    places to jump to and an up button, the folder's entries, and the file
    name field, laid out and drawn as the framework's own file browser.
    Unlike it, names are never text to be taken apart: every entry is listed
    under its name shown readably (U+FFFD for bytes that are not UTF-8), and
    an entry chosen from the list, or a proposed file left as it was, stands
    for that very file by its bytes. Message thread.
*/
class FolderBrowser final : public juce::Component,
                            private juce::ListBoxModel
{
public:
    struct Options
    {
        bool saveMode = false;
        bool selectsFiles = true;
        bool selectsFolders = false;
        bool multipleFiles = false;
        juce::String patterns;      // "*.wav;*.mov": the files listed (folders always are)

        /** The program's four choosers. */
        static Options toOpenFile (const juce::String& patterns)    { return { false, true, false, false, patterns }; }
        static Options toOpenFiles (const juce::String& patterns)   { return { false, true, false, true, patterns }; }
        static Options toSaveFile (const juce::String& patterns)    { return { true, true, false, false, patterns }; }
        static Options toChooseFolder()                             { return { false, false, true, false, {} }; }
    };

    /** Starts in initial's folder with its name proposed when it is a file
        (or names no folder), in initial itself when it is a folder, else in
        the working folder. */
    FolderBrowser (const Options& options, const juce::File& initial);
    ~FolderBrowser() override;

    /** The files chosen as they stand: the entries picked in the list, the
        proposed file, or what the name field holds (relative to the folder). */
    juce::Array<juce::File> getChosenFiles() const;

    /** Whether the choice can be taken: something to save under, or files
        (folders, in folder mode) that exist. */
    bool isChoiceValid() const;

    /** The folder shown (a File holding its path's bytes). */
    juce::File getFolder() const;

    /** Shows another folder (read off the message thread). */
    void setFolder (const juce::File& folder);

    /** Reads the shown folder again. */
    void refresh();

    /** True while the folder's entries are being read. */
    bool isReading() const                      { return reader.isReading(); }

    /** The entries listed, as shown, in list order. */
    juce::StringArray getShownNames() const;

    /** Selects the listed entry at that row, as a click would (with
        keepOthers, as a click with the command key). */
    void selectRow (int row, bool keepOthers = false);

    /** Called whenever the choice changes. */
    std::function<void()> onChoiceChanged;

    /** Called when the user takes the choice (a double click on a file, Return). */
    std::function<void()> onChoose;

    void resized() override;

private:
    struct Listed
    {
        std::string name;     // bytes
        juce::String shown;
        bool isFolder = false;
        juce::String size, modified;
    };

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    juce::String getNameForRow (int row) override;

    void entriesRead (const std::string& folder, std::vector<FolderReader::Entry> entries);
    bool isListed (const FolderReader::Entry& entry) const;
    void openRow (int row);
    void nameFieldReturn();
    void pathBoxChanged();
    void goUp();
    void addPlace (const std::string& path);
    juce::File typedFile (const juce::String& text) const;
    void choiceChanged();

    const Options options;
    std::string folder;                      // bytes, without a trailing "/" (but "/")
    std::vector<Listed> listed;
    std::vector<std::string> picked;         // names picked in the list (bytes)
    juce::String nameFromList;               // what the picks put into the name field
    std::string proposedFolder, proposedName;   // the initial file's place and name (bytes)
    juce::String proposedShown;
    std::string toSelect;                    // a name to select once the folder is read
    std::vector<std::string> placePaths;     // the path box's items, by id - 1

    juce::ComboBox pathBox { "path" };
    std::unique_ptr<juce::Button> upButton;
    juce::ListBox list { "Files", this };
    juce::TextEditor nameField;
    juce::Label nameLabel { "f", TRANS ("file:") };
    FolderReader reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderBrowser)
};
