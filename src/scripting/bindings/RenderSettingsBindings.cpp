// Scene render settings, quality levels and lightmap settings as scripts reach them. Every setter goes
// through the owning object's setter, which stores and re-applies (fog and ambient to the device, halo and
// flare values to every light, texture and detail settings or the screen mode for the quality level).
// Without the owning object a getter answers the object's defaults and a setter does nothing.

#include "scripting/bindings/RenderSettingsBindings.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/textures/LightmapTable.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "math/Color.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/Vector.h"
#include "render/lighting/SceneRenderSettings.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <algorithm>
#include <cstdint>

namespace vireo {

namespace {

// The script value of an active render surface: the active target's instance id and the surface.
struct SettingsBufferRecord {
    // 0 together with a null surface stands for no active target. The script side receives the
    // whole record through a pointer, so the order and sizes of these fields have to match its own
    // struct.
    int32_t instanceId;
    RenderSurfaceHandle surface;
};

// The highest mode lightmapSettingsSetMode accepts. Its error text spells out the range by hand,
// so the two change together.
constexpr int32_t kMaxLightmapMode = 3;

// A field of the scene render settings; the class default while there is none.
template <typename T, T SceneRenderSettings::*Field> T settingsBindingSceneField() {
    // The settings object is looked up on each call and no pointer to it is kept, so a getter
    // follows whichever object is current.
    const SceneRenderSettings* settings = getSceneRenderSettings();
    if (settings == nullptr) {
        // T{} is zero for the uint8_t, int32_t and float fields read through this template, so the
        // fog density, for example, reads 0 without a settings object.
        return T{};
    }
    return settings->*Field;
}

// The setter is a template argument, so each instantiation is a plain function whose address a
// table row can hold. The getter template reads the field directly, while writes take this path so
// that the object can act on the change.
template <typename T, void (SceneRenderSettings::*Setter)(T)> void settingsBindingSetScene(T value) {
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        (settings->*Setter)(value);
    }
}

uint8_t settingsBindingFogEnabled() {
    // The flag is stored as a byte; the comparison turns a nonzero byte into true before the
    // result is converted for the script.
    return bindingBoolResult(settingsBindingSceneField<uint8_t, &SceneRenderSettings::fogEnabled>() != 0);
}

void settingsBindingSetFogEnabled(uint32_t value) {
    settingsBindingSetScene<bool, &SceneRenderSettings::setFogEnabled>(bindingBoolArgument(value));
}

// Colours have their own functions because they travel by pointer, while the templates above pass
// plain values. The output is written on both paths, as all zeros (alpha too) without a settings
// object.
void settingsBindingFogColor(ColorRGBA* out) {
    const SceneRenderSettings* settings = getSceneRenderSettings();
    *out = settings != nullptr ? settings->fogColor : ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
}

// The pointer is read only when a settings object exists; otherwise the colour is dropped.
void settingsBindingSetFogColor(const ColorRGBA* value) {
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        settings->setFogColor(*value);
    }
}

void settingsBindingAmbientColor(ColorRGBA* out) {
    const SceneRenderSettings* settings = getSceneRenderSettings();
    *out = settings != nullptr ? settings->ambientColor : ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
}

void settingsBindingSetAmbientColor(const ColorRGBA* value) {
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        settings->setAmbientColor(*value);
    }
}

// ---- quality levels ----

int32_t qualitySettingsCurrentIndex() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    // 0 is also the index of the first level, so a script can't tell a missing level list from
    // that level being current.
    return levels != nullptr ? levels->currentIndex : 0;
}

// The script chooses here whether the expensive changes are applied with the level;
// qualitySettingsSetLevelApplied is the form without that choice.
void qualitySettingsSetLevel(int32_t level, uint32_t applyExpensive) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        levels->setCurrentLevel(level, bindingBoolArgument(applyExpensive));
    }
}

// A property setter carries just the value, so this row has no flag to pass on and asks for the
// expensive changes each time.
void qualitySettingsSetLevelApplied(int32_t level) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        levels->setCurrentLevel(level, true);
    }
}

