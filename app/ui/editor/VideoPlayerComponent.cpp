#include "ui/editor/VideoPlayerComponent.h"

#include "core/DebugLog.h"

#include <cmath>
#include <exception>

using namespace juce;
using namespace juce::gl;

namespace
{
    // How long a window-manager resize must rest before the view takes its size.
    constexpr int resizeRestMs = 250;

    const char* const vertexShader = R"(
        attribute vec2 position;
        attribute vec2 textureCoordIn;
        varying vec2 textureCoordOut;
        void main()
        {
            textureCoordOut = textureCoordIn;
            gl_Position = vec4 (position, 0.0, 1.0);
        }
    )";

    const char* const fragmentShader = R"(
        varying vec2 textureCoordOut;
        uniform sampler2D picture;
        void main()
        {
            // The texture holds the picture's BGRA bytes as they are.
            gl_FragColor = texture2D (picture, textureCoordOut).bgra;
        }
    )";

    double displayScaleAt (Point<int> screenPoint)
    {
        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForPoint (screenPoint))
            if (display->scale > 0.0)
                return display->scale;
        return 1.0;
    }
}

VideoPlayerComponent::VideoPlayerComponent()
{
    setOpaque (true);
    openGLContext.setPixelFormat (OpenGLPixelFormat (8, 8, 0, 0));
    openGLContext.setRenderer (this);
    openGLContext.setComponentPaintingEnabled (false);
    openGLContext.attachTo (*this);
    openGLContext.setContinuousRepainting (false);
    openGLContext.triggerRepaint();
}

VideoPlayerComponent::~VideoPlayerComponent()
{
    resizeDebounce.stopTimer();
    joinResizeWorker();
    stopTimer();
    repaintInterval = 0;
    openGLContext.detach();
}

void VideoPlayerComponent::setPlayer (VideoPlayer* newPlayer)
{
    player = newPlayer;
}

//==============================================================================
VideoPlayerComponent::OutputSize VideoPlayerComponent::fitOutputSize (int vw, int vh, double scale,
                                                                       int videoWidth, int videoHeight)
{
    if (! (scale > 0.0) || ! std::isfinite (scale))
        scale = 1.0;
    if (vw <= 0 || vh <= 0)
        return { 0, 0, scale };

    double w = vw * scale, h = vh * scale;

    if (videoWidth > 0 && videoHeight > 0)
    {
        const double aspect = (double) videoWidth / (double) videoHeight;
        if ((double) vw / (double) vh > aspect)
            w = aspect * h;     // the video is narrower than the view
        else
            h = w / aspect;
    }

    h -= std::fmod (h, 2.0);
    w -= std::fmod (w, 2.0);
    return { (int) w, (int) h, scale };
}

int VideoPlayerComponent::repaintIntervalMs (int64 frameDurationUs)
{
    if (frameDurationUs <= 0)
        return 30;
    // A little faster than the pictures come, so none is shown late by a tick.
    return jmax (1, (int) ((double) frameDurationUs / 1100.0));
}

Rectangle<float> VideoPlayerComponent::pictureArea (int viewportWidth, int viewportHeight, int pictureWidth, int pictureHeight)
{
    // Whole pixels, so the picture is drawn 1:1 without resampling.
    return { std::floor ((float) (viewportWidth - pictureWidth) * 0.5f),
             std::floor ((float) (viewportHeight - pictureHeight) * 0.5f),
             (float) pictureWidth, (float) pictureHeight };
}

//==============================================================================
VideoPlayerComponent::OutputSize VideoPlayerComponent::computeOutputSize() const
{
    const auto centre = getScreenPosition() + Point<int> (getWidth() / 2, getHeight() / 2);
    const double scale = displayScaleAt (centre);

    int videoWidth = 0, videoHeight = 0;
    if (auto* p = player.load(); p != nullptr && p->isOpen())
    {
        const auto info = p->getStreamInfo();
        videoWidth = info.width;
        videoHeight = info.height;
    }
    return fitOutputSize (getWidth(), getHeight(), scale, videoWidth, videoHeight);
}

