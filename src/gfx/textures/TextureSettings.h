#pragma once
// TextureSettings: the sampler settings every texture has (filter, anisotropy, mip bias, wrap), stored as
// four 32-bit values in this order in every transfer kind; and the process-wide anisotropy policy that
// decides the anisotropy a texture's settings hand to the device.

#include "gfx/device/DeviceTypes.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

class ConvertingReader;
class TypeTreeBuilder;

inline constexpr int32_t kTextureFilterPoint = 0;
inline constexpr int32_t kTextureFilterBilinear = 1;
inline constexpr int32_t kTextureFilterTrilinear = 2;
inline constexpr int32_t kTextureWrapRepeat = 0;
inline constexpr int32_t kTextureWrapClamp = 1;

// Anisotropic modes: off (every texture 1), per texture (its own level up to the maximum), forced (at
// least the forced minimum).
inline constexpr int32_t kAnisotropicOff = 0;
inline constexpr int32_t kAnisotropicPerTexture = 1;
inline constexpr int32_t kAnisotropicForced = 2;
// What -1 stands for in setAnisotropicLimits.
inline constexpr int32_t kDefaultForcedAnisotropy = 9;
inline constexpr int32_t kDefaultMaximumAnisotropy = 16;

inline constexpr char kTextureSettingsTypeName[] = "TextureSettings";

struct TextureSettings {
    int32_t filterMode = kTextureFilterBilinear;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    int32_t wrapMode = kTextureWrapRepeat;

    // filterMode into 0..2 and wrapMode into 0..1.
    void clamp();
    // setTextureParams on the current device; the anisotropy is 1 for point filtering or level 0, else
    // the level clamped into the current limits. isNonPowerOfTwo does not change what is passed.
    void apply(TextureId texture, int32_t dimension, bool hasMips, int32_t colorSpace,
               bool isNonPowerOfTwo) const;
    // The anisotropy apply passes.
    int32_t effectiveAnisotropy() const;
};
static_assert(sizeof(TextureSettings) == 16, "the settings are four 32-bit values");

// The policy. Changing the mode or the limits re-applies every live texture's settings through the hook
// the texture base installs (none: the values are only stored).
void setAnisotropicMode(int32_t mode);
int32_t getAnisotropicMode();
// -1 stands for 9 (forced minimum) and 16 (maximum).
void setAnisotropicLimits(int32_t forcedMinimum, int32_t maximum);
// The limits apply clamps into; a minimum of 0 or less and a maximum above 16 are reported and stored.
void setAnisotropyLimits(int32_t minimum, int32_t maximum);
void getAnisotropyLimits(int32_t& minimum, int32_t& maximum);
void setTextureSettingsReapplyHook(void (*reapplyAll)());
// Back to mode 0 with the default limits (tests).
void resetAnisotropicPolicy();

// The stored form: a node typed TextureSettings with the four fields in the type-tree kinds, the four
// values in the stream kinds.
inline constexpr char kTextureSettingsFieldFilterMode[] = "filterMode";
inline constexpr char kTextureSettingsFieldAniso[] = "anisoLevel";
inline constexpr char kTextureSettingsFieldMipBias[] = "mipBias";
inline constexpr char kTextureSettingsFieldWrapMode[] = "wrapMode";

template <typename Kind> void transferTextureSettingsValues(Kind& kind, TextureSettings& settings) {
    kind.transfer(settings.filterMode, kTextureSettingsFieldFilterMode);
    kind.transfer(settings.anisoLevel, kTextureSettingsFieldAniso);
    kind.transfer(settings.mipBias, kTextureSettingsFieldMipBias);
    kind.transfer(settings.wrapMode, kTextureSettingsFieldWrapMode);
}
void transferTextureSettingsField(TypeTreeBuilder& builder, TextureSettings& settings, const char* fieldName);
void transferTextureSettingsField(ConvertingReader& reader, TextureSettings& settings, const char* fieldName);
template <typename Kind>
void transferTextureSettingsField(Kind& kind, TextureSettings& settings, const char* fieldName) {
    (void)fieldName;
    transferTextureSettingsValues(kind, settings);
}

} // namespace vireo
