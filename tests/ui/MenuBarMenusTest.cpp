#include "ui/CVLookAndFeel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

using namespace juce;
using namespace ui_testing;

namespace
{
    struct TwoMenus final : MenuBarModel
    {
        StringArray getMenuBarNames() override    { return { "File", "Edit" }; }

        PopupMenu getMenuForIndex (int, const String&) override
        {
            PopupMenu menu;
            menu.addItem (1, "One");
            menu.addItem (2, "Two");
            return menu;
        }

        void menuItemSelected (int, int) override {}
    };

    struct MenuWindowFixture
    {
        MenuWindowFixture()
        {
            window.setLookAndFeel (&getProgramLookAndFeel());
            window.setUsingNativeTitleBar (true);
            window.setMenuBar (&model, 24);
            window.setBounds (100, 100, 400, 300);
            window.addToDesktop();
            window.setVisible (true);
            pumpMessages();
        }

        ~MenuWindowFixture()
        {
            PopupMenu::dismissAllActiveMenus();
            pumpMessages();
            window.setMenuBar (nullptr);
            window.setLookAndFeel (nullptr);
        }

        MenuBarComponent& bar()    { return *dynamic_cast<MenuBarComponent*> (window.getMenuBarComponent()); }

        TwoMenus model;
        DocumentWindow window { "menus", Colours::grey, DocumentWindow::allButtons, false };
    };
}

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