bool VideoPlayerComponent::applyOutputSize (VideoPlayer& p, OutputSize size)
{
    if (size.width <= 0 || size.height <= 0)
        return false;

    // A size the player cannot take leaves the view as it was, still usable.
    try
    {
        return p.setOutputSize (size.width, size.height, size.scale);
    }
    catch (const std::exception& e)
    {
        debugLog ("setOutputSize failed: %s\n", e.what());
    }
    catch (...)
    {
        debugLog ("setOutputSize failed\n");
    }
    return false;
}

bool VideoPlayerComponent::updateOutputSize()
{
    auto* p = player.load();
    if (p == nullptr)
        return false;
    return applyOutputSize (*p, computeOutputSize());
}

void VideoPlayerComponent::stopPlayerAndRepaints()
{
    if (auto* p = player.load(); p != nullptr && p->isPlaying())
        p->stop();
    stopTimer();
    repaintInterval = 0;
}

void VideoPlayerComponent::startRepaintTimer()
{
    auto* p = player.load();
    const int interval = repaintIntervalMs (p != nullptr ? p->getStreamInfo().frameDurationUs : 0);
    repaintInterval = interval;
    startTimer (interval);
}

void VideoPlayerComponent::reconfigure()
{
    stopPlayerAndRepaints();
    updateOutputSize();
    sizeChanged = true;
    startRepaintTimer();
}

void VideoPlayerComponent::refresh()
{
    reconfigure();
}

void VideoPlayerComponent::pauseForResize()
{
    pausedForResize = true;
    stopPlayerAndRepaints();
}

void VideoPlayerComponent::resumeAfterResize()
{
    pausedForResize = false;
    resizeDebounce.stopTimer();

    // The size is worked out here, where the view's geometry may be read; the
    // player may take a while to take it, so that runs on the worker.
    const auto size = computeOutputSize();
    joinResizeWorker();
    resizeWorker = std::thread ([this, size]
    {
        if (auto* p = player.load())
            applyOutputSize (*p, size);
        sizeChanged = true;
        startRepaintTimer();
    });
}

void VideoPlayerComponent::joinResizeWorker()
{
    if (resizeWorker.joinable())
        resizeWorker.join();
}

void VideoPlayerComponent::resized()
{
    viewWidth = getWidth();
    viewHeight = getHeight();

    if (lastFrameTime.load() == -1)
    {
        updateOutputSize();
        sizeChanged = true;
        startRepaintTimer();
        return;
    }

    // Window managers resize without telling the window when they begin and
    // end: pause at the first size change and resume once the size rests.
    if (! pausedForResize)
        pauseForResize();
    resizeDebounce.startTimer (resizeRestMs);
}

void VideoPlayerComponent::moved()
{
    auto* p = player.load();
    if (p == nullptr)
        return;

    const auto centre = getScreenPosition() + Point<int> (getWidth() / 2, getHeight() / 2);
    if (displayScaleAt (centre) != p->getOutputScale())
        reconfigure();
}

void VideoPlayerComponent::timerCallback()
{
    if (auto* p = player.load(); p != nullptr && p->isOpen())
        openGLContext.triggerRepaint();
}

//==============================================================================
void VideoPlayerComponent::newOpenGLContextCreated() {}

void VideoPlayerComponent::renderOpenGL()
{
    ++renders;
    auto* p = player.load();

    double scale = p != nullptr ? p->getOutputScale() : 0.0;
    if (! (scale > 0.0))
        scale = openGLContext.getRenderingScale();
    const int w = (int) (viewWidth.load() * scale);
    const int h = (int) (viewHeight.load() * scale);

    if (w > 0 && h > 0)
        glViewport (0, 0, w, h);
    OpenGLHelpers::clear (Colours::black);

    if (p == nullptr || w <= 0 || h <= 0)
        return;

    const VideoFrameRef frame = p->getFrameForDisplay();
    if (frame && frame->data != nullptr && frame->width > 0 && frame->height > 0
        && (frame->timestamp != lastFrameTime.load() || sizeChanged.load()))
    {
        lastFrameTime = frame->timestamp;
        uploadPicture (*frame);
    }

    drawPicture (w, h);
}

