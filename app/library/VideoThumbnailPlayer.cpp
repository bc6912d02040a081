/*
 * Supplies the program's ThumbnailPlayer: a wrapper around one VideoPlayer that takes first
 * pictures through SinglePictureDecoder and switches the player into sound-only offline rendering
 * on request.
 */
#include "library/ThumbnailPlayer.h"

#include "engine/SinglePictureDecoder.h"
#include "engine/VideoPlayer.h"

namespace
{
    class VideoThumbnailPlayer final : public ThumbnailPlayer
    {
    public:
        IMediaPlayer& getPlayer() override              { return player; }

        juce::Image firstPicture (const juce::File& clip, const std::function<bool()>& shouldStop) override
        {
            juce::Image picture;
            // The decoded image is returned only when the result reports a picture; otherwise the
            // result is a null image.
            return SinglePictureDecoder::firstPicture (clip, picture, shouldStop).hasPicture ? picture : juce::Image();
        }

        void setRenderingSound (bool shouldRender) override
        {
            // Audio-only mode and offline rendering are always switched together from the one
            // flag.
            player.setAudioOnly (shouldRender);
            player.setOfflineRender (shouldRender);
        }

    private:
        VideoPlayer player;
    };
}

std::unique_ptr<ThumbnailPlayer> createVideoThumbnailPlayer()
{
    return std::make_unique<VideoThumbnailPlayer>();
}
