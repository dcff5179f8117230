/*
 * Builds a set of small procedural textures once and keeps their instance ids, not pointers, in
 * one process-wide state. Each getter resolves its id again at the call, as does the lookup by
 * dimension. Creation ends by passing the textures to a binding sink if one is set; a sink set
 * later receives nothing until registerBuiltinTextures runs. A reset forgets the ids and lets the
 * next creation build a new set.
 */
#include "gfx/textures/BuiltinTextures.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/VolumeTexture.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

inline constexpr float kAttenuationSlope = 25.0f;
// From this distance on, the attenuation curve is also scaled down linearly, so that it ends at
// exactly 0 at distance 1.
inline constexpr float kAttenuationFadeStart = 0.8f;
// The angle of a random draw's low 23 bits: a full turn.
inline constexpr float kRandomAngleScale = 6.28318530718f / 8388608.0f;
// The generator only shifts and xors its state, so at least one word must be nonzero or every draw
// would be 0.
inline constexpr uint32_t kRandomSeed[4] = {123456789u, 362436069u, 521288629u, 88675123u};
// The values 0 to 7 occur once each and 9 fills the other eight cells. Layer numbers are compared
// only up to 7, so a 9 is never below one.
inline constexpr int32_t kDitherThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

// Name ids of the built-in binding records.
inline constexpr int32_t kBuiltinNameIds[kBuiltinTextureBindingCount] = {85, 86, 87, 88, 89, 90, 91,
                                                                         92, 93, 94, 95, 96, 99, 100};

enum BuiltinSlot : int32_t {
    kBuiltinFlatNormal,
    kBuiltinWhite,
    kBuiltinBlack,
    kBuiltinRandomRotation,
    kBuiltinRedMipMapped,
    kBuiltinGrey,
    kBuiltinRamp,
    kBuiltinFalloff,
    kBuiltinAttenuation,
    kBuiltinGrey2D,
    kBuiltinGrey3D,
    kBuiltinGreyCube,
    kBuiltinDither,
    kBuiltinSlotCount
};

// The ids stay 0 until a texture is stored. The random state lives here too, so a reset also
// restarts the random sequence.
struct BuiltinState {
    bool created = false;
    ObjectReference slots[kBuiltinSlotCount];
    // Indexed by dimension + 1. Creation fills entries 0, 3, 4 and 5; entries 1 and 2 keep their
    // initial value.
    ObjectReference byDimension[6];
    uint32_t random[4] = {kRandomSeed[0], kRandomSeed[1], kRandomSeed[2], kRandomSeed[3]};
    void (*sink)(int32_t, Texture*, int32_t) = nullptr;
};

BuiltinState& builtins() {
    static BuiltinState state;
    return state;
}

template <typename T> T* builtinResolve(const ObjectReference& reference) {
    return resolveStored<T>(reference, nullptr, "built-in texture");
}

template <typename T> T* builtinMake() {
    auto* texture = VIREO_NEW(T, kMemLabelBuiltinTextures, kMemLabelBuiltinTextures, kCreateRegistered);
    registerObjectInstance(texture);
    texture->reset();
    texture->storeInheritedFlags(kBuiltinTextureHideFlags);
    return texture;
}

// The word lands in the machine's byte order: on a little-endian one its lowest byte is the first
// channel, so 0x000000FF is red 255 with green, blue and alpha 0. Copying bytes puts no alignment
// demand on p.
void builtinWriteWord(uint8_t* p, uint32_t word) {
    std::memcpy(p, &word, 4);
}

// A 2D built-in: init, anisotropy 0, every texel of level 0 filled, uploaded (mips rebuilt when asked),
// clamped when asked.
template <typename Fill>
Texture2D* builtinMake2D(int32_t width, int32_t height, TextureFormat format, bool mips, bool clamp,
                         Fill&& fill) {
    Texture2D* texture = builtinMake<Texture2D>();
    texture->initTexture(width, height, format, mips ? kTextureInitMipMaps : 0, 1, nullptr);
    texture->settings.anisoLevel = 0;
    const int32_t step = bytesPerPixel(format);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Texels are packed row by row without padding: at width 16 and 4 bytes per texel, (3,
            // 2) starts at byte (2 * 16 + 3) * 4 = 140.
            fill(texture->pixelData + (y * width + x) * step, x, y);
        }
    }
    if (mips) {
        texture->rebuildMipsAndUpload();
    } else {
        texture->upload();
    }
    if (clamp) {
        texture->settings.wrapMode = kTextureWrapClamp;
        texture->applySettings();
    }
    return texture;
}

