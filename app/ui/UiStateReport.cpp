#include "ui/UiStateReport.h"

using namespace juce;

namespace
{
    AccessibilityHandler* asMenu (Component* component)
    {
        if (component == nullptr || ! component->isVisible() || ! component->isAlwaysOnTop())
            return nullptr;
        auto* handler = component->getAccessibilityHandler();
        return handler != nullptr && handler->getRole() == AccessibilityRole::popupMenu ? handler : nullptr;
    }

    // A menu whose item was chosen leaves its modal state at once, but stays
    // on the screen until its choice has been carried out and its window
    // brought back to the front; a click meanwhile would meet that, so the
    // menu counts as open until it has gone. Menus are windows of their own
    // or children of the window they belong to.
    AccessibilityHandler* closingMenu()
    {
        auto& desktop = Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i))
            {
                if (auto* menu = asMenu (window))
                    return menu;
                for (auto* child : window->getChildren())
                    if (auto* menu = asMenu (child))
                        return menu;
            }
        return nullptr;
    }

    // The innermost menu is the modal component on top: a submenu enters its
    // modal state after the menu that opened it.
    AccessibilityHandler* openMenu()
    {
        auto& modals = *ModalComponentManager::getInstance();
        if (modals.getNumModalComponents() > 0)
            if (auto* menu = asMenu (modals.getModalComponent (0)))
                return menu;
        return closingMenu();
    }

    String oneLine (const String& text)
    {
        return text.replaceCharacters ("\r\n", "  ");
    }
}

UiStateReport::UiStateReport (File stateFile)
    : file (std::move (stateFile))
{
    writeIfChanged();
    startTimer (50);
}

UiStateReport::~UiStateReport()
{
    stopTimer();
    // A program on its way out has no menu open: a script waiting for the
    // menu it chose Exit from to go sees it go.
    file.deleteFile();
}

std::unique_ptr<UiStateReport> UiStateReport::fromEnvironment()
{
    const auto path = SystemStats::getEnvironmentVariable ("CORVELA_UI_STATE", {});
    if (! File::isAbsolutePath (path))
        return nullptr;
    return std::make_unique<UiStateReport> (File (path));
}

String UiStateReport::describe()
{
    StringArray items;
    String highlighted;
    if (auto* menu = openMenu())
    {
        // Greyed items and separators take no part in a keyboard walk, and the
        // framework leaves them out of the tree.
        for (auto* item : menu->getChildren())
            items.add (oneLine (item->getTitle()));
        if (auto* focused = menu->getChildFocus(); focused != nullptr && focused != menu)
            highlighted = oneLine (focused->getTitle());
    }
    return "menu: " + items.joinIntoString ("|") + "\nhighlighted: " + highlighted + "\n";
}

void UiStateReport::timerCallback()
{
    writeIfChanged();
}

void UiStateReport::writeIfChanged()
{
    const auto now = describe();
    if (now == written)
        return;
    // Written whole under another name and renamed: a reader never sees half.
    TemporaryFile temporary (file);
    if (temporary.getFile().replaceWithText (now, false, false, "\n") && temporary.overwriteTargetFileWithTemporary())
        written = now;
}
