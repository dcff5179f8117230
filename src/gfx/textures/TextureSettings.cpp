/*
 * Keeps one process-wide anisotropy policy and turns a texture's own settings into the sampler
 * parameters sent to the graphics device. The mode and the configured range are folded into a pair
 * of effective limits, which effectiveAnisotropy reads whenever apply runs. A change of mode or
 * range first rewrites those limits and then calls the installed hook, so that textures already on
 * the device can pick up the new values. The transfer functions at the end wrap the four stored
 * values in a named node or field.
 */
#include "gfx/textures/TextureSettings.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "serialize/ConvertingReader.h"
#include "serialize/TypeTree.h"

#include <algorithm>

namespace vireo {

namespace {

// forcedMinimum and maximum are the configured range and survive a change of mode; limitMin and
// limitMax are derived from them by settingsApplyModeLimits and are what textures are clamped
// into.
struct AnisotropicPolicy {
    int32_t mode = kAnisotropicOff;
    int32_t forcedMinimum = kDefaultForcedAnisotropy;
    int32_t maximum = kDefaultMaximumAnisotropy;
    int32_t limitMin = 1;
    int32_t limitMax = 1;
    void (*reapplyAll)() = nullptr;
};

AnisotropicPolicy& settingsPolicy() {
    static AnisotropicPolicy policy;
    return policy;
}

// The limits must be stored before the hook runs, because re-applying a texture reads them through
// effectiveAnisotropy.
void settingsApplyModeLimits() {
    AnisotropicPolicy& policy = settingsPolicy();
    switch (policy.mode) {
    case kAnisotropicPerTexture:
        setAnisotropyLimits(1, policy.maximum);
        break;
    case kAnisotropicForced:
        setAnisotropyLimits(policy.forcedMinimum, policy.maximum);
        break;
    // A mode that is neither per texture nor forced lands here and pins every level to 1.
    default:
        setAnisotropyLimits(1, 1);
        break;
    }
    if (policy.reapplyAll != nullptr) {
        policy.reapplyAll();
    }
}

} // namespace

void TextureSettings::clamp() {
    filterMode = std::clamp(filterMode, kTextureFilterPoint, kTextureFilterTrilinear);
    wrapMode = std::clamp(wrapMode, kTextureWrapRepeat, kTextureWrapClamp);
}

// With forced limits 9 and 16, level 4 gives 9, level 12 stays 12 and level 20 gives 16. Level 0
// gives 1 even when forced, since it leaves before the limits are read.
int32_t TextureSettings::effectiveAnisotropy() const {
    if (anisoLevel == 0 || filterMode == kTextureFilterPoint) {
        return 1;
    }
    const AnisotropicPolicy& policy = settingsPolicy();
    return std::max(policy.limitMin, std::min(anisoLevel, policy.limitMax));
}

void TextureSettings::apply(TextureId texture, int32_t dimension, bool hasMips, int32_t colorSpace,
                            bool isNonPowerOfTwo) const {
    (void)isNonPowerOfTwo;
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->setTextureParams(texture, dimension, filterMode, wrapMode, effectiveAnisotropy(), hasMips,
                             colorSpace);
}

void setAnisotropicMode(int32_t mode) {
    AnisotropicPolicy& policy = settingsPolicy();
    if (policy.mode == mode) {
        return;
    }
    policy.mode = mode;
    settingsApplyModeLimits();
}

int32_t getAnisotropicMode() {
    return settingsPolicy().mode;
}

void setAnisotropicLimits(int32_t forcedMinimum, int32_t maximum) {
    AnisotropicPolicy& policy = settingsPolicy();
    // -1 is resolved before the comparison, so passing -1 while the default is in force counts as
    // no change and the hook is not called.
    const int32_t newMinimum = forcedMinimum == -1 ? kDefaultForcedAnisotropy : forcedMinimum;
    const int32_t newMaximum = maximum == -1 ? kDefaultMaximumAnisotropy : maximum;
    if (newMinimum == policy.forcedMinimum && newMaximum == policy.maximum) {
        return;
    }
    policy.forcedMinimum = newMinimum;
    policy.maximum = newMaximum;
    settingsApplyModeLimits();
}

// Does not call the hook, and the values last only until the next change of mode or range derives
// the limits again.
void setAnisotropyLimits(int32_t minimum, int32_t maximum) {
    if (minimum <= 0) {
        VIREO_REPORT_ERROR("Texture anisotropy: the lowest level must be at least 1");
    }
    if (maximum > kDefaultMaximumAnisotropy) {
        VIREO_REPORT_ERROR("Texture anisotropy: the highest level may not exceed 16");
    }
    AnisotropicPolicy& policy = settingsPolicy();
    policy.limitMin = minimum;
    policy.limitMax = maximum;
}

void getAnisotropyLimits(int32_t& minimum, int32_t& maximum) {
    minimum = settingsPolicy().limitMin;
    maximum = settingsPolicy().limitMax;
}

void setTextureSettingsReapplyHook(void (*reapplyAll)()) {
    settingsPolicy().reapplyAll = reapplyAll;
}

void resetAnisotropicPolicy() {
    // The hook is carried across the reset because assigning a fresh policy would clear it; it is
    // not called here.
    void (*hook)() = settingsPolicy().reapplyAll;
    settingsPolicy() = AnisotropicPolicy{};
    settingsPolicy().reapplyAll = hook;
}

void transferTextureSettingsField(TypeTreeBuilder& builder, TextureSettings& settings,
                                  const char* fieldName) {
    builder.beginNode(fieldName, kTextureSettingsTypeName, &settings, 0);
    transferTextureSettingsValues(builder, settings);
    builder.endNode();
}

void transferTextureSettingsField(ConvertingReader& reader, TextureSettings& settings,
                                  const char* fieldName) {
    // endField pairs only with a successful begin, so a false result skips the values and the
    // close together.
    if (reader.beginFieldOrConvert(&settings, fieldName, kTextureSettingsTypeName)) {
        transferTextureSettingsValues(reader, settings);
        reader.endField();
    }
}

} // namespace vireo
