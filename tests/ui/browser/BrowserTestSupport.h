/*
 * Helpers shared by the browser tests. They build library items and albums from property trees,
 * record listener calls and make synthetic mouse events. makeItem and makeAlbum fill a ValueTree
 * the way a stored asset looks and let the asset read it back. RecordingBrowserListener writes
 * each callback as a tagged string into a log vector that it shares with other recorders, so one
 * test can check the order in which several listeners were called. mouseEventOn builds the event
 * that a test passes straight to a component's mouse handler, without going through the desktop.
 */
#pragma once

#include "library/AlbumAsset.h"
#include "library/FileAsset.h"
#include "ui/browser/AssetBrowserListener.h"
#include "ui/browser/AssetComponent.h"
#include "../UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace browser_testing
{
    /** A file item as the library file would give it: chosen id and import time. */
    inline FileAsset* makeItem (int id, const juce::String& path, juce::int64 importMs = 0,
                                const juce::String& thumbnail = {})
    {
        /* The item's name is the last path component, so "/media/clip3.mov" gives "clip3.mov". The
           full path goes into "url". The thumbnail and import time default to empty and 0. */
        juce::ValueTree node ("Asset");
        node.setProperty ("type", FileAsset::typeCode, nullptr);
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", juce::File (path).getFileName(), nullptr);
        node.setProperty ("thumburl", thumbnail, nullptr);
        node.setProperty ("importms", importMs, nullptr);
        node.setProperty ("url", path, nullptr);
        /* The item is heap-allocated and returned as a raw pointer; whoever receives it decides
           its lifetime, as AssetCollection::add does in the grid fixture. */
        auto* item = new FileAsset();
        item->readFrom (node);
        return item;
    }

    inline AlbumAsset* makeAlbum (int id, const juce::String& name, std::initializer_list<int> members)
    {
        juce::ValueTree node ("Asset");
        node.setProperty ("type", AlbumAsset::typeCode, nullptr);
        node.setProperty ("id", id, nullptr);
        node.setProperty ("name", name, nullptr);
        /* Each member becomes a child node "a" that carries only the member's id, in the order
           given. */
        for (int member : members)
            node.appendChild (juce::ValueTree ("a").setProperty ("id", member, nullptr), nullptr);
        auto* album = new AlbumAsset ({});
        album->readFrom (node);
        return album;
    }

    /** Every call as "<tag>:<event>(<id>)" in one shared log. */
    struct RecordingBrowserListener : AssetBrowserListener
    {
        RecordingBrowserListener (std::vector<std::string>& logToUse, std::string tagToUse)
            : log (logToUse), tag (std::move (tagToUse)) {}

        void selectionChanged (int id) override     { add ("selected", id); }
        void assetDoubleClicked (int id) override   { add ("double", id); }
        void assetClicked (int id) override         { add ("clicked", id); if (onClicked) onClicked (id); }
        void deleteRequested (int id) override      { add ("delete", id); if (onDelete) onDelete(); }
        /* For drops the log holds the number of paths rather than an id, so two files log
           "dropped(2)". */
        void filesDropped (const juce::StringArray& p) override { add ("dropped", p.size()); }
        void assetDragStarted (int id) override     { add ("drag", id); }
        /* The call is always logged, with 0 in place of an id. The result is set only to true and
           never cleared, so the caller's earlier value stands unless some listener accepts. */
        void isInterestedInFiles (const juce::StringArray&, bool* result) override
        {
            add ("interested", 0);
            if (accept)
                *result = true;
        }

        /* Both the tag and the event go into one string, such as "b:clicked(102)", so a single
           vector shows the order in which the recorders were called. */
        void add (const char* what, int id)         { log.push_back (tag + ":" + what + "(" + std::to_string (id) + ")"); }

        /* This is a reference, so the vector must outlive the recorder; in the fixtures, both live
           as members of the same object. */
        std::vector<std::string>& log;
        std::string tag;
        bool accept = false;
        std::function<void()> onDelete;
        std::function<void (int)> onClicked;
    };

    using testing_support::dispatchUntil;

    /** A mouse event on a tile at its centre, as the framework builds one. */
    inline juce::MouseEvent mouseEventOn (juce::Component& target, juce::ModifierKeys mods,
                                          juce::Point<float> position = {}, juce::Point<float> downPosition = {},
                                          int clicks = 1)
    {
        /* Pressure is 1 and orientation, rotation and tilt are 0. The event time and the
           mouse-down time are both the current time. The final false reports that no drag happened
           since the press. position and downPosition default to the tile's origin. */
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &target, &target, now, downPosition, now, clicks, false);
    }
}
