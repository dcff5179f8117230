/*
 * Keeps a screen texture's size and texel size in step, makes registered run-time screen textures,
 * and picks the listed display mode nearest to a wanted size.
 */
#include "gfx/textures/ScreenTexture.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"

#include <cstdlib>

namespace vireo {

ScreenTexture::ScreenTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ScreenTexture::~ScreenTexture() = default;

void ScreenTexture::setScreenSize(int32_t screenWidth, int32_t screenHeight) {
    width = screenWidth;
    height = screenHeight;
    texelSize = Vector2{width > 0 ? 1.0f / static_cast<float>(width) : 1.0f,
                        height > 0 ? 1.0f / static_cast<float>(height) : 1.0f};
}

ScreenTexture* createScreenTexture(int32_t mode, MemoryLabel label) {
    auto* texture = VIREO_NEW(ScreenTexture, label, label, kCreateRegistered);
    registerObjectInstance(texture);
    texture->reset();
    texture->awake(mode);
    return texture;
}

int32_t findClosestDisplayMode(const DisplayModeRecord* modes, int32_t count, int32_t width, int32_t height) {
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The widths are widened to 64 bits before the subtraction, so extreme sizes cannot
        // overflow. For a wanted 1300 x 700, a 1280 x 720 mode scores 20 + 20 = 40 and beats 1366
        // x 768 with 66 + 68 = 134.
        const int64_t distance = std::llabs(static_cast<int64_t>(modes[i].width) - width) +
                                 std::llabs(static_cast<int64_t>(modes[i].height) - height);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace vireo
