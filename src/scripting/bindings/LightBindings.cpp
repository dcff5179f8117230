// Lights as scripts reach them. The shadow type is the light's option word and the shadow strength, bias,
// softness and softness fade are its four light values; they are stored as given, as are the culling mask
// and the option word. The render mode is the mode word (0 to 2, checked before the receiver). Setters of
// the look go through the light's own setters, which clear the device record and refresh the derived
// values. The small unit beside it reads and sets the enable switch of any enable-able component and
// answers the main camera and the screen size.

#include "scripting/bindings/LightBindings.h"

#include "core/log/Log.h"
#include "gfx/textures/Texture.h"
#include "render/Camera.h"
#include "render/lighting/Light.h"
#include "render/sprites/SpriteSetAsset.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptEntityOperations.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "world/EnableableComponent.h"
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

// ---- the small unit ----

EnableableComponent* smallBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<EnableableComponent>(self);
}

uint8_t smallBindingEnabled(ManagedObject* self) {
    return bindingBoolResult(smallBindingSelf(self)->isEnabled());
}

void smallBindingSetEnabled(ManagedObject* self, uint32_t value) {
    smallBindingSelf(self)->setEnabled(bindingBoolArgument(value));
}

uint8_t smallBindingActive(ManagedObject* self) {
    return bindingBoolResult(smallBindingSelf(self)->isActive());
}

ManagedObject* smallBindingMainCamera() {
    return bindingWrapperResult(findMainCamera());
}

float smallBindingScreenWidth() {
    const ShellBindingServices& shell = getShellBindingServices();
    return shell.hasScreen() ? static_cast<float>(shell.screenWidth()) : 0.0f;
}

float smallBindingScreenHeight() {
    const ShellBindingServices& shell = getShellBindingServices();
    return shell.hasScreen() ? static_cast<float>(shell.screenHeight()) : 0.0f;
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
};

const BindingEntry kSmallBindingRows[] = {
    VIREO_LIGHT_BINDING("VireoEngine.EnableableComponent::get_Enabled", smallBindingEnabled),
    VIREO_LIGHT_BINDING("VireoEngine.EnableableComponent::set_Enabled", smallBindingSetEnabled),
    VIREO_LIGHT_BINDING("VireoEngine.EnableableComponent::get_IsActiveAndEnabled", smallBindingActive),
    VIREO_LIGHT_BINDING("VireoEngine.Camera::get_Primary", smallBindingMainCamera),
    VIREO_LIGHT_BINDING("VireoEngine.Screen::get_WindowWidth", smallBindingScreenWidth),
    VIREO_LIGHT_BINDING("VireoEngine.Screen::get_WindowHeight", smallBindingScreenHeight),
};

#undef VIREO_LIGHT_BINDING

// Copies a unit's rows into the two parallel arrays (ended by a null name) that the runtime takes.
template <size_t N>
void lightBindingsRegister(const BindingEntry (&rows)[N], const char* (&names)[N + 1],
                           const void* (&functions)[N + 1]) {
    for (size_t i = 0; i < N; ++i) {
        names[i] = rows[i].name;
        functions[i] = rows[i].function;
    }
    registerBindingTable(names, functions);
}

constexpr size_t kLightBindingCount = sizeof(kLightBindingRows) / sizeof(kLightBindingRows[0]);
constexpr size_t kSmallBindingCount = sizeof(kSmallBindingRows) / sizeof(kSmallBindingRows[0]);

} // namespace

void registerLightBindings() {
    static const char* names[kLightBindingCount + 1] = {};
    static const void* functions[kLightBindingCount + 1] = {};
    lightBindingsRegister(kLightBindingRows, names, functions);
}

void registerSmallBindings() {
    static const char* names[kSmallBindingCount + 1] = {};
    static const void* functions[kSmallBindingCount + 1] = {};
    lightBindingsRegister(kSmallBindingRows, names, functions);
}

} // namespace vireo