void builtinSet(BuiltinSlot slot, Texture* texture) {
    builtins().slots[slot].instanceId = texture != nullptr ? texture->getInstanceId() : 0;
}

// Each texel holds a random 2D rotation matrix (c, -s, s, c), with -1..1 mapped to 0..1. Angle 0
// is stored as 1, 0.5, 0.5, 1; a reader has to undo the mapping with 2 * v - 1.
void builtinMakeRotationTexture() {
    builtinSet(kBuiltinRandomRotation,
               builtinMake2D(16, 16, kTextureFormatR8G8B8A8, false, false, [](uint8_t* p, int32_t, int32_t) {
                   // 23 bits convert to float exactly, and the quotient stays below one full turn.
                   const float angle =
                       static_cast<float>(builtinRandomDraw() & 0x7FFFFFu) * kRandomAngleScale;
                   const float c = std::cos(angle);
                   const float s = std::sin(angle);
                   p[0] = unitFloatToByte(0.5f + 0.5f * c);
                   p[1] = unitFloatToByte(0.5f - 0.5f * s);
                   p[2] = unitFloatToByte(0.5f + 0.5f * s);
                   p[3] = unitFloatToByte(0.5f + 0.5f * c);
               }));
}

// Bakes computeLightAttenuation into a 1024 x 1 strip. The last texel is for distance 1023/1024,
// not 1: its value of about 0.000188 is stored as 12 in 16 bits but rounds to 0 in 8 bits.
void builtinMakeAttenuationTexture() {
    const bool wide = getGraphicsCaps().hasUnorm16Textures != 0;
    Texture2D* texture = builtinMake2D(1024, 1, wide ? kTextureFormatUnorm16 : kTextureFormatA8, false, true,
                                       [wide](uint8_t* p, int32_t x, int32_t) {
                                           const float a =
                                               computeLightAttenuation(static_cast<float>(x) / 1024.0f);
                                           if (wide) {
                                               const uint16_t v = static_cast<uint16_t>(a * 65535.0f + 0.5f);
                                               std::memcpy(p, &v, 2);
                                           } else {
                                               p[0] = static_cast<uint8_t>(a * 255.0f + 0.5f);
                                           }
                                       });
    builtinSet(kBuiltinAttenuation, texture);
}

// Without volume texture support, the grey volume and the dither slots both keep id 0, as does the
// volume entry of byDimension.
void builtinMakeVolumes() {
    if (getGraphicsCaps().hasVolumeTextures == 0) {
        return;
    }
    VolumeTexture* grey = builtinMake<VolumeTexture>();
    grey->initTexture(1, 1, 1, kTextureFormatR8G8B8A8, false);
    builtinWriteWord(grey->pixelData, 0x80808080u);
    grey->upload();
    builtinSet(kBuiltinGrey3D, grey);
    builtins().byDimension[4].instanceId = grey->getInstanceId();

    VolumeTexture* dither = builtinMake<VolumeTexture>();
    dither->initTexture(4, 4, 16, kTextureFormatA8, false);
    // Point filtering keeps the on/off pattern from being blended between texels and layers.
    dither->settings.filterMode = kTextureFilterPoint;
    dither->settings.anisoLevel = 0;
    dither->applySettings();
    // Fills the 16 layers from both ends, 4 * 4 = 16 bytes each. Layer i lights the cells below i,
    // so layers 0 to 7 have 0 to 7 lit cells. Layer 15 - i lights the cells at or above i, so
    // layer 8 (i = 7) has 9 and layer 15 (i = 0) has all 16. Coverage therefore grows with the
    // layer.
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t t = 0; t < 16; ++t) {
            dither->pixelData[i * 16 + t] = kDitherThresholds[t] < i ? 0xFF : 0;
            dither->pixelData[(15 - i) * 16 + t] = kDitherThresholds[t] >= i ? 0xFF : 0;
        }
    }
    builtinSet(kBuiltinDither, dither);
    if (auto* resolved = builtinResolve<VolumeTexture>(builtins().slots[kBuiltinDither])) {
        resolved->upload();
    }
}

