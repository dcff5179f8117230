/*
 * Keeps one scene's fog, ambient, halo, flare, sky and cookie settings and passes them on to the
 * shaders, the graphics device and the lights. The fog setters store a value and run applyFog,
 * which rewrites a single process-wide block of fog constants, so the settings object applied last
 * decides what shaders read. Halo and flare setters instead make the loaded lights recompute their
 * derived values. Loading fills the fields through transfer, and awake then pushes the result. The
 * built-in spot cookie is cached outside the object and must be forgotten through
 * resetSpotCookieCache when the resources go away.
 */
#include "render/lighting/SceneRenderSettings.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/Texture2D.h"
#include "render/BuiltinTextureBindings.h"
#include "render/lighting/Light.h"
#include "resources/BuiltinResources.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/ManagerTable.h"

#include <cmath>

namespace vireo {

namespace {

// Shared by all settings objects and handed out by reference, so it holds whatever applyFog wrote
// last.
SceneFogConstants gSceneFogConstants;
int32_t gBuiltinSpotCookieId = 0;
// Separates "not searched yet" from "searched and not found", since the cached id is 0 in both
// cases.
bool gBuiltinSpotCookieLooked = false;

float renderSettingsClamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// Taking the array by reference fixes its length at four when compiling, so a shorter vector
// cannot be passed.
void renderSettingsFill(float (&vector)[4], float value) {
    for (float& v : vector) {
        v = value;
    }
}

// Lets scenes stored under the older field name still load their colour into ambientColor;
// dropping it would leave such scenes with the default.
void renderSettingsClassInitialize() {
    registerRenamedField(SceneRenderSettings::kClassName, SceneRenderSettings::kOldAmbientFieldName,
                         "ambientColor");
}

// The built-in textures are the scene's fall-backs: made once the graphics device exists and entered into
// the shaders' built-in bindings, where the property look-ups and the unset texture units find them.
void renderSettingsAfterGraphics() {
    installBuiltinTextureBindings();
    createBuiltinTextures();
}

// The objects go with every other object at shutdown; only the references are left to forget, so that a
// later start makes them again, and the built-in bindings are cleared of the device textures that went.
void renderSettingsClassCleanup() {
    // Undoes renderSettingsAfterGraphics in reverse order: textures first, then the bindings.
    resetBuiltinTextures();
    uninstallBuiltinTextureBindings();
}

} // namespace

SceneFogConstants& getSceneFogConstants() {
    return gSceneFogConstants;
}

SceneRenderSettings::SceneRenderSettings(MemoryLabel label, ObjectCreationMode mode)
    : SceneSettingsManager(label, mode) {}

Object* SceneRenderSettings::create(MemoryLabel label, ObjectCreationMode mode) {
    (void)label;
    return VIREO_NEW(SceneRenderSettings, kMemLabelSceneRenderSettings, kMemLabelSceneRenderSettings, mode);
}

// Writes the fields directly rather than through the setters, so nothing reaches the shaders or
// lights until awake or a setter runs.
void SceneRenderSettings::reset() {
    SceneSettingsManager::reset();
    ambientColor = {kDefaultAmbientGrey, kDefaultAmbientGrey, kDefaultAmbientGrey, 1.0f};
    haloStrength = kDefaultFogGrey;
    flareStrength = 1.0f;
    flareFadeSpeed = kDefaultFlareFadeSpeed;
    fogEnabled = 0;
    fogMode = kDefaultFogMode;
    fogColor = {kDefaultFogGrey, kDefaultFogGrey, kDefaultFogGrey, 1.0f};
    fogStartDistance = 0.0f;
    fogEndDistance = kDefaultFogEndDistance;
    fogDensity = kDefaultFogDensity;
    spotCookie = ObjectReference();
    haloTexture = ObjectReference();
    skyMaterial = ObjectReference();
}

void SceneRenderSettings::validate() {
    fogDensity = renderSettingsClamp01(fogDensity);
    haloStrength = renderSettingsClamp01(haloStrength);
}

void SceneRenderSettings::awake(int32_t mode) {
    SceneSettingsManager::awake(mode);
    applyFog();
    // With no device, this step alone is skipped; the fog push before it and the light refresh
    // after it do not depend on this check.
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->disableLights(0);
    }
    // Modes 0 and 2 refresh the lights, modes 1 and 3 do not, because bit 0 alone is tested.
    if ((mode & 1) == 0) {
        refreshAllLights();
    }
}

