#include "library/ThumbnailPlayer.h"

#include "engine/VideoPlayer.h"

namespace
{
    class VideoThumbnailPlayer final : public ThumbnailPlayer
    {
    public:
        IMediaPlayer& getPlayer() override              { return player; }
        juce::Image getCurrentFrameImage() override     { return player.getCurrentFrameImage(); }

        void setRenderingSound (bool shouldRender) override
        {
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
