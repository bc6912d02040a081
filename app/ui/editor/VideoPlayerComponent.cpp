#include "ui/editor/VideoPlayerComponent.h"

#include "core/DebugLog.h"

#include <cmath>
#include <cstring>
#include <exception>

using namespace juce;
using namespace juce::gl;

namespace
{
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

    /** The screen showing a point: its size in logical pixels and its scale. */
    struct Screen { int width = 0, height = 0; double scale = 1.0; };

    Screen screenAt (Point<int> screenPoint)
    {
        Screen screen;
        if (auto* display = Desktop::getInstance().getDisplays().getDisplayForPoint (screenPoint))
        {
            screen.width = display->totalArea.getWidth();
            screen.height = display->totalArea.getHeight();
            if (display->scale > 0.0)
                screen.scale = display->scale;
        }
        return screen;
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
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    stopTimer();
    repaintInterval = 0;
    openGLContext.detach();
}

void VideoPlayerComponent::setPlayer (VideoPlayer* newPlayer)
{
    player = newPlayer;
    askedSize = {};
    uploadNeeded = true;
    updateOutputSize();
    startRepaintTimer();
}

//==============================================================================
VideoPlayerComponent::OutputSize VideoPlayerComponent::fitOutputSize (int videoWidth, int videoHeight,
                                                                       int screenWidth, int screenHeight, double scale)
{
    if (! (scale > 0.0) || ! std::isfinite (scale))
        scale = 1.0;
    if (videoWidth <= 0 || videoHeight <= 0)
        return { 0, 0, scale };

    // Pictures larger than the screen cost decoding and memory that no view
    // size can show; smaller ones are scaled up by the shader instead.
    double w = videoWidth, h = videoHeight;
    const double boundW = screenWidth * scale, boundH = screenHeight * scale;
    if (boundW > 0.0 && boundH > 0.0 && (w > boundW || h > boundH))
    {
        const double reduction = std::min (boundW / w, boundH / h);
        w *= reduction;
        h *= reduction;
    }

    w = std::floor (w);
    h = std::floor (h);
    w -= std::fmod (w, 2.0);
    h -= std::fmod (h, 2.0);
    return { (int) std::max (2.0, w), (int) std::max (2.0, h), scale };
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
    if (viewportWidth <= 0 || viewportHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return { (float) jmax (0, viewportWidth / 2), (float) jmax (0, viewportHeight / 2), 0.0f, 0.0f };

    const double reduction = std::min ((double) viewportWidth / pictureWidth, (double) viewportHeight / pictureHeight);
    // Whole pixels, so the bars have sharp edges; the side that fits fills the viewport.
    const float w = (float) jmin (viewportWidth, (int) std::lround (pictureWidth * reduction));
    const float h = (float) jmin (viewportHeight, (int) std::lround (pictureHeight * reduction));
    return { std::floor (((float) viewportWidth - w) * 0.5f), std::floor (((float) viewportHeight - h) * 0.5f), w, h };
}

//==============================================================================
VideoPlayerComponent::OutputSize VideoPlayerComponent::computeOutputSize() const
{
    int videoWidth = 0, videoHeight = 0;
    if (auto* p = player.load(); p != nullptr && p->isOpen())
    {
        const auto info = p->getStreamInfo();
        videoWidth = info.width;
        videoHeight = info.height;
    }
    const auto screen = screenAt (getScreenPosition() + Point<int> (getWidth() / 2, getHeight() / 2));
    return fitOutputSize (videoWidth, videoHeight, screen.width, screen.height, screen.scale);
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

    // Asked once per clip and screen: for each new size the player's pump
    // makes its pictures anew, decoding the one on screen again.
    const auto size = computeOutputSize();
    if (size == askedSize)
        return false;
    askedSize = size;
    return applyOutputSize (*p, size);
}

void VideoPlayerComponent::startRepaintTimer()
{
    auto* p = player.load();
    if (p == nullptr)
    {
        stopTimer();
        repaintInterval = 0;
        return;
    }
    const int interval = repaintIntervalMs (p->getStreamInfo().frameDurationUs);
    repaintInterval = interval;
    startTimer (interval);
}

void VideoPlayerComponent::resized()
{
    viewWidth = getWidth();
    viewHeight = getHeight();
    // A resize only moves where the picture is drawn; the player goes on.
    updateOutputSize();
    openGLContext.triggerRepaint();
}

void VideoPlayerComponent::moved()
{
    updateOutputSize();
}

void VideoPlayerComponent::parentHierarchyChanged()
{
    // Now on a screen, maybe another than the one first assumed.
    updateOutputSize();
    watchWindow();
}

void VideoPlayerComponent::paint (Graphics& g)
{
    g.fillAll (Colours::black);
    if (! yieldedToMenu || ! menuPicture.isValid())
        return;

    // Drawn by software on the message thread: the quick way, so the menu
    // over it stays quick to answer.
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);
    g.drawImage (menuPicture, pictureArea (getWidth(), getHeight(), menuPicture.getWidth(), menuPicture.getHeight()));
}

// While a menu has the context away, the message thread is the view: it takes
// the pictures, so playback and steps go on under the menu as before.
void VideoPlayerComponent::takePictureBesideMenu()
{
    auto* p = player.load();
    if (p == nullptr || ! p->isOpen())
        return;
    if (const VideoFrameRef frame = p->getFrameForDisplay(); frame && copyToMenuPicture (*frame))
        repaint();
}

bool VideoPlayerComponent::copyToMenuPicture (const VideoFrame& frame)
{
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0 || frame.stride < frame.width * 4)
        return false;

