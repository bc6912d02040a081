#include "EditorTestSupport.h"

#include "ui/editor/MediaEditorComponent.h"
#include "ui/editor/VideoPlayerComponent.h"

#include <gtest/gtest.h>

using Size = VideoPlayerComponent::OutputSize;

TEST (VideoView, outputSizeFitsTheClipIntoTheViewInEvenPhysicalPixels)
{
    struct Row { const char* name; int viewW, viewH; double scale; int videoW, videoH; Size size; juce::Rectangle<float> drawn; };
    const Row rows[] = {
        { "800x600",            800, 600, 1.0, 1920, 1080, { 800, 450, 1.0 },   { 0, 75, 800, 450 } },
        { "800x600 at 1.5",     800, 600, 1.5, 1920, 1080, { 1200, 674, 1.5 },  { 0, 113, 1200, 674 } },
        { "portrait view",      400, 800, 1.0, 1920, 1080, { 400, 224, 1.0 },   { 0, 288, 400, 224 } },
        // The editor's three layouts of a 1040x509 editor: whole, Trim tab, Mix tab.
        { "viewing",           1040, 509, 1.0, 1920, 1080, { 904, 508, 1.0 },   { 68, 0, 904, 508 } },
        { "trim tab",          1040, 389, 1.0, 1920, 1080, { 690, 388, 1.0 },   { 175, 0, 690, 388 } },
        { "mix tab",           1040, 379, 1.0, 1920, 1080, { 672, 378, 1.0 },   { 184, 0, 672, 378 } },
        { "viewing at 2",      1040, 509, 2.0, 1920, 1080, { 1808, 1018, 2.0 }, { 136, 0, 1808, 1018 } },
        { "trim tab at 2",     1040, 389, 2.0, 1920, 1080, { 1382, 778, 2.0 },  { 349, 0, 1382, 778 } },
        { "mix tab at 2",      1040, 379, 2.0, 1920, 1080, { 1346, 758, 2.0 },  { 367, 0, 1346, 758 } },
        // Odd sizes and clips.
        { "odd view",           801, 601, 1.0, 1920, 1080, { 800, 450, 1.0 },   { 0, 75, 800, 450 } },
        { "portrait clip",     1040, 509, 1.0, 1080, 1920, { 286, 508, 1.0 },   { 377, 0, 286, 508 } },
        { "4:3 clip",           641, 479, 1.0,  640,  480, { 638, 478, 1.0 },   { 1, 0, 638, 478 } },
        { "nothing open",       641, 479, 1.0,    0,    0, { 640, 478, 1.0 },   { 0, 0, 640, 478 } },
        // An empty view asks for nothing.
        { "no height",          800,   0, 1.0, 1920, 1080, { 0, 0, 1.0 },      { 400, 0, 0, 0 } },
    };
    for (const auto& row : rows)
    {
        const auto size = VideoPlayerComponent::fitOutputSize (row.viewW, row.viewH, row.scale, row.videoW, row.videoH);
        EXPECT_EQ (size.width, row.size.width) << row.name;
        EXPECT_EQ (size.height, row.size.height) << row.name;
        EXPECT_EQ (size.scale, row.size.scale) << row.name;

        const int viewportW = (int) (row.viewW * row.scale), viewportH = (int) (row.viewH * row.scale);
        EXPECT_EQ (VideoPlayerComponent::pictureArea (viewportW, viewportH, size.width, size.height), row.drawn) << row.name;
    }
}

TEST (VideoView, repaintsComeALittleFasterThanThePictures)
{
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
    VideoPlayerComponent view;
    view.setSize (320, 0);
    EXPECT_FALSE (view.updateOutputSize());
    view.refresh();
    view.pauseForResize();
    EXPECT_FALSE (view.isRepainting());
    view.resumeAfterResize();
    view.moved();
}