void qualitySettingsIncrease(uint32_t applyExpensive) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        // The new index goes on without a range check: from the last of 6 levels (index 5) this
        // asks for 6. Keeping the index within the list is left to setCurrentLevel.
        levels->setCurrentLevel(levels->currentIndex + 1, bindingBoolArgument(applyExpensive));
    }
}

void qualitySettingsDecrease(uint32_t applyExpensive) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        // Likewise unchecked at the lower end: from level 0 this asks for -1.
        levels->setCurrentLevel(levels->currentIndex - 1, bindingBoolArgument(applyExpensive));
    }
}

// The current level's field after its setter ran; 0 without a level.
int32_t qualitySettingsStoredInt(int32_t QualityLevel::*field) {
    // Both the level list and its current level may be null, and each is tested before the field
    // is read. The member pointer lets one function serve the two shadow setters that report back
    // what was stored.
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->*field : 0;
}

int32_t qualitySettingsSetShadowMode(int32_t value) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        // Only 0 and 1 get through: 7 is stored as 1 and -3 as 0.
        levels->setShadowFitMode(std::clamp(value, 0, 1));
    }
    // Returns what the level holds now and not the argument, so the script sees the clamped value.
    // Without a level list the answer is 0, whatever was asked for.
    return qualitySettingsStoredInt(&QualityLevel::shadowFitMode);
}

int32_t qualitySettingsSetShadowCascades(int32_t value) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        // Unlike the shadow mode, the count isn't clamped here. If the setter stores another
        // number than the one asked for, the return value below shows it.
        levels->setShadowSplitCount(value);
    }
    return qualitySettingsStoredInt(&QualityLevel::shadowSplitCount);
}

// Serves the level setters that take one number and report nothing back. The value goes on
// unchanged, so a limit on it has to be kept by the setter itself.
template <typename T, void (GraphicsQualityLevels::*Setter)(T)> void qualitySettingsSet(T value) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        (levels->*Setter)(value);
    }
}

void qualitySettingsSetShaderPassFlag(uint32_t value) {
    if (GraphicsQualityLevels* levels = getGraphicsQualityLevels()) {
        // The setter takes a number, so the script's boolean becomes 1 or 0 here; that conversion
        // keeps this row from using the template above.
        levels->setSceneFeatureSwitch(bindingBoolArgument(value) ? 1 : 0);
    }
}

// The limit is read from the graphics device, not from the current quality level, so changing the
// level list alone doesn't change it. 0 means there is no device.
int32_t qualitySettingsMaxBufferedFrames() {
    const GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->maxBufferedFrames : 0;
}

// The colour space the project asks for, whatever the device can do;
// qualitySettingsActiveColorSpace adds the device test.
int32_t qualitySettingsProjectColorSpace() {
    const ApplicationSettings* settings = getApplicationSettings();
    return settings != nullptr ? settings->colorSpace : kColorSpaceGamma;
}

// The project's colour space where the device reads and writes sRGB, else gamma.
int32_t qualitySettingsActiveColorSpace() {
    const GraphicsCaps& caps = getGraphicsCaps();
    // All three conditions must hold: a device whose textures support sRGB but whose framebuffer
    // doesn't still gives gamma, even for a linear project. The caps reference is taken before the
    // device is tested, so getGraphicsCaps has to work without a device.
    if (getGraphicsDevice() == nullptr || caps.hasSRGBFramebuffer == 0 || caps.hasSRGBTextures == 0) {
        return kColorSpaceGamma;
    }
    return qualitySettingsProjectColorSpace();
}

// ---- render surfaces ----

void settingsBindingActiveSurface(SettingsBufferRecord* out, bool color) {
    *out = SettingsBufferRecord{0, nullptr};
    // The record was cleared first, so the early return below leaves a valid "no target" value and
    // not whatever the caller's memory held.
    GraphicsDevice* device = getGraphicsDevice();
    RenderTargetTexture* target = getActiveRenderTarget();
    // Both are needed: the target gives the instance id and the device gives the surface.
    if (device == nullptr || target == nullptr) {
        return;
    }
    out->instanceId = target->getInstanceId();
    // Index 0 is the first colour surface; with several bound at once, the others can't be reached
    // through this record. There is one depth surface, so it takes no index.
    out->surface = color ? device->getActiveRenderColorSurface(0) : device->getActiveRenderDepthSurface();
}