void SceneRenderSettings::setFogColor(const ColorRGBA& value) {
    fogColor = value;
    applyFog();
}

void SceneRenderSettings::setFogEnabled(bool value) {
    fogEnabled = value ? 1 : 0;
    applyFog();
}

void SceneRenderSettings::setFogMode(int32_t value) {
    fogMode = value;
    applyFog();
}

void SceneRenderSettings::setFogDensity(float value) {
    fogDensity = value;
    applyFog();
}

void SceneRenderSettings::setFogStartDistance(float value) {
    fogStartDistance = value;
    applyFog();
}

void SceneRenderSettings::setFogEndDistance(float value) {
    fogEndDistance = value;
    applyFog();
}

void SceneRenderSettings::setAmbientColor(const ColorRGBA& value) {
    ambientColor = value;
    applyFog();
}

void SceneRenderSettings::setHaloStrength(float value) {
    haloStrength = value;
    refreshAllLights();
}

void SceneRenderSettings::setFlareStrength(float value) {
    flareStrength = value;
    refreshAllLights();
}

void SceneRenderSettings::setFlareFadeSpeed(float value) {
    flareFadeSpeed = value;
    refreshAllLights();
}

// Keeps the instance id rather than the pointer; null is stored as id 0, meaning no material.
void SceneRenderSettings::setSkyMaterial(Object* material) {
    skyMaterial.instanceId = material != nullptr ? material->getInstanceId() : 0;
}

// Turning fog off leaves the stored fields alone, so switching it on again brings back the same
// look. With fogEnabled 0 and fogMode 3, the shaders get mode 0, start 0, end 10000 and density 0.
// The range stays non-empty even then, and the colour is written in both cases.
void SceneRenderSettings::applyFog() const {
    const int32_t mode = fogEnabled != 0 ? fogMode : 0;
    SceneFogConstants& fog = getSceneFogConstants();
    fog.mode = mode;
    setSceneFogMode(mode);
    renderSettingsFill(fog.start, mode == 0 ? kFogOffStart : fogStartDistance);
    renderSettingsFill(fog.end, mode == 0 ? kFogOffEnd : fogEndDistance);
    renderSettingsFill(fog.density, mode == 0 ? 0.0f : fogDensity);
    fog.color = colorToActiveColorSpace(fogColor);
}

void SceneRenderSettings::applyAmbient() const {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // The colour space conversion comes before the factor, so the factor scales the converted
    // components, alpha included.
    const ColorRGBA c = colorToActiveColorSpace(ambientColor);
    device->setAmbient({c.r * kAmbientDeviceFactor, c.g * kAmbientDeviceFactor, c.b * kAmbientDeviceFactor,
                        c.a * kAmbientDeviceFactor});
}

