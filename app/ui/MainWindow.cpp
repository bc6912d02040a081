#include "ui/MainWindow.h"

#include "core/CameraConnectionPath.h"
#include "core/UninterruptibleWork.h"
#include "ui/CVLookAndFeel.h"
#include "ui/CommandIDs.h"
#include "ui/CommandManager.h"
#include "ui/MainContentComponent.h"

using namespace juce;

namespace
{
    // Quits once no save or import is writing: such work is never cut off.
    struct DeferredQuit final : private Timer
    {
        DeferredQuit()   { startTimer (200); }

        void timerCallback() override
        {
            if (ScopedUninterruptibleWork::isRunning())
                return;
            stopTimer();
            delete this;
            JUCEApplicationBase::quit();
        }
    };
}

MainWindow::MainWindow (const String& name)
    : DocumentWindow (name, Colour (0xffd3d3d3), DocumentWindow::allButtons, false),
      fileMenuName (TRANS ("File")),
      editMenuName (TRANS ("Edit")),
      helpMenuName (TRANS ("Help "))
{
    auto& lookAndFeel = getProgramLookAndFeel();
    lookAndFeel.setUsingNativeAlertWindows (true);
    Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);

    setUsingNativeTitleBar (true);

    auto* content = new MainContentComponent();
    // Keys that only the content handles (Delete on the tiles, Escape out of
    // full screen) must reach it even when nothing inside it has been
    // clicked: the window passes the keyboard focus it gets on coming to the
    // front on to the content instead of keeping it, where keys would stop.
    setWantsKeyboardFocus (false);
    content->setWantsKeyboardFocus (true);
    setContentOwned (content, true);
    setResizable (true, true);

    const int menuBarHeight = getLookAndFeel().getDefaultMenuBarHeight();
    setApplicationCommandManagerToWatch (getCommandManager());
    setMenuBar (this, menuBarHeight);

    setConstrainer (content);
    fitSizeLimitsToFrame();
    setContentComponentSize (initialContentWidth, initialContentHeight);
    centreWithSize (getWidth(), getHeight());

    // Placed on the desktop only now that it is built: every title-bar and
    // resizing change before this would have replaced the window on the way,
    // which shows a blank one first and loses anything sent to the first.
    addToDesktop();
    setVisible (true);

    toFront (true);
    addKeyListener (getCommandManager()->getKeyMappings());
}

MainWindow::~MainWindow()
{
    setMenuBar (nullptr);
    clearContentComponent();
    setApplicationCommandManagerToWatch (nullptr);
    deleteCommandManager();
}

void MainWindow::setCameraConnectionPath (const File& path)
{
    cameraConnectionPath = path;
    if (auto* content = getMainContent())
        content->cameraPathChanged();
}

MainContentComponent* MainWindow::getMainContent() const
{
    return dynamic_cast<MainContentComponent*> (getContentComponent());
}

void MainWindow::moved()
{
    DocumentWindow::moved();
    fitSizeLimitsToFrame();
    if (auto* content = getMainContent())
        content->moved();
}

void MainWindow::resized()
{
    DocumentWindow::resized();
    fitSizeLimitsToFrame();
}

// The framework hands the limits to the window manager as those of the window
// with its frame, which it takes off again: the frame is added here, and the
// menu bar, so that the content itself never gets below its minimum. The
// frame is known only once the window manager has framed the window, which
// it reports with a move or a resize.
void MainWindow::fitSizeLimitsToFrame()
{
    auto* content = getMainContent();
    if (content == nullptr)
        return;

    BorderSize<int> frame;
    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    if (frameOfSizeLimits == frame)
        return;
    frameOfSizeLimits = frame;

    const int menuBarHeight = getLookAndFeel().getDefaultMenuBarHeight();
    content->setSizeLimits (minimumContentWidth + frame.getLeftAndRight(),
                            minimumContentHeight + menuBarHeight + frame.getTopAndBottom(),
                            32768, 32768);
}

void MainWindow::closeButtonPressed()
{
    JUCEApplicationBase::getInstance()->systemRequestedQuit();
}

StringArray MainWindow::getMenuBarNames()
{
    return { fileMenuName, editMenuName, helpMenuName };
}

PopupMenu MainWindow::getMenuForIndex (int topLevelMenuIndex, const String&)
{
    auto* commands = getCommandManager();
    PopupMenu menu;

    switch (topLevelMenuIndex)
    {
        case 0:
            menu.addCommandItem (commands, CommandIDs::exportSnapshot);
            menu.addCommandItem (commands, CommandIDs::showProperties);
            menu.addItem (exitItemId, "Exit", true, false);
            break;
        case 1:
            menu.addCommandItem (commands, CommandIDs::setPosterFrame);
            menu.addCommandItem (commands, CommandIDs::rename);
            menu.addCommandItem (commands, CommandIDs::showPreferences);
            break;
        case 2:
            menu.addCommandItem (commands, CommandIDs::showHelp);
            menu.addCommandItem (commands, CommandIDs::showAbout);
            break;
        default:
            break;
    }
    return menu;
}

void MainWindow::menuItemSelected (int menuItemID, int)
{
    if (menuItemID != exitItemId)
        return;

    // Exit does not ask open dialogs, but it never cuts off a save or an
    // import that is writing files.
    if (ScopedUninterruptibleWork::isRunning())
        new DeferredQuit();
    else
        JUCEApplicationBase::quit();
}
