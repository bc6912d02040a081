#include "ui/UiStateReport.h"

using namespace juce;

namespace
{
    // The innermost menu is the modal component on top: a submenu enters its
    // modal state after the menu that opened it.
    AccessibilityHandler* openMenu()
    {
        auto& modals = *ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* modal = modals.getModalComponent (i); modal != nullptr && modal->isShowing())
            {
                auto* handler = modal->getAccessibilityHandler();
                return handler != nullptr && handler->getRole() == AccessibilityRole::popupMenu ? handler : nullptr;
            }
        return nullptr;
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
