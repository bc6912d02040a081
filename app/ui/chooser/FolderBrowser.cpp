/*
 * Lists one folder's entries, read through a FolderReader whose results come back to entriesRead,
 * and turns the list selection or the typed name into the files chosen. setFolder is the single
 * way to change folder: it clears the rows and picked names, records the folder among the path
 * box's places and asks the reader for entries. Results for any other folder are dropped.
 * getChosenFiles derives the choice afresh from the name field, the names picked in the list and a
 * name proposed from the initial file. isChoiceValid judges that choice, and onChoiceChanged and
 * onChoose tell the owner.
 */
#include "ui/chooser/FolderBrowser.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <cctype>

#include <sys/stat.h>

using namespace juce;

namespace
{
    bool isFolderAt (const File& file)
    {
        // stat follows links, so a link to a folder counts as a folder; any stat failure gives
        // false.
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
    }

    bool existsAt (const File& file)
    {
        // True for anything stat reaches, folder or file; a link whose target is missing counts as
        // absent.
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    std::string parentOf (const std::string& path)
    {
        // Example: "/a/b" gives "/a"; "/a", "/" and a path with no slash all give "/".
        const auto slash = path.rfind ('/');
        return slash == std::string::npos || slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    std::string withoutTrailingSlashes (std::string path)
    {
        // Keeps a lone slash: "/a//" becomes "/a", and "///" becomes "/".
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }

    /** A wildcard ("*", "?") matched against a name's bytes, ignoring the case
        of ASCII letters, as the framework's file filter matches names. */
    bool matchesWildcard (const char* pattern, const char* name)
    {
        // Each pass compares one byte of the pattern with one byte of the name.
        for (;; ++pattern, ++name)
        {
            if (*pattern == '*')
            {
                // A star tries every split of the rest of the name, starting with the empty one,
                // and recurses on what follows it. Example: "*.wav" against "a.WAV" fails with the
                // star taking nothing, then matches once it takes "a", since case is ignored.
                for (const char* rest = name;; ++rest)
                {
                    if (matchesWildcard (pattern + 1, rest))
                        return true;
                    if (*rest == 0)
                        return false;
                }
            }

            // Reaching the end of either string ends the match, which succeeds only when both end
            // together.
            if (*pattern == 0 || *name == 0)
                return *pattern == 0 && *name == 0;

            if (*pattern != '?' && std::tolower ((unsigned char) *pattern) != std::tolower ((unsigned char) *name))
                return false;
        }
    }

    bool matchesAny (const StringArray& patterns, const std::string& name)
    {
        // No patterns lets every file through. Each pattern is trimmed, so spaces after the
        // semicolons in "*.wav; *.mov" do no harm.
        if (patterns.isEmpty())
            return true;

        return std::any_of (patterns.begin(), patterns.end(), [&name] (const String& pattern)
        {
            return matchesWildcard (pattern.trim().toRawUTF8(), name.c_str());
        });
    }

    // Fixed place ids. Visited folders get ids from their position in placePaths, which starts
    // with the same three paths in this order, so id n always names placePaths[n - 1]; the first
    // visited folder gets 4.
    enum PlaceIds { rootPlace = 1, homePlace, desktopPlace, firstVisitedPlace };
}

FolderBrowser::FolderBrowser (const Options& o, const File& initial)
    : options (o),
      reader ([this] (const std::string& readFolder, std::vector<FolderReader::Entry> entries)
              {
                  entriesRead (readFolder, std::move (entries));
              })
{
    addAndMakeVisible (pathBox);
    pathBox.setEditableText (true);
    pathBox.setColour (ComboBox::backgroundColourId, findColour (FileBrowserComponent::currentPathBoxBackgroundColourId));
    pathBox.setColour (ComboBox::textColourId, findColour (FileBrowserComponent::currentPathBoxTextColourId));
    pathBox.setColour (ComboBox::arrowColourId, findColour (FileBrowserComponent::currentPathBoxArrowColourId));
    pathBox.addItem ("/", rootPlace);
    pathBox.addItem (TRANS ("Home folder"), homePlace);
    pathBox.addItem (TRANS ("Desktop"), desktopPlace);
    pathBox.addSeparator();
    placePaths = { "/", File::getSpecialLocation (File::userHomeDirectory).getFullPathName().toStdString(),
                   File::getSpecialLocation (File::userDesktopDirectory).getFullPathName().toStdString() };
    pathBox.onChange = [this] { pathBoxChanged(); };

    // The up button comes from the look-and-feel and is owned through upButton.
    upButton.reset (getLookAndFeel().createFileBrowserGoUpButton());
    addAndMakeVisible (*upButton);
    upButton->setTooltip (TRANS ("Go up to parent directory"));
    upButton->onClick = [this] { goUp(); };

    addAndMakeVisible (list);
    list.setOutlineThickness (1);
    list.setMultipleSelectionEnabled (options.multipleFiles);

    addAndMakeVisible (nameField);
    nameField.setMultiLine (false);
    nameField.setSelectAllWhenFocused (true);
    // With several files allowed, the field is read-only and only shows the names picked in the
    // list.
    nameField.setReadOnly (options.multipleFiles);
    nameField.setColour (TextEditor::backgroundColourId, findColour (FileBrowserComponent::filenameBoxBackgroundColourId));
    nameField.applyColourToAllText (findColour (FileBrowserComponent::filenameBoxTextColourId));
    nameField.onTextChange = [this] { choiceChanged(); };
    nameField.onReturnKey = [this] { nameFieldReturn(); };
    addAndMakeVisible (nameLabel);
    nameLabel.attachToComponent (&nameField, true);

    const auto initialPath = withoutTrailingSlashes (initial.getFullPathName().toStdString());

    // There are three starts. A missing or relative path opens the working folder, and a folder
    // opens itself. Anything else is taken as a file to propose: its parent is opened and its name
    // goes into the field. Example: "/music/song.wav" opens "/music" with "song.wav" proposed.
    if (initialPath.empty() || initialPath.front() != '/')
    {
        setFolder (File::getCurrentWorkingDirectory());
    }
    else if (isFolderAt (initial))
    {
        setFolder (FileNames::fromBytes (initialPath));
    }
    else
    {
        // The proposed name is kept apart from the text shown for it, so that while the field
        // still holds proposedShown, getChosenFiles returns proposedName rather than a name
        // rebuilt from the shown text.
        proposedFolder = parentOf (initialPath);
        proposedName = FileNames::nameOf (FileNames::fromBytes (initialPath));
        proposedShown = FileNames::displayText (proposedName);
        setFolder (FileNames::fromBytes (proposedFolder));
        // Selected in the list when that folder's entries first arrive.
        toSelect = proposedName;
        nameField.setText (proposedShown, false);
    }
}

FolderBrowser::~FolderBrowser() = default;

//==============================================================================
File FolderBrowser::getFolder() const
{
    return FileNames::fromBytes (folder);
}

void FolderBrowser::setFolder (const File& newFolder)
{
    auto path = withoutTrailingSlashes (newFolder.getFullPathName().toStdString());
    // An empty or relative path falls back to the root.
    if (path.empty() || path.front() != '/')
        path = "/";

    folder = path;
    // The old rows go at once, so nothing from the previous folder can be picked before the new
    // entries arrive.
    listed.clear();
    picked.clear();
    nameFromList.clear();
    list.deselectAllRows();
    list.updateContent();
    list.getVerticalScrollBar().setCurrentRangeStart (0);

    addPlace (folder);
    pathBox.setText (FileNames::displayText (folder), dontSendNotification);
    upButton->setEnabled (folder != "/");

    // The entries come back through entriesRead; choiceChanged reports the now emptied choice
    // straight away.
    reader.read (folder);
    choiceChanged();
}

void FolderBrowser::refresh()
{
    // Rereads without clearing anything first; entriesRead replaces the rows and resets the
    // selection when they arrive.
    reader.read (folder);
}

void FolderBrowser::addPlace (const std::string& path)
{
    // A path already among the places is not added again, so it keeps the id it got first.
    if (std::find (placePaths.begin(), placePaths.end(), path) != placePaths.end())
        return;

    placePaths.push_back (path);
    pathBox.addItem (FileNames::displayText (path), (int) placePaths.size());
}

void FolderBrowser::pathBoxChanged()
{
    const int id = pathBox.getSelectedId();

    if (id > 0 && id <= (int) placePaths.size())
    {
        // Choosing the entry of the folder already shown does nothing.
        if (placePaths[(size_t) id - 1] != folder)
            setFolder (FileNames::fromBytes (placePaths[(size_t) id - 1]));
        return;
    }

    // A path typed into the box: its nearest folder that exists.
    const auto typed = pathBox.getText().trim().unquoted();
    // Ignored when empty, unchanged from the folder shown, or relative.
    if (typed.isEmpty() || typed == FileNames::displayText (folder) || ! File::isAbsolutePath (typed))
        return;

    // Walks up from the typed path. Example: "/a/b/missing/c" opens "/a/b" when that is the
    // deepest folder that exists. At the root the parent is the folder itself, which ends the
    // walk.
    for (File candidate (typed);; candidate = candidate.getParentDirectory())
    {
        if (isFolderAt (candidate))
        {
            setFolder (candidate);
            return;
        }

        if (candidate.getParentDirectory() == candidate)
            return;
    }
}

void FolderBrowser::goUp()
{
    setFolder (FileNames::fromBytes (parentOf (folder)));
}

//==============================================================================
bool FolderBrowser::isListed (const FolderReader::Entry& entry) const
{
    // Folders are always listed. Files are listed only when the options select files and the name
    // matches one of the semicolon-separated patterns.
    if (entry.isFolder)
        return true;

    return options.selectsFiles && matchesAny (StringArray::fromTokens (options.patterns, ";", {}), entry.name);
}

void FolderBrowser::entriesRead (const std::string& readFolder, std::vector<FolderReader::Entry> entries)
{
    // A result for a folder that has been left since the read was asked for is dropped.
    if (readFolder != folder)
        return;

    listed.clear();

    for (auto& entry : entries)
    {
        if (! isListed (entry))
            continue;

        Listed item;
        item.shown = FileNames::displayText (entry.name);
        item.name = std::move (entry.name);
        item.isFolder = entry.isFolder;
        item.size = File::descriptionOfSizeInBytes (entry.size);
        item.modified = entry.modified.formatted ("%d %b '%y %H:%M");
        listed.push_back (std::move (item));
    }

    // Names shown alike (several bytes shown as U+FFFD) keep an order of their own.
    std::sort (listed.begin(), listed.end(), [] (const Listed& a, const Listed& b)
    {
        // compareNatural orders numbers within names by value, so "take2" comes before "take10".
        const int byShown = a.shown.compareNatural (b.shown);
        return byShown != 0 ? byShown < 0 : a.name < b.name;
    });

    // Rows may have moved, so the picked names and the list selection are reset rather than
    // carried over.
    picked.clear();
    list.deselectAllRows();
    list.updateContent();
    list.repaint();

    // Selecting the proposed or typed name goes through selectedRowsChanged, which fills the field
    // and picked. It is tried for one read only.
    if (! toSelect.empty())
    {
        for (size_t row = 0; row < listed.size(); ++row)
            if (listed[row].name == toSelect)
                list.selectRow ((int) row);

        toSelect.clear();
    }
}

juce::StringArray FolderBrowser::getShownNames() const
{
    StringArray names;
    for (const auto& item : listed)
        names.add (item.shown);
    return names;
}

void FolderBrowser::selectRow (int row, bool keepOthers)
{
    // The row is scrolled into view, and the other rows are deselected unless keepOthers is set.
    list.selectRow (row, false, ! keepOthers);
}

//==============================================================================
int FolderBrowser::getNumRows()
{
    return (int) listed.size();
}

juce::String FolderBrowser::getNameForRow (int row)
{
    return isPositiveAndBelow (row, (int) listed.size()) ? listed[(size_t) row].shown : String();
}

void FolderBrowser::paintListBoxItem (int row, Graphics& g, int width, int height, bool selected)
{
    if (! isPositiveAndBelow (row, (int) listed.size()))
        return;

    // Drawn as the framework's file list draws its rows.
    const auto& item = listed[(size_t) row];

    if (selected)
        g.fillAll (list.findColour (DirectoryContentsDisplayComponent::highlightColourId));

    // The first 32 pixels hold the icon, inset by 2 on each side.
    const int x = 32;

    if (auto* icon = item.isFolder ? getLookAndFeel().getDefaultFolderImage() : getLookAndFeel().getDefaultDocumentFileImage())
        icon->drawWithin (g, Rectangle<float> (2.0f, 2.0f, x - 4.0f, (float) height - 4.0f),
                          RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);

    g.setColour (list.findColour (selected ? DirectoryContentsDisplayComponent::highlightedTextColourId
                                           : DirectoryContentsDisplayComponent::textColourId));
    g.setFont ((float) height * 0.7f);

    // Rows wider than 450 pixels also show a file's size and date. Example: at 600 wide the name
    // takes 32 to 420, the size 420 to 472 and the date 480 to 592.
    if (width > 450 && ! item.isFolder)
    {
        const auto sizeX = roundToInt ((float) width * 0.7f);
        const auto dateX = roundToInt ((float) width * 0.8f);

        g.drawFittedText (item.shown, x, 0, sizeX - x, height, Justification::centredLeft, 1);
        g.setFont ((float) height * 0.5f);
        g.setColour (Colours::darkgrey);
        g.drawFittedText (item.size, sizeX, 0, dateX - sizeX - 8, height, Justification::centredRight, 1);
        g.drawFittedText (item.modified, dateX, 0, width - 8 - dateX, height, Justification::centredRight, 1);
    }
    else
    {
        g.drawFittedText (item.shown, x, 0, width - x, height, Justification::centredLeft, 1);
    }
}

void FolderBrowser::selectedRowsChanged (int)
{
    std::vector<std::string> names;
    StringArray shown;

    for (int i = 0; i < list.getNumSelectedRows(); ++i)
    {
        const int row = list.getSelectedRow (i);
        if (! isPositiveAndBelow (row, (int) listed.size()))
            continue;

        const auto& item = listed[(size_t) row];
        // Only rows of a kind the options select are kept; names are gathered in the list's
        // selection order.
        if (item.isFolder ? options.selectsFolders : options.selectsFiles)
        {
            names.push_back (item.name);
            shown.add (item.shown);
        }
    }

    // Picking only what cannot be chosen (a folder while choosing files)
    // leaves the choice as it was.
    if (! names.empty())
    {
        picked = std::move (names);
        nameFromList = shown.joinIntoString (", ");
        // nameFromList remembers the text written, so getChosenFiles can tell an unchanged field
        // from a retyped one.
        nameField.setText (nameFromList, false);
    }

    choiceChanged();
}

void FolderBrowser::listBoxItemDoubleClicked (int row, const MouseEvent&)
{
    openRow (row);
}

void FolderBrowser::returnKeyPressed (int lastRowSelected)
{
    openRow (lastRowSelected);
}

void FolderBrowser::openRow (int row)
{
    if (! isPositiveAndBelow (row, (int) listed.size()))
        return;

    const auto& item = listed[(size_t) row];

    // A folder row opens that folder. When folders are chosen, the field is emptied so that the
    // opened folder itself becomes the choice.
    if (item.isFolder)
    {
        const auto child = FileNames::childOf (getFolder(), item.name);
        setFolder (child);

        if (options.selectsFolders)
            nameField.clear();
        return;
    }

    if (onChoose != nullptr)
        onChoose();
}

//==============================================================================
juce::File FolderBrowser::typedFile (const String& text) const
{
    // Typed text is UTF-8 and may be a whole path; the folder keeps its bytes.
    if (text.startsWithChar ('/'))
        return File (text);

    return FileNames::childOf (getFolder(), text.toStdString());
}

juce::Array<juce::File> FolderBrowser::getChosenFiles() const
{
    const auto text = nameField.getText();

    // Tried in order: an empty field when choosing folders gives the current folder; then the
    // picked rows; then the proposed name; then the typed text. Example: picking "a.wav" and
    // typing "b.wav" fails the nameFromList test, so "b.wav" is returned.
    if (options.selectsFolders && text.isEmpty())
        return { getFolder() };

    Array<File> chosen;

    // Picked rows win when several files are allowed, or when a single pick is still shown
    // unchanged.
    if (options.multipleFiles || (text == nameFromList && picked.size() == 1))
    {
        for (const auto& name : picked)
            chosen.add (FileNames::childOf (getFolder(), name));
        return chosen;
    }

    // The proposal holds only while both the field and the folder are as they were set up.
    if (text == proposedShown && folder == proposedFolder && ! proposedName.empty())
        return { FileNames::childOf (getFolder(), proposedName) };

    if (text.isNotEmpty())
        chosen.add (typedFile (text));

    return chosen;
}

bool FolderBrowser::isChoiceValid() const
{
    const auto chosen = getChosenFiles();

    // Only the first choice is checked: unless folders are chosen it must not be a folder, and
    // when opening it must exist, while a save may name a new file.
    if (chosen.isEmpty())
        return false;

    if (! options.selectsFolders && isFolderAt (chosen.getFirst()))
        return false;

    return options.saveMode || existsAt (chosen.getFirst());
}

void FolderBrowser::nameFieldReturn()
{
    const auto text = nameField.getText();

    // Text with a slash means navigation. A folder is opened; anything else opens its parent and
    // puts the last part in the field, to be selected once listed. Example: "/music/new.wav" opens
    // "/music" with "new.wav" in the field.
    if (text.containsChar ('/'))
    {
        const auto typed = typedFile (text);
        const auto typedPath = withoutTrailingSlashes (typed.getFullPathName().toStdString());

        if (isFolderAt (typed))
        {
            setFolder (typed);
            nameField.clear();
        }
        else
        {
            setFolder (FileNames::fromBytes (parentOf (typedPath)));
            toSelect = FileNames::nameOf (FileNames::fromBytes (typedPath));
            nameField.setText (FileNames::displayText (toSelect), false);
        }
        return;
    }

    const auto chosen = getChosenFiles();

    // A single chosen folder is entered rather than chosen, except when folders are chosen and the
    // field is empty, where Return chooses the current folder.
    if (! chosen.isEmpty() && isFolderAt (chosen.getFirst()) && ! options.multipleFiles
        && ! (options.selectsFolders && text.isEmpty()))
    {
        setFolder (chosen.getFirst());
        if (options.selectsFolders)
            nameField.clear();
        return;
    }

    if (onChoose != nullptr)
        onChoose();
}

void FolderBrowser::choiceChanged()
{
    if (onChoiceChanged != nullptr)
        onChoiceChanged();
}

//==============================================================================
void FolderBrowser::resized()
{
    // The framework's file browser layout.
    const int x = 8, controlsHeight = 22, upButtonWidth = 50, bottomSectionHeight = controlsHeight + 8;
    // Keeps 8 pixels on each side. The path box and a 50-wide up button share the top row, and the
    // list fills down to a 30-pixel bottom strip.
    const int w = getWidth() - x - x;
    int y = 4;

    pathBox.setBounds (x, y, w - upButtonWidth - 6, controlsHeight);
    upButton->setBounds (x + w - upButtonWidth, y, upButtonWidth, controlsHeight);
    y += controlsHeight + 4;

    list.setBounds (x, y, w, getHeight() - y - bottomSectionHeight);
    y = list.getBottom() + 4;

    // The name field starts 50 pixels in, leaving room for the label attached on its left.
    nameField.setBounds (x + 50, y, w - 50, controlsHeight);
}
