#pragma once

// The video player lives with its parts in engine/video/.
#include "engine/video/VideoPlayer.h"
