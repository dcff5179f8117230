#pragma once
// The amount of graphics memory the device start-up detected (in megabytes), for the choices that must fit
// into it (the anti-aliasing sample count of back buffers). Unknown until a back end sets it.

namespace vireo {

void setVideoMemoryAmount(float megabytes);
// Forgets the amount again (the device is gone).
void clearVideoMemoryAmount();
bool isVideoMemoryKnown();
// 0 while unknown.
float getVideoMemoryAmount();

} // namespace vireo
