#include "MenuWindowFixture.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;

// Under X11 the framework closes a modal menu that has a window of its own
// whenever the main window (native title bar) is configured, and the window
// manager configures it on every raise or activation: the menu bar's menus
// must be drawn inside the main window, where that does not reach them.
TEST (MenuBarMenus, OpenInsideTheMainWindow)
{
    MenuWindowFixture fixture;
    ASSERT_NE (fixture.window.getMenuBarComponent(), nullptr);

    fixture.bar().showMenu (0);
    auto* menu = Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->isOnDesktop());
    EXPECT_EQ (menu->getTopLevelComponent(), &fixture.window);

    // Right in the open menu opens the next one, also inside the window.
    ASSERT_TRUE (menu->keyPressed (KeyPress (KeyPress::rightKey)));
    auto* next = Component::getCurrentlyModalComponent();
    ASSERT_NE (next, nullptr);
    EXPECT_NE (next, menu);
    EXPECT_FALSE (next->isOnDesktop());
    EXPECT_EQ (next->getTopLevelComponent(), &fixture.window);
}

// A combo box of the main window shows its list as a modal menu too, so the
// same configuring closed it: it opens inside the window as well.
TEST (MenuBarMenus, ComboBoxListOpensInsideTheMainWindow)
{
    MenuWindowFixture fixture;
    fixture.box.setSelectedId (1);

    fixture.box.showPopup();
    auto* menu = Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    EXPECT_FALSE (menu->isOnDesktop());
    EXPECT_EQ (menu->getTopLevelComponent(), &fixture.window);

    ASSERT_TRUE (menu->keyPressed (KeyPress (KeyPress::downKey)));
    ASSERT_TRUE (menu->keyPressed (KeyPress (KeyPress::returnKey)));
    pumpMessages();
    EXPECT_EQ (fixture.box.getSelectedId(), 2);
}

// A window without the menu bar (a dialog) is too small to hold a long list:
// its menus keep windows of their own.
TEST (MenuBarMenus, ComboBoxListOfAWindowWithoutMenuBarHasItsOwnWindow)
{
    MenuWindowFixture fixture;
    DocumentWindow dialog { "dialog", Colours::grey, DocumentWindow::closeButton, false };
    dialog.setLookAndFeel (&getProgramLookAndFeel());
    dialog.setUsingNativeTitleBar (true);
    dialog.setBounds (150, 150, 200, 60);
    fixture.addBoxTo (dialog);
    dialog.addToDesktop();
    dialog.setVisible (true);
    pumpMessages();

    fixture.box.showPopup();
    auto* menu = Component::getCurrentlyModalComponent();
    ASSERT_NE (menu, nullptr);
    EXPECT_TRUE (menu->isOnDesktop());

    PopupMenu::dismissAllActiveMenus();
    pumpMessages();
    dialog.setLookAndFeel (nullptr);
}