// Uses the squared exponential curve whatever fogMode says. With the default density 0.01, a
// distance of 100 gives x = 1 and a fog amount of about 0.63; at 300, x = 3 and the amount is
// above 0.999.
float SceneRenderSettings::computeFogAmount(float distance) const {
    if (fogEnabled == 0) {
        return 0.0f;
    }
    const float x = fogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

// One body serves every transfer kind, so the sequence of calls is also the stored field order;
// moving, adding or removing a line changes the layout of stored data. unstoredWord is
// deliberately absent from the sequence.
template <typename Kind> void SceneRenderSettings::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
    kind.transfer(fogEnabled, "fogEnabled", 0x800);
    // fogEnabled takes a single byte, so the stream is realigned before the wider fields that
    // follow.
    kind.align();
    transferValueField(kind, fogColor, "fogColor", 0x800);
    kind.transfer(fogMode, "fogMode", 0x800);
    kind.transfer(fogDensity, "fogDensity", 0x800);
    kind.transfer(fogStartDistance, "fogStartDistance", 0x800);
    kind.transfer(fogEndDistance, "fogEndDistance", 0x800);
    transferValueField(kind, ambientColor, "ambientColor", 0x800);
    transferObjectReferenceField(kind, skyMaterial, "skyMaterial", "ObjectReference<Material>", 0x800);
    kind.transfer(haloStrength, "haloStrength");
    kind.transfer(flareStrength, "flareStrength");
    kind.transfer(flareFadeSpeed, "flareFadeSpeed");
    transferObjectReferenceField(kind, haloTexture, "haloTexture", "ObjectReference<Texture2D>");
    transferObjectReferenceField(kind, spotCookie, "spotCookie", "ObjectReference<Texture2D>");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SceneRenderSettings, SceneRenderSettings::kClassName);

// The cast is unchecked and relies on this manager slot holding nothing but a SceneRenderSettings;
// an empty slot gives null.
SceneRenderSettings* getSceneRenderSettings() {
    return static_cast<SceneRenderSettings*>(getManagerFromTable(kManagerSlotSceneRender));
}

Object* getSpotCookieOrDefault() {
    if (SceneRenderSettings* settings = getSceneRenderSettings()) {
        if (Object* cookie = resolveStored<Texture2D>(settings->spotCookie, settings, "spotCookie")) {
            return cookie;
        }
    }
    if (!gBuiltinSpotCookieLooked) {
        if (BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
            // Set only once the index exists, so a call made too early leaves the search open for
            // a later one. After that, even a failed search is not repeated until
            // resetSpotCookieCache.
            gBuiltinSpotCookieLooked = true;
            Object* found = index->find(Texture2D::kClassId, kBuiltinSpotCookieName);
            gBuiltinSpotCookieId = found != nullptr ? found->getInstanceId() : 0;
        }
    }
    // The cache holds an id and resolves it on every call, so no pointer to the texture is kept
    // between calls.
    return gBuiltinSpotCookieId != 0 ? ObjectReference::resolve(gBuiltinSpotCookieId) : nullptr;
}

void resetSpotCookieCache() {
    gBuiltinSpotCookieLooked = false;
    gBuiltinSpotCookieId = 0;
}

// Searches all loaded lights on every call, so changing several halo or flare values in a row
// repeats the whole search each time.
void refreshAllLights() {
    DynamicArray<Object*> lights(kMemLabelTemp);
    findObjectsOfClass(Light::kClassId, &lights, false);
    for (Object* object : lights) {
        // The cast relies on the search above having asked for the Light class.
        static_cast<Light*>(object)->refreshDerived();
    }
}

void registerSceneRenderSettingsClassRecord() {
    if (findClassRecord(SceneSettingsManager::kClassId) == nullptr) {
        registerSceneSettingsManagerClass();
    }
    // The record names its base class by id, which is why the base is registered first.
    addClassRecord(SceneRenderSettings::kClassId, SceneSettingsManager::kClassId,
                   SceneRenderSettings::kClassName, static_cast<int32_t>(sizeof(SceneRenderSettings)),
                   &SceneRenderSettings::create, false);
}

// Only hands over the callbacks; the record, the renamed field and the built-in textures come
// about when those callbacks are run.
void registerSceneRenderSettingsClass() {
    registerClassCallbacks(SceneRenderSettings::kClassId, registerSceneRenderSettingsClassRecord,
                           renderSettingsClassInitialize, renderSettingsAfterGraphics,
                           renderSettingsClassCleanup);
}

} // namespace vireo