// The script passes only the output record, so this row and the depth row each fix the flag that
// selects the surface.
void settingsBindingActiveColorSurface(SettingsBufferRecord* out) {
    settingsBindingActiveSurface(out, true);
}

void settingsBindingActiveDepthSurface(SettingsBufferRecord* out) {
    settingsBindingActiveSurface(out, false);
}

// The device query of the settings unit: the kind of renderer the device is (0 without a device).
int32_t settingsBindingDeviceQuery() {
    const GraphicsDevice* device = getGraphicsDevice();
    // The enumerator's number goes to scripts as it is, so renumbering the renderer types would
    // change what scripts read.
    return device != nullptr ? static_cast<int32_t>(device->rendererType) : 0;
}

// ---- lightmaps ----

int32_t lightmapSettingsMode() {
    const LightmapTable* table = getLightmapTable();
    // The fallback is mode 1, while the second mode below falls back to 0.
    return table != nullptr ? table->lightmapMode : 1;
}

void lightmapSettingsSetMode(int32_t mode) {
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails just
    // as 4 does. The test comes before the table lookup, so a bad mode raises the error even when
    // there is no table.
    if (static_cast<uint32_t>(mode) > static_cast<uint32_t>(kMaxLightmapMode)) {
        raiseArgumentError("LightmapTable.Mode: %d is not a lightmap mode (0 to 3)", mode);
    }
    if (LightmapTable* table = getLightmapTable()) {
        // The mode is written straight into the field, so nothing is re-applied at this point,
        // unlike the scene and quality setters above.
        table->lightmapMode = mode;
    }
}

// Scripts can read this mode but not set it: the rows below give it a getter only.
int32_t lightmapSettingsSecondMode() {
    const LightmapTable* table = getLightmapTable();
    return table != nullptr ? table->secondaryMode : 0;
}

ManagedObject* lightmapSettingsLightProbes() {
    const LightmapTable* table = getLightmapTable();
    // An instance id of 0 means no probe set is assigned; the script then gets null without a
    // lookup.
    if (table == nullptr || table->lightProbeSet.instanceId == 0) {
        return nullptr;
    }
    // The table keeps an id and not a pointer, so the object is resolved anew on each call and
    // then turned into its script wrapper.
    return bindingWrapperResult(ObjectReference::resolve(table->lightProbeSet.instanceId));
}

// The mouse cursor from a texture (null: the default cursor) with its hot spot, in hardware or software mode.
void settingsBindingSetCursor(ManagedObject* texture, const Vector2* hotSpot, int32_t mode) {
    // The hot spot is read even when the texture is null, so the caller must pass a valid vector
    // for the default cursor too.
    getShellBindingServices().setCursor(resolveBindingArgument<Texture2D>(texture), hotSpot->x, hotSpot->y,
                                        mode);
}

// The prefix joins each name as adjacent string literals. A template instance needs its own
// parentheses in a row, because the preprocessor would split it at its comma. The cast drops the
// function's signature, so the compiler can't notice when a function and its script declaration
// disagree on their arguments.
#define VIREO_SETTINGS_BINDING(name, function)                                                               \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