    const bool sameSize = menuPicture.getWidth() == frame.width && menuPicture.getHeight() == frame.height;
    if (sameSize && frame.timestamp == menuPictureTime)
        return false;
    if (! sameSize)
        menuPicture = Image (Image::ARGB, frame.width, frame.height, false);

    // The picture's BGRA bytes, opaque, are this image's pixels as they are.
    const Image::BitmapData pixels (menuPicture, Image::BitmapData::writeOnly);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy (pixels.getLinePointer (y), frame.data + (size_t) y * (size_t) frame.stride, (size_t) frame.width * 4);
    menuPictureTime = frame.timestamp;
    return true;
}

void VideoPlayerComponent::watchWindow()
{
    auto* window = getTopLevelComponent();
    if (window == watchedWindow.getComponent())
        return;
    if (watchedWindow != nullptr)
        watchedWindow->removeComponentListener (this);
    watchedWindow = window;
    if (window != this)
        window->addComponentListener (this);
    else
        watchedWindow = nullptr;
    yieldToMenus();
}

void VideoPlayerComponent::componentChildrenChanged (Component&)
{
    // A menu is added to the window before it becomes modal.
    triggerAsyncUpdate();
}

void VideoPlayerComponent::handleAsyncUpdate()
{
    yieldToMenus();
}

// A pop-up menu inside the window is a modal component of the window kept
// always on top (unlike the window's own always-on-top parts, its resizer);
// the context's native window would cover it, so the context goes as soon as
// one shows and comes back with the picture at the first repaint tick after
// the last one has gone.
void VideoPlayerComponent::yieldToMenus()
{
    bool menuShown = false;
    if (watchedWindow != nullptr)
    {
        auto& modals = *ModalComponentManager::getInstance();
        for (int i = 0; i < modals.getNumModalComponents(); ++i)
            if (auto* modal = modals.getModalComponent (i))
                menuShown = menuShown || (modal->isAlwaysOnTop() && watchedWindow->isParentOf (modal));
    }

    if (menuShown == yieldedToMenu)
        return;
    yieldedToMenu = menuShown;
    if (menuShown)
    {
        openGLContext.detach();
        takePictureBesideMenu();
        repaint();
    }
    else
    {
        menuPicture = {};
        menuPictureTime = -1;
        uploadNeeded = true;
        openGLContext.attachTo (*this);
        openGLContext.triggerRepaint();
    }
}

void VideoPlayerComponent::timerCallback()
{
    // A menu that goes is deleted without telling the window's listeners.
    yieldToMenus();
    if (auto* p = player.load(); p != nullptr && p->isOpen())
    {
        if (yieldedToMenu)
            takePictureBesideMenu();
        else
            openGLContext.triggerRepaint();
    }
}

//==============================================================================
void VideoPlayerComponent::newOpenGLContextCreated() {}

void VideoPlayerComponent::renderOpenGL()
{
    ++renders;
    auto* p = player.load();

    const double scale = openGLContext.getRenderingScale();
    const int w = roundToInt (viewWidth.load() * scale);
    const int h = roundToInt (viewHeight.load() * scale);

    if (w > 0 && h > 0)
        glViewport (0, 0, w, h);
    OpenGLHelpers::clear (Colours::black);

    if (p == nullptr || w <= 0 || h <= 0)
        return;

    const VideoFrameRef frame = p->getFrameForDisplay();
    if (frame && frame->data != nullptr && frame->width > 0 && frame->height > 0
        && (uploadNeeded.exchange (false) || frame->timestamp != lastFrameTime.load()
            || frame->width != uploadedWidth.load() || frame->height != uploadedHeight.load()))
    {
        lastFrameTime = frame->timestamp;
        if (! uploadPicture (*frame))
            uploadNeeded = true;
    }

    drawPicture (w, h);
}

bool VideoPlayerComponent::uploadPicture (const VideoFrame& frame)
{
    // The texture takes the picture's own size: pictures made before a size
    // change may still arrive, and must neither be cut nor overrun it.
    const bool recreate = ! frameBuffer.isValid()
                          || frameBuffer.getWidth() != frame.width || frameBuffer.getHeight() != frame.height;
    if (recreate && ! frameBuffer.initialise (openGLContext, frame.width, frame.height))
        return false;

    const int rowPixels = frame.stride >= frame.width * 4 ? frame.stride / 4 : frame.width;
    glBindTexture (GL_TEXTURE_2D, frameBuffer.getTextureID());
    // The shader scales the picture to the view: smooth, and the edge pixels
    // never wrap around to the opposite side.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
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
    uploadNeeded = true;
}
