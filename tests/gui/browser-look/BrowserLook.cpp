// Shows the library screen in a window with a small library (pictures on
// disk, an album, sound items with the built-in picture) and, when a folder is
// given, that folder as the camera's. Ends when the window is closed or after
// the given number of seconds. Used by browser-look.sh under Xvfb.
//
// Usage: browser_look <seconds> [camera folder]

#include "core/Settings.h"
#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "library/LibraryDatabase.h"
#include "ui/CVLookAndFeel.h"
#include "ui/PlacementNoticeFilter.h"
#include "ui/UiStateReport.h"
#include "ui/WindowEventPump.h"
#include "ui/browser/AssetBrowserComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace juce;

namespace
{
    // Draws a 640x360 gradient whose hue steps by 1/12 per number, with the number itself in
    // white, and writes it as a JPEG. For example, number 3 starts at hue 0.25 and ends at 0.55.
    void writePicture (const File& file, int number)
    {
        Image image (Image::RGB, 640, 360, true);
        Graphics g (image);
        g.setGradientFill (ColourGradient (Colour::fromHSV ((float) number / 12.0f, 0.7f, 0.9f, 1.0f), 0, 0,
                                           Colour::fromHSV ((float) number / 12.0f + 0.3f, 0.8f, 0.3f, 1.0f), 640, 360, false));
        g.fillAll();
        g.setColour (Colours::white);
        g.setFont (120.0f);
        g.drawText (String (number), image.getBounds(), Justification::centred);
        FileOutputStream out (file);
        JPEGImageFormat().writeImageToStream (image, out);
    }

    // Saves fourteen items with ids 1 to 14 and one album with LibraryDatabase. The item pictures
    // go in the library's Thumbnails folder.
    void makeLibrary (const File& library)
    {
        const auto thumbs = library.getChildFile ("Thumbnails");
        thumbs.createDirectory();
        AssetCollection allMedia, albums;

        for (int id = 1; id <= 14; ++id)
        {
            // Ids 5 and 10 become sound items with a .wav name and no thumburl, so they show the
            // built-in picture. The other twelve get a JPEG of their own.
            const bool sound = id % 5 == 0;
            ValueTree node ("Asset");
            node.setProperty ("id", id, nullptr);
            node.setProperty ("name", sound ? "Voice memo " + String (id) + ".wav" : "CLIP" + String (id).paddedLeft ('0', 4) + ".MOV", nullptr);
            if (! sound)
            {
                writePicture (thumbs.getChildFile ("img" + String (id) + ".jpg"), id);
                node.setProperty ("thumburl", thumbs.getChildFile ("img" + String (id) + ".jpg").getFullPathName(), nullptr);
            }
            // Import times step back one hour per id, so id 14 is now and id 1 is thirteen hours
            // earlier.
            node.setProperty ("importms", Time::currentTimeMillis() - (14 - id) * 3600000LL, nullptr);
            node.setProperty ("url", "/media/" + String (id) + (sound ? ".wav" : ".mov"), nullptr);
            auto* item = new FileAsset();
            item->readFrom (node);
            allMedia.add (item);
        }

        auto* album = new AlbumAsset ("Summer");
        // Both album members are picture items.
        album->addId (2);
        album->addId (7);
        albums.add (album);

        String error;
        // The path is given with a trailing slash, the same form stored as the library path below.
        // The error text is not read.
        LibraryDatabase::save (library.getFullPathName() + "/", allMedia, albums, error);
    }

    class LookWindow final : public DocumentWindow
    {
    public:
        // The browser is sized before setContentOwned, which takes ownership of it and fits the
        // window around it.
        explicit LookWindow (AssetBrowserComponent* browser)
            : DocumentWindow ("Corvela Browser Look", Colours::black, DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            browser->setSize (1040, 559);
            setContentOwned (browser, true);
            setTopLeftPosition (100, 100);
            setVisible (true);
        }

        // Quitting runs shutdown, which removes the temporary library.
        void closeButtonPressed() override
        {
            JUCEApplicationBase::quit();
        }
    };

    class LookApplication final : public JUCEApplication
    {
    public:
        const String getApplicationName() override      { return "BrowserLook"; }
        const String getApplicationVersion() override   { return "1"; }

        void initialise (const String&) override
        {
            const auto args = getCommandLineParameterArray();
            // A missing or non-numeric first argument gives 10 or 0 seconds; the second argument,
            // when present, is the camera folder.
            const int seconds = args.size() > 0 ? args[0].getIntValue() : 10;
            windowEventPump = std::make_unique<WindowEventPump>();

            // createTempFile only picks an unused name; it is then made a directory that holds the
            // library and the settings file.
            home = File::createTempFile ("corvela-browser-look");
            home.createDirectory();
            const auto library = home.getChildFile ("Library");
            makeLibrary (library);

            PropertiesFile::Options options;
            options.applicationName = "BrowserLook";
            options.folderName = home.getFullPathName();
            options.filenameSuffix = ".settings";
            store.setStorageParameters (options);
            // appSettings points at this store before the browser is created below, and it stores
            // the library path the browser shows.
            appSettings = &store;
            store.getUserSettings()->setValue (SettingsKeys::libraryPath, library.getFullPathName() + "/");

            LookAndFeel::setDefaultLookAndFeel (&getProgramLookAndFeel());
            auto* browser = new AssetBrowserComponent();
            if (args.size() > 1)
            {
                browser->setCameraFolder (args[1]);
                browser->getModeBox().setItemEnabled (BrowserMode::camera, true);
            }
            window = std::make_unique<LookWindow> (browser);
            placementNoticeFilter = std::make_unique<PlacementNoticeFilter>();
            uiStateReport = UiStateReport::fromEnvironment();

            // Ends the run even when the window stays open; 0 seconds quits as soon as the message
            // loop runs.
            Timer::callAfterDelay (seconds * 1000, [] { JUCEApplicationBase::quit(); });
        }

        // The report and the window with its browser go first. The default look and feel is
        // cleared only after the window it styled is gone, and appSettings is cleared before the
        // store is destroyed with the application. The folder is deleted last.
        void shutdown() override
        {
            uiStateReport.reset();
            window.reset();
            placementNoticeFilter.reset();
            windowEventPump.reset();
            LookAndFeel::setDefaultLookAndFeel (nullptr);
            appSettings = nullptr;
            home.deleteRecursively();
        }

    private:
        // The temporary folder holding the library and settings, which is deleted in shutdown.
        File home;
        // Backs appSettings from initialise to shutdown.
        ApplicationProperties store;
        std::unique_ptr<WindowEventPump> windowEventPump;   // as the program: window events already read are handled
        std::unique_ptr<LookWindow> window;
        std::unique_ptr<PlacementNoticeFilter> placementNoticeFilter;   // as the program: a raise keeps the mode box's list
        std::unique_ptr<UiStateReport> uiStateReport;   // the mode box's list, as the script reads it
    };
}

START_JUCE_APPLICATION (LookApplication)