void builtinMakeCube() {
    CubeTexture* cube = builtinMake<CubeTexture>();
    // The qualified call selects the Texture2D version directly, with one 1 x 1 image per face.
    cube->Texture2D::initTexture(1, 1, kTextureFormatR8G8B8A8, 0, kCubeTextureFaceCount, nullptr);
    for (int32_t face = 0; face < kCubeTextureFaceCount; ++face) {
        builtinWriteWord(cube->getImageData(face), 0x80808080u);
    }
    cube->dimension = kTextureDimensionCube;
    cube->upload();
    cube->settings.wrapMode = kTextureWrapClamp;
    cube->applySettings();
    builtinSet(kBuiltinGreyCube, cube);
    builtins().byDimension[5].instanceId = cube->getInstanceId();
}

} // namespace

// Inverse falloff with a linear fade at the end: 0.5 gives 1 / 13.5, about 0.074, and 0.9 gives 1
// / 23.5 * 0.1 / 0.2, about 0.021. At 0.8 the fade factor is 1, so the two parts join without a
// step. Only the upper end is clamped; callers pass distances from 0.
float computeLightAttenuation(float d) {
    if (d > 1.0f) {
        return 0.0f;
    }
    const float value = 1.0f / (1.0f + kAttenuationSlope * d);
    if (d <= kAttenuationFadeStart) {
        return value;
    }
    return value * (1.0f - d) / (1.0f - kAttenuationFadeStart);
}

// A four-word xorshift step. The order matters: t is taken from the oldest word before the shift
// overwrites it, and r[2] receives the old r[3] before the new draw replaces it.
uint32_t builtinRandomDraw() {
    uint32_t* r = builtins().random;
    const uint32_t t = r[0] ^ (r[0] << 11);
    r[0] = r[1];
    r[1] = r[2];
    r[2] = r[3];
    r[3] = r[3] ^ (r[3] >> 19) ^ t ^ (t >> 8);
    return r[3];
}

void createBuiltinTextures() {
    BuiltinState& state = builtins();
    if (state.created) {
        return;
    }
    // Further calls return early until resetBuiltinTextures clears this, and they don't call the
    // sink again.
    state.created = true;
    const auto word = [](uint32_t value) {
        // The value is captured by copy because the returned filler outlives this call's
        // parameter.
        return [value](uint8_t* p, int32_t, int32_t) { builtinWriteWord(p, value); };
    };
    // On a little-endian machine the bytes are 127, 127, 255, 127: x and y near 0 and z at 1 once
    // unpacked from 0..1 to -1..1.
    builtinSet(kBuiltinFlatNormal,
               builtinMake2D(4, 4, kTextureFormatR8G8B8A8, false, false, word(0x7FFF7F7Fu)));
    builtinSet(kBuiltinWhite, builtinMake2D(4, 4, kTextureFormatR8G8B8A8, false, false, word(0xFFFFFFFFu)));
    builtinSet(kBuiltinBlack, builtinMake2D(4, 4, kTextureFormatR8G8B8A8, false, false, word(0u)));
    builtinMakeRotationTexture();
    builtinSet(kBuiltinRedMipMapped,
               builtinMake2D(4, 4, kTextureFormatR8G8B8A8, true, false, word(0x000000FFu)));
    builtinSet(kBuiltinGrey, builtinMake2D(4, 4, kTextureFormatR8G8B8A8, false, false, word(0x7F7F7F7Fu)));
    // All four channels equal the column, 0 to 255; a width above 256 would wrap the byte.
    Texture2D* ramp = builtinMake2D(256, 2, kTextureFormatR8G8B8A8, false, true,
                                    [](uint8_t* p, int32_t x, int32_t) { std::memset(p, x, 4); });
    builtinSet(kBuiltinRamp, ramp);
    state.byDimension[0].instanceId = ramp->getInstanceId();
    builtinSet(kBuiltinFalloff,
               builtinMake2D(64, 64, kTextureFormatA8, false, true, [](uint8_t* p, int32_t x, int32_t y) {
                   // Brightness is 1 minus the squared distance from texel (32, 32), in units of
                   // 32 texels: (48, 32) gives 1 - 0.25 = 0.75. The fmin holds the corners at 0,
                   // where the squared distance exceeds 1.
                   const float dx = static_cast<float>(x - 32) / 32.0f;
                   const float dy = static_cast<float>(y - 32) / 32.0f;
                   p[0] = unitFloatToByte(1.0f - std::fmin(1.0f, dx * dx + dy * dy));
               }));
    builtinMakeAttenuationTexture();
    Texture2D* grey2D = builtinMake2D(16, 16, kTextureFormatR8G8B8A8, false, false, word(0x80808080u));
    builtinSet(kBuiltinGrey2D, grey2D);
    state.byDimension[3].instanceId = grey2D->getInstanceId();
    builtinMakeVolumes();
    builtinMakeCube();
    // Comes last, so that the sink sees the slots already filled.
    registerBuiltinTextures();
}

