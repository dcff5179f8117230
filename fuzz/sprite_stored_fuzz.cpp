// libFuzzer entry point for the stored form of a sprite: reads the input as a sprite's stream (either byte
// order) through a block list with small pages. Whatever the bytes, the sprite that comes out holds whole
// triangles whose every index names one of its vertices (or no geometry at all) and a positive pixels per
// unit; its UVs and bounds are then computed from that geometry. The seeds are a quad sprite and a small
// mesh sprite, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/textures/Sprite.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vireo {
namespace {

void spriteFuzzCheck(Sprite& sprite) {
    SpriteRenderData& data = sprite.getRenderData();
    if (data.indices.size() % 3 != 0 || !(sprite.pixelsPerUnit > 0.0f)) {
        std::abort();
    }
    for (const uint16_t index : data.indices) {
        if (index >= data.vertices.size()) {
            std::abort();
        }
    }
    data.updateUvs();
    volatile float sum = computeSpriteBounds(sprite, 0.0f, 0.0f).extent.x;
    (void)sum;
}

void spriteFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (const int32_t vertexCount : {4, 7}) {
        for (uint8_t selector : {0, 1}) {
            Sprite sprite(kMemLabelDefault, kCreateRegistered);
            sprite.rect = Rect{1.0f, 2.0f, 16.0f, 8.0f};
            SpriteRenderData& data = sprite.getRenderData();
            for (int32_t i = 0; i < vertexCount; ++i) {
                data.vertices.push_back(
                    SpriteVertex{Vector3{static_cast<float>(i), static_cast<float>(i % 2), 0.0f}, Vector2{}});
            }
            for (int32_t i = 0; i + 2 < vertexCount; ++i) {
                for (int32_t k = 0; k < 3; ++k) {
                    data.indices.push_back(static_cast<uint16_t>(i + k));
                }
            }
            data.flags = kSpriteFlagGeometryGenerated;
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                sprite, static_cast<uint8_t>(selector | 0x20u), selector != 0 ? kTransferSwapBytes : 0);
            char name[32];
            std::snprintf(name, sizeof(name), "sprite-%d-%u", vertexCount, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::fuzzWriteSeedsWhenAsked(vireo::spriteFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    Sprite sprite(kMemLabelDefault, kCreateRegistered);
    fuzzReadStoredObject(sprite, data, size);
    spriteFuzzCheck(sprite);
    return 0;
}
