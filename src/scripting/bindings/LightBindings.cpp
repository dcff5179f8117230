// Lights as scripts reach them. The shadow type is the light's option word and the shadow strength, bias,
// softness and softness fade are its four light values; they are stored as given, as are the culling mask
// and the option word. The render mode is the mode word (0 to 2, checked before the receiver). Setters of
// the look go through the light's own setters, which clear the device record and refresh the derived
// values.

#include "scripting/bindings/LightBindings.h"

#include "core/log/Log.h"
#include "gfx/textures/Texture.h"
#include "render/lighting/Light.h"
#include "render/sprites/SpriteSetAsset.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptEntityOperations.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/components/EntityQueries.h"
#include "world/entities/Entity.h"

#include <cstdint>

namespace vireo {

namespace {

Light* lightBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<Light>(self);
}

ManagedArray* lightBindingGetLights(int32_t type, int32_t layer) {
    // The layer counts modulo 32, so layer 33 tests mask bit 1.
    const DynamicArray<Light*> lights =
        findLightsOfType(type, static_cast<int32_t>(static_cast<uint32_t>(layer) & 31u));
    DynamicArray<Object*> objects(kMemLabelTemp);
    for (Light* light : lights) {
        objects.pushBack(light);
    }
    return newWrapperArray(Light::kClassId, objects);
}

int32_t lightBindingType(ManagedObject* self) {
    return lightBindingSelf(self)->type;
}

void lightBindingSetType(ManagedObject* self, int32_t value) {
    lightBindingSelf(self)->setType(value);
}

void lightBindingColor(ManagedObject* self, ColorRGBA* out) {
    *out = lightBindingSelf(self)->color;
}

void lightBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    lightBindingSelf(self)->setColor(*value);
}

float lightBindingIntensity(ManagedObject* self) {
    return lightBindingSelf(self)->intensity;
}

void lightBindingSetIntensity(ManagedObject* self, float value) {
    lightBindingSelf(self)->setIntensity(value);
}

int32_t lightBindingShadowType(ManagedObject* self) {
    return lightBindingSelf(self)->shadows.type;
}

void lightBindingSetShadowType(ManagedObject* self, int32_t value) {
    lightBindingSelf(self)->setShadowType(value);
}

// The four stored shadow values, stored as given.
template <float LightShadowSettings::*Field> float lightBindingShadowValue(ManagedObject* self) {
    return lightBindingSelf(self)->shadows.*Field;
}

template <float LightShadowSettings::*Field>
void lightBindingSetShadowValue(ManagedObject* self, float value) {
    lightBindingSelf(self)->shadows.*Field = value;
}

float lightBindingRange(ManagedObject* self) {
    return lightBindingSelf(self)->range;
}

void lightBindingSetRange(ManagedObject* self, float value) {
    lightBindingSelf(self)->setRange(value);
}

float lightBindingSpotAngle(ManagedObject* self) {
    return lightBindingSelf(self)->spotAngle;
}

void lightBindingSetSpotAngle(ManagedObject* self, float value) {
    lightBindingSelf(self)->setSpotAngle(value);
}

float lightBindingCookieSize(ManagedObject* self) {
    return lightBindingSelf(self)->cookieSize;
}

void lightBindingSetCookieSize(ManagedObject* self, float value) {
    lightBindingSelf(self)->setCookieSize(value);
}

ManagedObject* lightBindingCookie(ManagedObject* self) {
    return bindingWrapperResult(lightBindingSelf(self)->cookie.resolve());
}

void lightBindingSetCookie(ManagedObject* self, ManagedObject* texture) {
    Object* resolved = texture != nullptr ? resolveBindingArgument(texture, Texture::kClassId) : nullptr;
    lightBindingSelf(self)->setCookie(resolved);
}

ManagedObject* lightBindingSpriteSet(ManagedObject* self) {
    Object* set = lightBindingSelf(self)->spriteSet.resolve();
    return bindingWrapperResult(set != nullptr && set->getClassId() == SpriteSetAsset::kClassId ? set
                                                                                                : nullptr);
}

void lightBindingSetSpriteSet(ManagedObject* self, ManagedObject* set) {
    Object* resolved = set != nullptr ? resolveBindingArgument(set, SpriteSetAsset::kClassId) : nullptr;
    lightBindingSelf(self)->setSpriteSet(resolved);
}

int32_t lightBindingRenderMode(ManagedObject* self) {
    return lightBindingSelf(self)->renderMode;
}

void lightBindingSetRenderMode(ManagedObject* self, int32_t value) {
    if (static_cast<uint32_t>(value) > static_cast<uint32_t>(kLightRenderNotPerPixel)) {
        raiseArgumentError("Light.RenderMode: %d is not a render mode (0 to 2)", value);
    }
    lightBindingSelf(self)->setRenderMode(value);
}

