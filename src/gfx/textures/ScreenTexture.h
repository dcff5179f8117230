#pragma once
// ScreenTexture: a texture that stands for the screen, so a material can sample the screen image again
// (while paused, during the splash). It holds only the screen size; the device supplies what it samples.
// Also the display-mode choice of the screen manager: the mode closest to a wanted size.

#include "gfx/textures/Texture.h"

#include <cstdint>

namespace vireo {

class ScreenTexture : public Texture {
public:
    ScreenTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ScreenTexture() override;

    int32_t getDimension() const override { return kTextureDimension2D; }
    int32_t getDataWidth() const override { return width; }
    int32_t getDataHeight() const override { return height; }
    bool hasMipMaps() const override { return false; }
    int32_t getMipCount() const override { return 1; }
    void unloadFromDevice(bool) override {}
    void reloadToDevice() override {}

    // The screen size, with texelSize its reciprocal (1 for a side of 0).
    void setScreenSize(int32_t screenWidth, int32_t screenHeight);

    int32_t width = 0;
    int32_t height = 0;
};

// Made under label, registered as a run-time object, reset and woken with mode.
ScreenTexture* createScreenTexture(int32_t mode, MemoryLabel label);

// A display mode as the screen manager lists them: width and height first.
struct DisplayModeRecord {
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

// The index of the mode with the smallest |width - w| + |height - h| (the earlier on a tie), -1 for none.
int32_t findClosestDisplayMode(const DisplayModeRecord* modes, int32_t count, int32_t width, int32_t height);

} // namespace vireo