bool VideoPlayerComponent::uploadPicture (const VideoFrame& frame)
{
    // The texture takes the picture's own size: pictures made before a size
    // change may still arrive, and must neither be cut nor overrun it.
    const bool recreate = sizeChanged.exchange (false) || ! frameBuffer.isValid()
                          || frameBuffer.getWidth() != frame.width || frameBuffer.getHeight() != frame.height;
    if (recreate && ! frameBuffer.initialise (openGLContext, frame.width, frame.height))
        return false;

    const int rowPixels = frame.stride >= frame.width * 4 ? frame.stride / 4 : frame.width;
    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei (GL_UNPACK_ROW_LENGTH, rowPixels);
    // Uploaded byte for byte, without a conversion the driver may do by hand:
    // the shader reads the channels in BGRA order.
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data);
    glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture (GL_TEXTURE_2D, 0);
    uploadedWidth = frame.width;
    uploadedHeight = frame.height;
    ++uploads;
    return true;
}

bool VideoPlayerComponent::makeShader()
{
    if (shader != nullptr)
        return true;
    if (shaderFailed)
        return false;

    auto program = std::make_unique<OpenGLShaderProgram> (openGLContext);
    if (! program->addVertexShader (OpenGLHelpers::translateVertexShaderToV3 (vertexShader))
        || ! program->addFragmentShader (OpenGLHelpers::translateFragmentShaderToV3 (fragmentShader))
        || ! program->link())
    {
        debugLog ("picture shader: %s\n", program->getLastError().toRawUTF8());
        shaderFailed = true;
        return false;
    }

    shader = std::move (program);
    glGenBuffers (1, &vertexBuffer);
    return true;
}

void VideoPlayerComponent::drawPicture (int viewportWidth, int viewportHeight)
{
    if (! frameBuffer.isValid() || ! makeShader())
        return;

    const auto area = pictureArea (viewportWidth, viewportHeight, frameBuffer.getWidth(), frameBuffer.getHeight());
    const auto toX = [viewportWidth] (float x)  { return x / (float) viewportWidth * 2.0f - 1.0f; };
    const auto toY = [viewportHeight] (float y) { return 1.0f - y / (float) viewportHeight * 2.0f; };
    const float left = toX (area.getX()), right = toX (area.getRight());
    const float top = toY (area.getY()), bottom = toY (area.getBottom());

    // The picture's first row is the texture's first row (t = 0): the top.
    const GLfloat vertices[] = { left,  top,    0.0f, 0.0f,
                                 right, top,    1.0f, 0.0f,
                                 left,  bottom, 0.0f, 1.0f,
                                 right, bottom, 1.0f, 1.0f };

    shader->use();
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());
    glUniform1i (glGetUniformLocation (shader->getProgramID(), "picture"), 0);

    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, sizeof (vertices), vertices, GL_STREAM_DRAW);

    const auto position = (GLuint) glGetAttribLocation (shader->getProgramID(), "position");
    const auto coord = (GLuint) glGetAttribLocation (shader->getProgramID(), "textureCoordIn");
    glVertexAttribPointer (position, 2, GL_FLOAT, GL_FALSE, 4 * sizeof (GLfloat), nullptr);
    glVertexAttribPointer (coord, 2, GL_FLOAT, GL_FALSE, 4 * sizeof (GLfloat), (const void*) (2 * sizeof (GLfloat)));
    glEnableVertexAttribArray (position);
    glEnableVertexAttribArray (coord);

    glDisable (GL_BLEND);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);

    glDisableVertexAttribArray (position);
    glDisableVertexAttribArray (coord);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    glBindTexture (GL_TEXTURE_2D, 0);
    glUseProgram (0);
}

void VideoPlayerComponent::releaseGLObjects()
{
    shader.reset();
    shaderFailed = false;
    if (vertexBuffer != 0)
        glDeleteBuffers (1, &vertexBuffer);
    vertexBuffer = 0;
    frameBuffer.release();
}

void VideoPlayerComponent::openGLContextClosing()
{
    releaseGLObjects();
    lastFrameTime = -1;
    sizeChanged = true;
}
