#pragma once

#include <juce_core/juce_core.h>

/** The main content's reactions to what the user does in the tile grid.
    Called by the grid on the message thread; every operation does nothing by
    default. */
class AssetBrowserListener
{
public:
    virtual ~AssetBrowserListener() = default;

    /** A plain click selected this tile. */
    virtual void selectionChanged (int /*assetId*/) {}

    virtual void assetDoubleClicked (int /*assetId*/) {}

    /** A mouse button went down on a tile, after the selection was updated
        (and after the pop-up menu, when there was one). */
    virtual void assetClicked (int /*assetId*/) {}

    /** The Delete key or the menu's "Delete": 0 stands for the selection. */
    virtual void deleteRequested (int /*assetId*/) {}

    /** Files from outside were dropped on the grid. */
    virtual void filesDropped (const juce::StringArray& /*paths*/) {}

    /** A tile was dragged further than the drag threshold. */
    virtual void assetDragStarted (int /*assetId*/) {}

    /** Files from outside are dragged over the grid; set *result to true to
        accept them (it starts false). */
    virtual void isInterestedInFiles (const juce::StringArray& /*paths*/, bool* /*result*/) {}
};
