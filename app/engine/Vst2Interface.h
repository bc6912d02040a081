#pragma once

// The free VST 2 C interface (fst), included in one place. Its header carries
// #warning notes about its own reverse engineering; corvela_engine builds with
// -Wno-cpp for them.
#include <pluginterfaces/vst2.x/aeffectx.h>
