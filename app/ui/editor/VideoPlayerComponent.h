#pragma once

#include "engine/VideoPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

/*  The picture area of the editor for a video: an OpenGL view that takes the
    player's picture for now, uploads it into a texture when it is new and
    has the shader scale it into the largest rectangle of the clip's
    proportions that fits the view, centred on black.

    The player makes pictures of one size per clip: the clip's own, reduced to
    fit the screen in physical pixels. A window resize changes only where the
    texture is drawn, so decoding and playback go on through it; only moving
    to a screen of another size or scale asks the player for a new size.

    Threads:
    - message thread: layout, the repaint timer's ticks, setPlayer,
      updateOutputSize, moved, paint, construction and destruction, and the
      pictures' pulls while a menu has the context away;
    - the OpenGL render thread: renderOpenGL and the context callbacks; it reads
      the player pointer, the view size and the flags below through atomics and
      never waits for the message thread.
    Delete the view while it is still in its window: on Linux the framework's
    context, detached after the view lost its window, leaves a repaint
    listener behind in that window, which the next expose event calls.

    A pop-up menu drawn inside the window (as the window's menus are) would be
    hidden by the context's native window, which lies above all the window
    draws: while one shows, the view lets go of its context, and its repaint
    ticks on the message thread take the pictures in the render thread's
    place, to be drawn by software whenever a new one comes, until the menu
    goes.
    A frame step never calls into the view: the stepped picture reaches the
    player's queue, and the next timer-driven render takes it from there.
*/
class VideoPlayerComponent final : public juce::Component,
                                   private juce::ComponentListener,
                                   private juce::AsyncUpdater,
                                   private juce::OpenGLRenderer,
                                   private juce::Timer
{
public:
    VideoPlayerComponent();
    ~VideoPlayerComponent() override;

    /** The player shown; not owned, it outlives the view. Asks it for the
        picture size of its clip on this screen and starts the repaints. */
    void setPlayer (VideoPlayer* newPlayer);

    /** Asks the player for pictures of the clip's size on the view's screen
        when that differs from what it was last asked; the player's answer
        (false also when there is no player, nothing changed or the clip has
        no pictures). */
    bool updateOutputSize();

    /** Black, or the picture while a menu has the context away. */
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;

    //==============================================================================
    struct OutputSize
    {
        int width = 0, height = 0;
        double scale = 1.0;
        bool operator== (const OutputSize& o) const   { return width == o.width && height == o.height && scale == o.scale; }
    };

    /** The size of pictures to decode: the video's own, reduced to fit a
        screen of the given size (logical pixels times scale) when larger,
        proportions kept, each side made even; nothing while the video's size
        is unknown. */
    static OutputSize fitOutputSize (int videoWidth, int videoHeight, int screenWidth, int screenHeight, double scale);

    /** The repaint interval for pictures of the given duration: a little
        shorter than a picture, at least 1 ms; 30 ms while the duration is unknown. */
    static int repaintIntervalMs (juce::int64 frameDurationUs);

    /** Where a picture of the given size is drawn in a viewport: the largest
        rectangle of its proportions that fits, in whole pixels, centred. */
    static juce::Rectangle<float> pictureArea (int viewportWidth, int viewportHeight, int pictureWidth, int pictureHeight);

    //==============================================================================
    // For tests and the benchmark.
    /** The repaint interval in ms while the repaints run, else 0 (any thread). */
    int getRepaintInterval() const              { return repaintInterval.load(); }
    bool isRepainting() const                   { return getRepaintInterval() > 0; }
    /** Pictures uploaded and frames drawn since construction (render thread counts). */
    juce::int64 getUploadCount() const          { return uploads.load(); }
    juce::int64 getRenderCount() const          { return renders.load(); }
    /** Size of the picture last uploaded (0 x 0 before the first). */
    juce::Point<int> getUploadedSize() const    { return { uploadedWidth.load(), uploadedHeight.load() }; }

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback() override;
    void componentChildrenChanged (juce::Component&) override;
    void handleAsyncUpdate() override;
    void watchWindow();
    void yieldToMenus();
    void takePictureBesideMenu();
    bool copyToMenuPicture (const VideoFrame& frame);

    OutputSize computeOutputSize() const;
    bool applyOutputSize (VideoPlayer& p, OutputSize size);
    void startRepaintTimer();

    bool uploadPicture (const VideoFrame& frame);
    void drawPicture (int viewportWidth, int viewportHeight);
    bool makeShader();
    void releaseGLObjects();

    juce::OpenGLContext openGLContext;
    std::atomic<VideoPlayer*> player { nullptr };
    std::atomic<juce::int64> lastFrameTime { -1 };
    juce::OpenGLFrameBuffer frameBuffer;
    std::atomic<bool> uploadNeeded { true };

    std::atomic<int> viewWidth { 0 }, viewHeight { 0 };   // for the render thread
    std::atomic<int> repaintInterval { 0 };
    std::atomic<juce::int64> uploads { 0 }, renders { 0 };
    std::atomic<int> uploadedWidth { 0 }, uploadedHeight { 0 };

    // Render thread only.
    std::unique_ptr<juce::OpenGLShaderProgram> shader;
    unsigned int vertexBuffer = 0;
    bool shaderFailed = false;

    // Message thread only: what the player was last asked for, and the window
    // whose menus the picture makes way for.
    OutputSize askedSize;
    juce::Component::SafePointer<juce::Component> watchedWindow;
    bool yieldedToMenu = false;
    juce::Image menuPicture;            // the picture drawn while a menu shows
    juce::int64 menuPictureTime = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayerComponent)
};