uint8_t lightBindingDrawSprite(ManagedObject* self) {
    return bindingBoolResult(lightBindingSelf(self)->drawSprite);
}

void lightBindingSetDrawSprite(ManagedObject* self, uint32_t value) {
    Light* light = lightBindingSelf(self);
    const bool flag = bindingBoolArgument(value);
    if (light->drawSprite == flag) {
        return;
    }
    light->drawSprite = flag;
    light->deviceLightValid = false;
    light->refreshDerived();
}

int32_t lightBindingCullingMask(ManagedObject* self) {
    return static_cast<int32_t>(lightBindingSelf(self)->cullingMask);
}

void lightBindingSetCullingMask(ManagedObject* self, int32_t value) {
    lightBindingSelf(self)->setCullingMask(static_cast<uint32_t>(value));
}

ManagedObject* lightBindingFindWithTag(ManagedString* name) {
    const uint16_t tag = tagIndexFromScriptString(name);
    return bindingWrapperResult(findEntityWithTag(tag));
}

// A light setting that no longer exists: reading and writing it only report.
inline constexpr char kLightRemovedSettingReadText[] =
    "Light.RemovedSetting: this light setting no longer exists; reading it gives nothing";
inline constexpr char kLightRemovedSettingWriteText[] =
    "Light.RemovedSetting: this light setting no longer exists; writing it changes nothing";

void lightBindingReadRemovedSetting() {
    VIREO_REPORT_ERROR(kLightRemovedSettingReadText);
}

void lightBindingWriteRemovedSetting() {
    VIREO_REPORT_ERROR(kLightRemovedSettingWriteText);
}

#define VIREO_LIGHT_BINDING(name, function)                                                                  \
    { name, reinterpret_cast<const void*>(&function) }

const BindingEntry kLightBindingRows[] = {
    VIREO_LIGHT_BINDING("VireoEngine.Light::GetLights", lightBindingGetLights),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_Type", lightBindingType),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_Type", lightBindingSetType),
    VIREO_LIGHT_BINDING("VireoEngine.Light::ReadColorByRef", lightBindingColor),
    VIREO_LIGHT_BINDING("VireoEngine.Light::WriteColorByRef", lightBindingSetColor),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_Intensity", lightBindingIntensity),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_Intensity", lightBindingSetIntensity),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_ShadowKind", lightBindingShadowType),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_ShadowKind", lightBindingSetShadowType),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_ShadowStrength",
                        lightBindingShadowValue<&LightShadowSettings::strength>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_ShadowStrength",
                        lightBindingSetShadowValue<&LightShadowSettings::strength>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_ShadowBias",
                        lightBindingShadowValue<&LightShadowSettings::bias>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_ShadowBias",
                        lightBindingSetShadowValue<&LightShadowSettings::bias>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_ShadowSoftness",
                        lightBindingShadowValue<&LightShadowSettings::softness>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_ShadowSoftness",
                        lightBindingSetShadowValue<&LightShadowSettings::softness>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_ShadowSoftnessFade",
                        lightBindingShadowValue<&LightShadowSettings::softnessFade>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_ShadowSoftnessFade",
                        lightBindingSetShadowValue<&LightShadowSettings::softnessFade>),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_Range", lightBindingRange),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_Range", lightBindingSetRange),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_SpotAngle", lightBindingSpotAngle),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_SpotAngle", lightBindingSetSpotAngle),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_CookieSize", lightBindingCookieSize),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_CookieSize", lightBindingSetCookieSize),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_Cookie", lightBindingCookie),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_Cookie", lightBindingSetCookie),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_SpriteSet", lightBindingSpriteSet),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_SpriteSet", lightBindingSetSpriteSet),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_RenderMode", lightBindingRenderMode),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_RenderMode", lightBindingSetRenderMode),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_DrawsSprite", lightBindingDrawSprite),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_DrawsSprite", lightBindingSetDrawSprite),
    VIREO_LIGHT_BINDING("VireoEngine.Light::get_VisibleLayers", lightBindingCullingMask),
    VIREO_LIGHT_BINDING("VireoEngine.Light::set_VisibleLayers", lightBindingSetCullingMask),
    VIREO_LIGHT_BINDING("VireoEngine.Entity::FindByTag", lightBindingFindWithTag),
    VIREO_LIGHT_BINDING("VireoEngine.Light::ReadRemovedSetting", lightBindingReadRemovedSetting),
    VIREO_LIGHT_BINDING("VireoEngine.Light::WriteRemovedSetting", lightBindingWriteRemovedSetting),
};

#undef VIREO_LIGHT_BINDING

} // namespace

void registerLightBindings() {
    registerBindingRows<kLightBindingRows>();
}

} // namespace vireo