void registerBuiltinTextures() {
    BuiltinState& state = builtins();
    if (state.sink == nullptr) {
        return;
    }
    // Position here is the record number and pairs with the same position in kBuiltinNameIds:
    // record 12 is the dither texture with name id 99. Several records share one texture, so the
    // two tables must be changed together.
    const BuiltinSlot records[kBuiltinTextureBindingCount] = {
        kBuiltinWhite, kBuiltinBlack, kBuiltinRedMipMapped, kBuiltinGrey,          kBuiltinGrey,
        kBuiltinRamp,  kBuiltinRamp,  kBuiltinFlatNormal,   kBuiltinBlack,         kBuiltinBlack,
        kBuiltinBlack, kBuiltinBlack, kBuiltinDither,       kBuiltinRandomRotation};
    for (int32_t record = 0; record < kBuiltinTextureBindingCount; ++record) {
        state.sink(record, builtinResolve<Texture>(state.slots[records[record]]), kBuiltinNameIds[record]);
    }
}

void setBuiltinTextureBindingSink(void (*sink)(int32_t record, Texture* texture, int32_t nameId)) {
    builtins().sink = sink;
}

// Saves the sink across the reset, since assigning a fresh state would clear it. The textures are
// not destroyed here; only their ids are dropped. The reseeded generator makes the next rotation
// texture repeat the same angles.
void resetBuiltinTextures() {
    void (*sink)(int32_t, Texture*, int32_t) = builtins().sink;
    builtins() = BuiltinState{};
    builtins().sink = sink;
}

Texture2D* getBuiltinWhiteTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinWhite]);
}
Texture2D* getBuiltinBlackTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinBlack]);
}
Texture2D* getBuiltinAttenuationTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinAttenuation]);
}
Texture2D* getBuiltinFalloffTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinFalloff]);
}
Texture2D* getBuiltinRandomRotationTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinRandomRotation]);
}
Texture2D* getBuiltinRampTexture() {
    return builtinResolve<Texture2D>(builtins().slots[kBuiltinRamp]);
}
// Returns the base type because this one is a volume, not a Texture2D.
Texture* getBuiltinDitherTexture() {
    return builtinResolve<Texture>(builtins().slots[kBuiltinDither]);
}

void getBlackTextureId(TextureId& out) {
    Texture2D* black = getBuiltinBlackTexture();
    out = black != nullptr ? black->textureId : 0;
}

// Accepts -1 to 4 and returns null outside that range. -1 selects the ramp, 2 the grey 2D texture,
// 3 the grey volume and 4 the grey cube.
Texture* getDefaultTextureForDimension(int32_t dimension) {
    const int32_t index = dimension + 1;
    if (index < 0 || index >= 6) {
        return nullptr;
    }
    return builtinResolve<Texture>(builtins().byDimension[index]);
}

} // namespace vireo
