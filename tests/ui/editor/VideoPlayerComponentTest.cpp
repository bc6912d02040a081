/*
 * Checks the video view's static helpers with tables of inputs and expected results, plus a view
 * that has no player. fitOutputSize picks the size to decode a clip at for a given screen and
 * scale. pictureArea places that picture inside the viewport. repaintIntervalMs picks the repaint
 * timer period from one picture's duration. A view without a player must return false from
 * updateOutputSize and must not repaint.
 */
#include "EditorTestSupport.h"

#include "ui/editor/MediaEditorComponent.h"
#include "ui/editor/VideoPlayerComponent.h"

#include <gtest/gtest.h>

using Size = VideoPlayerComponent::OutputSize;

TEST (VideoView, picturesAreTheClipsOwnSizeReducedToFitTheScreenInEvenPhysicalPixels)
{
    // Screen sizes are logical pixels; times scale they give the physical limit. For 4K on
    // 1440x900 at 1.5 the limit is 2160x1350, the factor min(2160/3840, 1350/2160) = 0.5625 gives
    // 2160x1215, and the odd height drops to 1214.
    struct Row { const char* name; int videoW, videoH, screenW, screenH; double scale; Size size; };
    const Row rows[] = {
        { "small clip",              320,  180, 1920, 1080, 1.0, { 320, 180, 1.0 } },
        { "clip of the screen's size", 1920, 1080, 1920, 1080, 1.0, { 1920, 1080, 1.0 } },
        { "4K on a 1080p screen",   3840, 2160, 1920, 1080, 1.0, { 1920, 1080, 1.0 } },
        { "4K on 1080p at 2",       3840, 2160, 1920, 1080, 2.0, { 3840, 2160, 2.0 } },
        { "4K on 1440x900 at 1.5",  3840, 2160, 1440,  900, 1.5, { 2160, 1214, 1.5 } },
        { "portrait clip",          1080, 1920, 1920, 1080, 1.0, { 606, 1080, 1.0 } },
        { "odd sides",               321,  181, 1920, 1080, 1.0, { 320, 180, 1.0 } },
        { "screen unknown",         3840, 2160,    0,    0, 1.0, { 3840, 2160, 1.0 } },
        { "no scale",                320,  180, 1920, 1080, 0.0, { 320, 180, 1.0 } },
        // Nothing open yet: nothing to ask for.
        { "no video",                  0,    0, 1920, 1080, 1.0, { 0, 0, 1.0 } },
    };
    for (const auto& row : rows)
    {
        // A zero screen keeps the clip's size, a zero scale counts as 1, and odd sides round down
        // to even: 321x181 gives 320x180, and the portrait clip's 607.5 gives 606.
        const auto size = VideoPlayerComponent::fitOutputSize (row.videoW, row.videoH, row.screenW, row.screenH, row.scale);
        EXPECT_EQ (size.width, row.size.width) << row.name;
        EXPECT_EQ (size.height, row.size.height) << row.name;
        EXPECT_EQ (size.scale, row.size.scale) << row.name;
    }
}

TEST (VideoView, pictureIsScaledIntoTheLargestCentredRectangleOfItsProportions)
{
    // drawn is the picture scaled by the smaller of the width and height ratios and centred in the
    // viewport, in viewport coordinates.
    struct Row { const char* name; int viewportW, viewportH, pictureW, pictureH; juce::Rectangle<float> drawn; };
    const Row rows[] = {
        { "scaled up, bars above and below",   800,  600,  320,  180, { 0, 75, 800, 450 } },
        { "scaled down, bars at the sides",   1040,  509, 1920, 1080, { 67, 0, 905, 509 } },
        { "tall view",                         400,  800, 1920, 1080, { 0, 287, 400, 225 } },
        { "portrait clip",                    1040,  509, 1080, 1920, { 377, 0, 286, 509 } },
        { "same proportions fill the view",   1280,  720,  640,  360, { 0, 0, 1280, 720 } },
        { "4:3 clip",                          641,  479,  640,  480, { 1, 0, 639, 479 } },
        // Nothing to draw into or nothing to draw.
        { "no height",                         800,    0,  320,  180, { 400, 0, 0, 0 } },
        { "no picture",                        800,  600,    0,    0, { 400, 300, 0, 0 } },
    };
    // For 1920x1080 in 1040x509 the factor is 509/1080, giving 905 wide and x = (1040 − 905) / 2 =
    // 67.5, expected as 67. An empty viewport or picture gives a zero-size rectangle at the
    // viewport's centre.
    for (const auto& row : rows)
        EXPECT_EQ (VideoPlayerComponent::pictureArea (row.viewportW, row.viewportH, row.pictureW, row.pictureH), row.drawn) << row.name;
}

TEST (VideoView, repaintsComeALittleFasterThanThePictures)
{
    // frameUs is one picture's duration in microseconds; the expected periods are nine tenths of
    // it, rounded down, e.g. 40000 gives 36 ms. They never go below 1 ms, and a zero duration
    // gives 30 ms.
    struct Row { juce::int64 frameUs; int intervalMs; };
    const Row rows[] = {
        { 33366, 30 },   // 29.97 pictures a second
        { 40000, 36 },   // 25
        { 16683, 15 },   // 59.94
        { 500,   1 },    // a sub-millisecond picture still gets a timer
        { 0,     30 },   // not known yet
    };
    for (const auto& row : rows)
        EXPECT_EQ (VideoPlayerComponent::repaintIntervalMs (row.frameUs), row.intervalMs) << row.frameUs;
}

TEST (VideoView, withoutAPlayerTheViewAsksForNothing)
{
    // Zero height and a null player; updateOutputSize must keep returning false and no repaint
    // timer may run, even after a resize and a move.
    VideoPlayerComponent view;
    view.setSize (320, 0);
    view.setPlayer (nullptr);
    EXPECT_FALSE (view.updateOutputSize());
    EXPECT_FALSE (view.isRepainting());
    view.setSize (640, 360);
    view.moved();
    EXPECT_FALSE (view.updateOutputSize());
}
