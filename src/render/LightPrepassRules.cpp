// The rules of the light pre-pass with values of their own: the layer slots, the stencil marks, the light
// draws and the light buffer's encoding (render/LightPrepass.h).
#include "render/LightPrepass.h"

#include "gfx/shaders/BuiltinShaderSources.h"
#include "gfx/shaders/Shader.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightCulling.h"

#include <algorithm>

namespace vireo {

// Rewrites each slot entry, so the struct can be set up again for another set of lights; it must
// run before layerBit, because the zeroed array would read as slot 0 for each layer. Example: mask
// 0x105 (layers 0, 2 and 8) gives slots 3, 2 and 1 and a count of 3.
void LightLayerSlots::init(uint32_t excludedMask) {
    excludedLayers = excludedMask;
    excludedCount = 0;
    for (int32_t layer = 0; layer < 32; ++layer) {
        slots[layer] = kNoSlot;
        if ((excludedMask & (1u << layer)) == 0) {
            continue;
        }
        if (excludedCount < kSlotCount) {
            slots[layer] = kSlotCount - 1 - excludedCount;
        }
        // Counts past the four slots too, so excludedCount is no bound for slot numbers.
        ++excludedCount;
    }
}

uint32_t LightLayerSlots::layerBit(int32_t layer) const {
    if (layer < 0 || layer >= 32 || slots[layer] == kNoSlot) {
        return 0;
    }
    // Slots 0 to 3 give bits 0x1 to 0x8, which keeps them clear of the marks from 0x10 up.
    return 1u << slots[layer];
}

uint32_t LightLayerSlots::lightMask(const Light& light) const {
    uint32_t bits = 0;
    for (int32_t layer = 0; layer < 32; ++layer) {
        if ((light.cullingMask & (1u << layer)) == 0) {
            // An excluded layer without a slot adds 0 here, so the result does not show it.
            bits |= layerBit(layer);
        }
    }
    return bits;
}

uint32_t computeExcludedLightLayers(const ActiveLightList& lights) {
    uint32_t all = 0xFFFFFFFFu;
    for (const ActiveLight& record : lights.lights) {
        if (record.light != nullptr && record.light->cullingMask != 0) {
            // A zero mask is passed over, since it would turn the AND to 0 and exclude all 32
            // layers. Masks 0xFFFFFFFE and 0xFFFFFFFB leave 0xFFFFFFFA, so layers 0 and 2 (0x5)
            // are returned.
            all &= record.light->cullingMask;
        }
    }
    return ~all;
}

uint32_t prepassStencilReference(bool bakedLit, bool beyondShadows, uint32_t layerBit) {
    // A baked item beyond the shadow distance with layer bit 0x8 gets 0xA8; a realtime-lit one
    // within it and without a slot gets 0xC0.
    return kPrepassStencilDrawn | (bakedLit ? 0u : kPrepassStencilRealtimeLit) |
           (beyondShadows ? kPrepassStencilBeyondShadows : 0u) | layerBit;
}

int32_t prepassSubShaderOf(const RenderQueueItem& item) {
    if (item.subShaderIndex >= 0) {
        return item.subShaderIndex;
    }
    const ParsedShader* parsed = item.shader != nullptr ? item.shader->parsedForm : nullptr;
    return parsed != nullptr ? parsed->pathAlternative[kPrepassShaderPath] : -1;
}

int32_t prepassLightModeOf(const Light& light) {
    return light.getEffectiveBakeMode();
}

PrepassLightDraws computePrepassLightDraws(int32_t lightMode, bool dualLightmaps, uint32_t excludedLayerBits,
                                           bool afterStencilPrepass) {
    PrepassLightDraws out;
    const uint32_t realtime = kPrepassStencilDrawn | kPrepassStencilRealtimeLit;
    if (lightMode == 0) {
        out.draws[out.count++].reference = kPrepassStencilDrawn;
    } else if (lightMode == kBakeMixed && !dualLightmaps) {
        out.draws[out.count++].reference = realtime;
    } else {
        out.draws[out.count++].reference = realtime;
        // Mode 1 with dual lightmaps gives references 0xC0 and 0x80 with read masks 0xC0 and 0xE0:
        // under an equal test the second takes baked pixels (0x80) but neither realtime-lit (0xC0)
        // nor distant baked ones (0xA0).
        out.draws[out.count++].reference = kPrepassStencilDrawn;
    }
    for (int32_t k = 0; k < out.count; ++k) {
        PrepassLightDraw& draw = out.draws[k];
        // The layer bits go into the mask but not the reference, so an equal test passes only
        // where they are clear.
        draw.readMask = kPrepassStencilDrawn | (lightMode != 0 ? kPrepassStencilRealtimeLit : 0u) |
                        (k == 1 ? kPrepassStencilBeyondShadows : 0u) | excludedLayerBits;
        if (afterStencilPrepass) {
            draw.readMask |= kPrepassStencilLightVolume;
            draw.reference |= kPrepassStencilLightVolume;
            // Limits the zeroing to the volume mark; the base pass's bits must survive for the
            // next light.
            draw.writeMask = kPrepassStencilLightVolume;
            draw.operation = kPrepassStencilZero;
        }
    }
    return out;
}

PrepassLightShapeDraw computePrepassLightShape(int32_t lightType, int32_t lightMode, bool crossesNearPlane,
                                               bool crossesFarPlane) {
    PrepassLightShapeDraw out;
    if (lightType != kLightSpot && lightType != kLightPoint) {
        return out;
    }
    if (crossesNearPlane && crossesFarPlane) {
        out.shape = PrepassLightShape::kScreenRect;
        return out;
    }
    if (crossesNearPlane) {
        out.shape = PrepassLightShape::kVolumeFromInside;
        out.cullMode = kPrepassCullFront;
        out.depthFunction = kPrepassDepthGreater;
        return out;
    }
    out.shape = PrepassLightShape::kVolume;
    out.cullMode = kPrepassCullBack;
    out.depthFunction = kPrepassDepthLessEqual;
    // The inverting needs both faces: a surface inside the volume flips once, one in front of it
    // twice, one behind it not at all. A back face cut off by the far plane would leave inside
    // pixels unmarked.
    out.stencilPrepass = lightMode == 0 && !crossesFarPlane;
    return out;
}

int32_t prepassVolumeMarkCompare(uint32_t excludedLayerBits) {
    return excludedLayerBits != 0 ? kPrepassStencilCompareNotEqual : kPrepassStencilCompareAlways;
}

ColorRGBA encodeLightBufferValue(const ColorRGBA& light, bool highRange) {
    if (highRange) {
        return light;
    }
    // Light brighter than 1 / kLightBufferLowRangeScale is stored as 1, and decoding gives back
    // just that limit.
    const auto stored = [](float v) { return std::clamp(v * kLightBufferLowRangeScale, 0.0f, 1.0f); };
    return {stored(light.r), stored(light.g), stored(light.b), stored(light.a)};
}

ColorRGBA decodeLightBufferValue(const ColorRGBA& stored, bool highRange) {
    if (highRange) {
        return stored;
    }
    const float f = 1.0f / kLightBufferLowRangeScale;
    return {stored.r * f, stored.g * f, stored.b * f, stored.a * f};
}

} // namespace vireo
