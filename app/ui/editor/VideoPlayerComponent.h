#pragma once

#include "engine/VideoPlayer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <thread>

/*  The picture area of the editor for a video: an OpenGL view that takes the
    player's picture for now, uploads it into a texture when it is new and
    draws it centred on black. It tells the player what size of picture to
    make: the view's size in physical pixels fitted to the clip's proportions.

    Threads:
    - message thread: layout, the repaint timer's ticks, setPlayer, refresh,
      pauseForResize, resumeAfterResize, moved, construction and destruction;
    - the OpenGL render thread: renderOpenGL and the context callbacks; it reads
      the player pointer, the view size and the flags below through atomics and
      never waits for the message thread;
    - the resize worker (owned, joined before a new one starts and by the
      destructor): hands the player a size worked out on the message thread,
      then restarts the repaint timer (the framework's timers allow that from
      any thread).
    Delete the view while it is still in its window: on Linux the framework's
    context, detached after the view lost its window, leaves a repaint
    listener behind in that window, which the next expose event calls.

    A frame step never calls into the view: the stepped picture reaches the
    player's queue, and the next timer-driven render takes it from there.
*/
class VideoPlayerComponent final : public juce::Component,
                                   private juce::OpenGLRenderer,
                                   private juce::Timer
{
public:
    VideoPlayerComponent();
    ~VideoPlayerComponent() override;

    /** The player shown; not owned, it outlives the view. */
    void setPlayer (VideoPlayer* newPlayer);

    /** Asks the player for pictures of the view's size; the player's answer
        (false also when there is no player or the view is empty). */
    bool updateOutputSize();

    /** After the editor changed the view's size: stops playback and the
        repaints, sets the new size and starts repainting again. */
    void refresh();

    /** A window resize begins: playback and repaints stop. */
    void pauseForResize();
    /** A window resize ended: the new size is set on the resize worker, which
        then starts the repaints again. */
    void resumeAfterResize();

    void paint (juce::Graphics&) override {}
    void resized() override;
    void moved() override;

    //==============================================================================
    struct OutputSize
    {
        int width = 0, height = 0;
        double scale = 1.0;
        bool operator== (const OutputSize& o) const   { return width == o.width && height == o.height && scale == o.scale; }
    };

    /** The view's size in physical pixels, fitted to the video's proportions
        when they are known (video size above zero), each side made even. */
    static OutputSize fitOutputSize (int viewWidth, int viewHeight, double scale, int videoWidth, int videoHeight);

    /** The repaint interval for pictures of the given duration: a little
        shorter than a picture, at least 1 ms; 30 ms while the duration is unknown. */
    static int repaintIntervalMs (juce::int64 frameDurationUs);

    /** Where a picture of the given size is drawn in a viewport: centred. */
    static juce::Rectangle<float> pictureArea (int viewportWidth, int viewportHeight, int pictureWidth, int pictureHeight);

    //==============================================================================
    // For tests and the benchmark.
    /** The repaint interval in ms while the repaints run, else 0 (any thread:
        the resize worker restarts the timer). */
    int getRepaintInterval() const              { return repaintInterval.load(); }
    bool isRepainting() const                   { return getRepaintInterval() > 0; }
    /** Pictures uploaded and frames drawn since construction (render thread counts). */
    juce::int64 getUploadCount() const          { return uploads.load(); }
    juce::int64 getRenderCount() const          { return renders.load(); }
    /** Size of the picture last uploaded (0 x 0 before the first). */
    juce::Point<int> getUploadedSize() const    { return { uploadedWidth.load(), uploadedHeight.load() }; }
    bool isResizePending() const                { return resizeDebounce.isTimerRunning(); }

private:
    /** Ends a window-manager resize: the window manager never says when a
        resize ends, so the view waits for its size to rest. */
    class ResizeDebounce final : public juce::Timer
    {
    public:
        explicit ResizeDebounce (VideoPlayerComponent& v) : view (v) {}
        void timerCallback() override   { stopTimer(); view.resumeAfterResize(); }
    private:
        VideoPlayerComponent& view;
    };

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback() override;

    OutputSize computeOutputSize() const;
    bool applyOutputSize (VideoPlayer& p, OutputSize size);
    void reconfigure();
    void stopPlayerAndRepaints();
    void startRepaintTimer();
    void joinResizeWorker();

    bool uploadPicture (const VideoFrame& frame);
    void drawPicture (int viewportWidth, int viewportHeight);
    bool makeShader();
    void releaseGLObjects();

    juce::OpenGLContext openGLContext;
    std::atomic<VideoPlayer*> player { nullptr };
    std::atomic<juce::int64> lastFrameTime { -1 };
    juce::OpenGLFrameBuffer frameBuffer;
    std::atomic<bool> sizeChanged { true };

    std::atomic<int> viewWidth { 0 }, viewHeight { 0 };   // for the render thread
    std::atomic<int> repaintInterval { 0 };
    std::atomic<juce::int64> uploads { 0 }, renders { 0 };
    std::atomic<int> uploadedWidth { 0 }, uploadedHeight { 0 };

    // Render thread only.
    std::unique_ptr<juce::OpenGLShaderProgram> shader;
    unsigned int vertexBuffer = 0;
    bool shaderFailed = false;

    ResizeDebounce resizeDebounce { *this };
    bool pausedForResize = false;
    std::thread resizeWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoPlayerComponent)
};
