#pragma once

// The stream decoder lives with the video player's parts in engine/video/.
#include "engine/video/StreamDecoder.h"
