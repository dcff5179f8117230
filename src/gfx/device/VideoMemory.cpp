/*
 * Keeps one program-wide amount beside a separate flag, so that a stored amount of 0 can still be
 * told from one that was never set or was cleared.
 */
#include "gfx/device/VideoMemory.h"

namespace vireo {

namespace {

float g_videoMemoryAmount = 0.0f;
bool g_videoMemoryKnown = false;

} // namespace

void setVideoMemoryAmount(float megabytes) {
    g_videoMemoryAmount = megabytes;
    g_videoMemoryKnown = true;
}

void clearVideoMemoryAmount() {
    g_videoMemoryAmount = 0.0f;
    g_videoMemoryKnown = false;
}

bool isVideoMemoryKnown() {
    return g_videoMemoryKnown;
}

float getVideoMemoryAmount() {
    return g_videoMemoryKnown ? g_videoMemoryAmount : 0.0f;
}

} // namespace vireo