// Each row holds its name and function together, so reordering rows can't pair them wrongly. No
// null row closes the array; its length is known from the count checked below.
const BindingEntry kRenderSettingsBindingRows[] = {
    VIREO_SETTINGS_BINDING("MousePointer::SetImageByRef", settingsBindingSetCursor),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FogEnabled", settingsBindingFogEnabled),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FogEnabled", settingsBindingSetFogEnabled),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FogMode",
                           (settingsBindingSceneField<int32_t, &SceneRenderSettings::fogMode>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FogMode",
                           (settingsBindingSetScene<int32_t, &SceneRenderSettings::setFogMode>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::ReadFogColorByRef", settingsBindingFogColor),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::WriteFogColorByRef", settingsBindingSetFogColor),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FogDensity",
                           (settingsBindingSceneField<float, &SceneRenderSettings::fogDensity>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FogDensity",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setFogDensity>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FogStartDistance",
                           (settingsBindingSceneField<float, &SceneRenderSettings::fogStartDistance>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FogStartDistance",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setFogStartDistance>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FogEndDistance",
                           (settingsBindingSceneField<float, &SceneRenderSettings::fogEndDistance>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FogEndDistance",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setFogEndDistance>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::ReadAmbientColorByRef", settingsBindingAmbientColor),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::WriteAmbientColorByRef", settingsBindingSetAmbientColor),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_HaloStrength",
                           (settingsBindingSceneField<float, &SceneRenderSettings::haloStrength>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_HaloStrength",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setHaloStrength>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FlareStrength",
                           (settingsBindingSceneField<float, &SceneRenderSettings::flareStrength>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FlareStrength",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setFlareStrength>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::get_FlareFadeSpeed",
                           (settingsBindingSceneField<float, &SceneRenderSettings::flareFadeSpeed>)),
    VIREO_SETTINGS_BINDING("SceneRenderSettings::set_FlareFadeSpeed",
                           (settingsBindingSetScene<float, &SceneRenderSettings::setFlareFadeSpeed>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::GetQualityLevel", qualitySettingsCurrentIndex),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetQualityLevel", qualitySettingsSetLevel),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::set_CurrentLevel", qualitySettingsSetLevelApplied),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::IncreaseLevel", qualitySettingsIncrease),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::DecreaseLevel", qualitySettingsDecrease),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetShadowMode", qualitySettingsSetShadowMode),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetShadowCascades", qualitySettingsSetShadowCascades),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetShadowDistance",
                           (qualitySettingsSet<float, &GraphicsQualityLevels::setShadowRange>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetTextureQuality",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setTextureMipLimit>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetAnisotropicMode",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setAnisotropicMode>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetLodBias",
                           (qualitySettingsSet<float, &GraphicsQualityLevels::setLodBias>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetMaximumLodLevel",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setMaximumLodLevel>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetParticleBudget",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setParticleBudget>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetShaderPassFlag", qualitySettingsSetShaderPassFlag),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::get_MaxBufferedFrames", qualitySettingsMaxBufferedFrames),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetVSyncCount",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setVsyncCount>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetAntiAliasing",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setAntiAliasingSamples>)),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::get_DesiredColorSpace", qualitySettingsProjectColorSpace),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::get_ActiveColorSpace", qualitySettingsActiveColorSpace),
    VIREO_SETTINGS_BINDING("CurrentQualityLevel::SetBoneWeights",
                           (qualitySettingsSet<int32_t, &GraphicsQualityLevels::setSkinWeightsPerVertex>)),
    VIREO_SETTINGS_BINDING("Drawing::DrawProcedural", drawProcedural),
    VIREO_SETTINGS_BINDING("Drawing::GetActiveColorBufferByRef", settingsBindingActiveColorSurface),
    VIREO_SETTINGS_BINDING("Drawing::GetActiveDepthBufferByRef", settingsBindingActiveDepthSurface),
    VIREO_SETTINGS_BINDING("Drawing::get_DeviceRendererKind", settingsBindingDeviceQuery),
    VIREO_SETTINGS_BINDING("LightmapTable::get_Mode", lightmapSettingsMode),
    VIREO_SETTINGS_BINDING("LightmapTable::set_Mode", lightmapSettingsSetMode),
    VIREO_SETTINGS_BINDING("LightmapTable::get_SecondMode", lightmapSettingsSecondMode),
    VIREO_SETTINGS_BINDING("LightmapTable::get_LightProbes", lightmapSettingsLightProbes),
};

#undef VIREO_SETTINGS_BINDING

} // namespace

// Adding or removing a row fails to compile until the count constant is changed with it.
static_assert(sizeof(kRenderSettingsBindingRows) / sizeof(kRenderSettingsBindingRows[0]) ==
              kRenderSettingsBindingCount);

// The array's length is lost in the returned pointer, so a caller has to stop after
// kRenderSettingsBindingCount rows. The rows have static storage, and the pointer stays valid
// while the program runs.
const BindingEntry* getRenderSettingsBindingRows() {
    return kRenderSettingsBindingRows;
}

} // namespace vireo
