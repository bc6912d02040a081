#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MainContentComponent;

/*  The program's one top-level window: native title bar, the File, Edit and
    Help menus, the main content as its owned content and size constrainer,
    and the command manager's keys. Created by the application object at the
    end of start-up and deleted in its shutdown. Message thread only.
*/
class MainWindow final : public juce::DocumentWindow,
                         public juce::MenuBarModel
{
public:
    /** The menu item that quits at once. */
    static constexpr int exitItemId = 102;

    static constexpr int initialContentWidth = 1040, initialContentHeight = 600;
    static constexpr int minimumContentWidth = 1040, minimumContentHeight = 400;

    explicit MainWindow (const juce::String& name);
    ~MainWindow() override;

    /** Stores the camera folder and tells the main content. */
    void setCameraConnectionPath (const juce::File& path);

    MainContentComponent* getMainContent() const;

    void moved() override;
    void resized() override;
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void fitSizeLimitsToFrame();

    const juce::String fileMenuName, editMenuName, helpMenuName;
    std::optional<juce::BorderSize<int>> frameOfSizeLimits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
