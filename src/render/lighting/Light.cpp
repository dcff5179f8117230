/*
 * Turns a light's stored settings and its owner's transform into what rendering uses: list
 * membership, sprites, a device light record and shader values. Enabling caches the transform,
 * links the light into the global list and adds its sprites; disabling undoes the last two.
 * Changes to settings or transform feed refreshDerived, which recomputes the cookie, light kind,
 * final colour and spot values, while deviceLightValid puts off rebuilding the device record until
 * applyDeviceLight needs it. publishLightTexture writes process-wide state (constants, keyword
 * mask, property sheet), so the last light published is the one shaders see. Class initialization
 * must create the list before lights can join it, and cleanup detaches lights that are still
 * linked.
 */
#include "render/lighting/Light.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/Texture.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/lighting/LayerMaskTransfer.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/sprites/CameraFacingSprites.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteSetAsset.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

constexpr float kLightDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr char kLightTextureProperty[] = "_LightTexture0";
constexpr char kLightTextureMatrixProperty[] = "_WorldToLightTexture";

LightList* gLightList = nullptr;
LightShaderConstants gLightShaderConstants;

// A NaN fails both comparisons and comes back unchanged, so callers that must exclude NaN need
// their own test.
float lightClamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// The cast relies on registerLightMessageHandlers binding this handler to Light's class id, so the
// component is a Light.
int lightTransformChangedHandler(Object* component, int, MessageData*) {
    static_cast<Light*>(component)->onTransformChanged();
    return 0;
}

void lightClassInitialize() {
    registerLightMessageHandlers();
    createLightList();
}

void lightClassCleanup() {
    destroyLightList();
}

} // namespace

void LightShadowSettings::setDefaults() {
    *this = LightShadowSettings();
}

// ---- the light list ---------------------------------------------------------------------------------------

Light* LightList::lightOf(LightListNode* node) {
    // The cast moves the pointer from the node base to the whole Light, so it must never be given
    // the list head, which is a node but not a Light.
    return static_cast<Light*>(node);
}

void LightList::moveToEnd(Light* light) {
    if (light == nullptr) {
        return;
    }
    // A non-null listNext is the mark of a linked light: even the last light points on to the
    // head. Unlinking first keeps a second enable from leaving the old neighbours pointing at a
    // node that has moved.
    if (light->listNext != nullptr) {
        remove(light);
    }
    LightListNode* node = light;
    // The new node's own links are set before the head's listPrev is overwritten, because the old
    // tail is reachable only through it. In an empty list listPrev is the head itself, so the same
    // four steps make a ring of two.
    node->listPrev = listPrev;
    node->listNext = this;
    listPrev->listNext = node;
    listPrev = node;
}

void LightList::remove(Light* light) {
    if (light == nullptr) {
        return;
    }
    LightListNode* node = light;
    // An unlinked light has no neighbours to join, so a repeated remove only clears its links and
    // the cursor again.
    if (node->listNext != nullptr) {
        node->listPrev->listNext = node->listNext;
        node->listNext->listPrev = node->listPrev;
    }
    node->listPrev = nullptr;
    node->listNext = nullptr;
    // A cursor left on this light would continue from links that have just become null.
    if (cursor == light) {
        cursor = nullptr;
    }
}

void LightList::detachAll() {
    LightListNode* node = listNext;
    while (node != this) {
        // The next node is read before the links are cleared, otherwise the walk would lose its
        // way after the first light.
        LightListNode* next = node->listNext;
        node->listPrev = nullptr;
        node->listNext = nullptr;
        node = next;
    }
    listPrev = this;
    listNext = this;
    cursor = nullptr;
}

// Walks the whole ring, so the cost grows with the number of lights; the head is not counted.
int32_t LightList::count() const {
    int32_t n = 0;
    for (const LightListNode* node = listNext; node != this; node = node->listNext) {
        ++n;
    }
    return n;
}

LightList* getLightList() {
    return gLightList;
}

DynamicArray<Light*> findLightsOfType(int32_t type, int32_t layer) {
    DynamicArray<Light*> out(kMemLabelTemp);
    LightList* list = getLightList();
    // The range test comes before the shift below, since shifting a 32-bit value by a negative
    // amount or by 32 or more is undefined. A layer out of range, or a missing list, gives an
    // empty array.
    if (list == nullptr || layer < 0 || layer > 31) {
        return out;
    }
    for (LightListNode* node = list->listNext; node != list; node = node->listNext) {
        Light* light = LightList::lightOf(node);
        // Layer 3, for example, tests bit 0x8 of the culling mask.
        if (light->type == type && (light->cullingMask & (1u << layer)) != 0) {
            out.pushBack(light);
        }
    }
    return out;
}

LightShaderConstants& getLightShaderConstants() {
    return gLightShaderConstants;
}

void createLightList() {
    if (gLightList != nullptr) {
        // A second call keeps the existing list, so the lights already linked stay linked.
        return;
    }
    gLightList = VIREO_NEW(LightList, kMemLabelNewDelete);
}

void destroyLightList() {
    if (gLightList == nullptr) {
        return;
    }
    // The list does not own its lights. Detaching them first leaves null links, so a light that
    // outlives the list does not point into freed memory and its destructor skips the removal.
    gLightList->detachAll();
    VIREO_DELETE(gLightList, kMemLabelNewDelete);
    gLightList = nullptr;
}

// ---- the component ----------------------------------------------------------------------------------------

Light::Light(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {
    worldToLocal.setIdentity();
    // Computed here so the spot values match the default angle rather than staying at their zero
    // initializers, which computeLightTextureMatrix would divide by.
    updateSpotValues();
    deviceLight.position = {0.0f, 0.0f, 0.0f};
    deviceLight.reserved0 = 1.0f;
    deviceLight.type = kLightDirectional;
}

Light::~Light() {
    // Both tests matter: the list may already be destroyed, and a light that was never enabled or
    // is already disabled has null links.
    if (LightList* list = getLightList(); list != nullptr && listNext != nullptr) {
        list->remove(this);
    }
}

Object* Light::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Light, label, label, mode);
}

void Light::reset() {
    EnableableComponent::reset();
    shadows.setDefaults();
    color = {1.0f, 1.0f, 1.0f, 1.0f};
    intensity = 1.0f;
    bakeMode = kBakeMixed;
    range = kDefaultLightRange;
    cookieSize = kDefaultLightRange;
    spotAngle = kDefaultSpotAngle;
    // Of the derived values only the spot values are recomputed here; the final colour, cookie
    // choice and light kind follow with the next refreshDerived.
    updateSpotValues();
    renderMode = kLightRenderAutomatic;
    drawSprite = false;
    type = kLightPoint;
    cullingMask = 0xffffffffu;
}

void Light::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    if ((mode & 1) == 0 && isEnabled() && isActive()) {
        // The transform comes first because both sprite updates read the cached position or axis.
        refreshTransformValues();
        updateSprite();
        updateSpriteSet();
    }
    deviceLightValid = false;
    // Runs for disabled lights as well, so their final colour and cookie choice are ready when
    // onEnable, which does not compute them, links the light.
    refreshDerived();
}

void Light::onEnable() {
    // onTransformChanged leaves the cache alone while the light is inactive, so the position and
    // matrix are fetched again before culling or the sprites can read them.
    refreshTransformValues();
    if (LightList* list = getLightList()) {
        list->moveToEnd(this);
    }
    updateSprite();
    updateSpriteSet();
}

void Light::onDisable() {
    if (LightList* list = getLightList(); list != nullptr && listNext != nullptr) {
        list->remove(this);
    }
    // Entries are dropped directly rather than through updateSprite, so the result does not depend
    // on what isShownInScene reports during the disable.
    removeSprites();
}

void Light::onTransformChanged() {
    if (isActive()) {
        refreshTransformValues();
        refreshDerived();
    }
    // Marked even while inactive: the transform is fetched again on enable, and the device record
    // must then be rebuilt from it.
    deviceLightValid = false;
}

void Light::refreshTransformValues() {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    // Without an entity or transform the previous cached values stay in place.
    if (transform == nullptr) {
        return;
    }
    worldPosition = transform->getWorldPosition();
    worldToLocal = transform->getWorldToLocalMatrix();
}

void Light::refreshDerived() {
    Texture* cookieObject = resolveStored<Texture>(cookie, this, "cookie");
    const int32_t cookieId = cookieObject != nullptr ? cookieObject->getInstanceId() : 0;
    // Spot and point lights always want a falloff texture, so a missing cookie is replaced by the
    // default spot cookie or the attenuation ramp. A directional light has no falloff and goes
    // without, which also selects another light kind.
    switch (type) {
    case kLightSpot:
        if (cookieObject != nullptr) {
            cookieTextureId = cookieId;
        } else {
            Object* fallback = getSpotCookieOrDefault();
            cookieTextureId = fallback != nullptr ? fallback->getInstanceId() : 0;
        }
        cookieProjection = kCookieProjectionSpot;
        lightKind = kLightKindSpot;
        break;
    case kLightDirectional:
        cookieTextureId = cookieId;
        cookieProjection = cookieObject != nullptr ? kCookieProjectionDirectional : kCookieProjectionNone;
        lightKind = cookieObject != nullptr ? kLightKindDirectionalCookie : kLightKindDirectional;
        break;
    case kLightPoint:
        if (cookieObject != nullptr) {
            cookieTextureId = cookieId;
        } else {
            Texture2D* ramp = getBuiltinAttenuationTexture();
            cookieTextureId = ramp != nullptr ? ramp->getInstanceId() : 0;
        }
        cookieProjection = kCookieProjectionPoint;
        lightKind = cookieObject != nullptr ? kLightKindPointCookie : kLightKindPoint;
        break;
    // Other types, such as area lights, keep the texture, projection and kind they had before.
    default:
        break;
    }
    // The colour is converted before the intensity is applied, so doubling the intensity doubles
    // the final colour in the active colour space. Alpha is scaled as well.
    const ColorRGBA converted = colorToActiveColorSpace(color);
    finalColor = {converted.r * intensity, converted.g * intensity, converted.b * intensity,
                  converted.a * intensity};
    updateSpotValues();
    // The sprites come last because the sprite set is drawn with the final colour computed above.
    updateSprite();
    updateSpriteSet();
}

bool Light::isShownInScene() {
    Entity* entity = getEntity();
    return isEnabled() && entity != nullptr && entity->isActiveInHierarchy();
}

uint32_t Light::ownerLayerBit() const {
    const Entity* entity = getEntity();
    const uint32_t layer = entity != nullptr ? entity->getLayer() : 0;
    // Layer 5 gives 0x20. The guard keeps the shift defined, and a layer of 32 or more gives no
    // bit at all; a light without an entity counts as layer 0.
    return layer < 32 ? 1u << layer : 0u;
}

void Light::updateSprite() {
    CameraFacingSpriteManager* sprites = getCameraFacingSpriteManager();
    if (drawSprite && isShownInScene()) {
        if (sprites == nullptr) {
            return;
        }
        const SceneRenderSettings* settings = getSceneRenderSettings();
        // Without scene settings the strength is 0, so the entry exists but has no colour and no
        // size.
        const float strength = settings != nullptr ? settings->haloStrength : 0.0f;
        if (spriteHandle == 0) {
            spriteHandle = sprites->addSprite();
            // A failed add leaves the handle at 0, which means no entry, so the next update tries
            // again.
            if (spriteHandle == 0) {
                return;
            }
        }
        // Starts from the raw colour, not finalColor. Alpha enters twice for the alpha channel:
        // intensity 2, strength 0.5 and colour (1, 1, 1, 0.5) give f = 0.5 and a sprite colour of
        // (0.5, 0.5, 0.5, 0.25); range 10 gives size 5.
        const float f = intensity * strength * color.a;
        const ColorRGBA scaled{color.r * f, color.g * f, color.b * f, color.a * f};
        sprites->updateSprite(spriteHandle, worldPosition, ColorRGBA32::fromColor(scaled), range * strength,
                              ownerLayerBit());
    } else if (spriteHandle != 0) {
        if (sprites != nullptr) {
            sprites->removeSprite(spriteHandle);
        }
        // Cleared even when the manager is gone, so a stale handle is never used later.
        spriteHandle = 0;
    }
}

void Light::updateSpriteSet() {
    SpriteSetAsset* asset = resolveStored<SpriteSetAsset>(spriteSet, this, "spriteSet");
    if (asset != nullptr && isShownInScene()) {
        ProjectedSpriteManager& manager = getProjectedSpriteManager();
        const SceneRenderSettings* settings = getSceneRenderSettings();
        const bool directional = type == kLightDirectional;
        if (spriteSetHandle == -1) {
            spriteSetHandle = manager.addRecord();
        }
        // The position argument has two meanings, told apart by the directional flag: a world
        // position, or the forward axis for a light that has no place. Without scene settings the
        // strength falls back to 1, unlike the camera-facing sprite's 0.
        manager.setRecord(spriteSetHandle, asset, directional ? forwardAxis() : worldPosition, directional,
                          settings != nullptr ? settings->flareStrength : 1.0f, finalColor,
                          settings != nullptr ? settings->flareFadeSpeed : kDefaultFlareFadeSpeed,
                          ownerLayerBit(), kLightSpriteSetIgnoredLayers);
    } else if (spriteSetHandle != -1) {
        getProjectedSpriteManager().removeRecord(spriteSetHandle);
        spriteSetHandle = -1;
    }
}

void Light::setDrawSprite(bool value) {
    drawSprite = value;
    updateSprite();
}

void Light::setSpriteSet(Object* asset) {
    const int32_t id = asset != nullptr ? asset->getInstanceId() : 0;
    if (id == spriteSet.instanceId) {
        return;
    }
    spriteSet.instanceId = id;
    // While the light is hidden the new id is only stored; onEnable creates the entry later.
    if (isShownInScene()) {
        updateSpriteSet();
    }
}

void Light::removeSprites() {
    if (spriteHandle != 0) {
        if (CameraFacingSpriteManager* sprites = getCameraFacingSpriteManager()) {
            sprites->removeSprite(spriteHandle);
        }
        spriteHandle = 0;
    }
    if (spriteSetHandle != -1) {
        getProjectedSpriteManager().removeRecord(spriteSetHandle);
        spriteSetHandle = -1;
    }
}

void Light::validateSettings() {
    Texture* texture = resolveStored<Texture>(cookie, this, "cookie");
    if (texture == nullptr && cookie.resolve() != nullptr) {
        // Not a texture (reported by the resolver): the light goes without a cookie.
        cookie = ObjectReference();
    } else if (texture != nullptr) {
        const bool isCube = texture->getClassId() == CubeTexture::kClassId;
        // Reads as two rules: a point light rejects anything but a cube texture, and every other
        // type rejects a cube texture.
        if (type == kLightPoint ? !isCube : isCube) {
            cookie = ObjectReference();
        } else if (type == kLightSpot) {
            if (texture->getDataWidth() != texture->getDataHeight()) {
                VIREO_REPORT("A spot light's cookie must be a square texture; the light goes without it",
                             kDiagnosticError, getInstanceId());
                cookie = ObjectReference();
            }
        }
    }
    // Written so that NaN, which fails the comparison, becomes 0 just as a negative range does.
    range = range > 0.0f ? range : 0.0f;
    if (spotAngle > kMaxSpotAngle) {
        spotAngle = kMaxSpotAngle;
    }
    // The negated test also catches NaN. Together the two limits turn 200 into 179 and 0 into 1,
    // which keeps half the angle strictly between 0 and 90 degrees, where updateSpotValues can
    // divide by its sine and cosine.
    if (!(spotAngle >= 1.0f)) {
        spotAngle = 1.0f;
    }
    cookieSize = cookieSize > 0.0f ? cookieSize : 0.0f;
    // The bias is kept in 0 to 10 and the softness in 1 to 8. The upper limits are the default
    // range and the maximum intensity constants, so changing either constant also moves these
    // limits.
    shadows.bias = lightClamp(shadows.bias, 0.0f, kDefaultLightRange);
    shadows.softness = lightClamp(shadows.softness, 1.0f, kMaxLightIntensity);
    // A tiny or negative fade does not stop at the minimum but jumps to 1: 0.0005 becomes 1, while
    // 0.002 stays as it is.
    if (shadows.softnessFade < kMinSoftnessFade) {
        shadows.softnessFade = kSoftnessFadeFloorValue;
    } else if (shadows.softnessFade > kMaxSoftnessFade) {
        shadows.softnessFade = kMaxSoftnessFade;
    }
}

void Light::updateSpotValues() {
    // Needs an angle above 0 and below 180 degrees. For 30 degrees h is 15 degrees, giving a
    // cotangent of about 3.732 and an inverse cosine of about 1.035.
    const float h = spotAngle * 0.5f * kLightDegreesToRadians;
    spotCotangent = std::cos(h) / std::sin(h);
    spotInverseCosine = 1.0f / std::cos(h);
}

void Light::setType(int32_t value) {
    type = value;
    // Marked stale before the refresh in this and the following setters, so the next
    // applyDeviceLight rebuilds the record from the new values.
    deviceLightValid = false;
    refreshDerived();
}

void Light::setColor(const ColorRGBA& value) {
    color = value;
    deviceLightValid = false;
    refreshDerived();
}

void Light::setIntensity(float value) {
    intensity = lightClamp(value, 0.0f, kMaxLightIntensity);
    deviceLightValid = false;
    refreshDerived();
}

void Light::setRange(float value) {
    range = value > kRangeFloor ? value : 0.0f;
    deviceLightValid = false;
    refreshDerived();
}

void Light::setSpotAngle(float value) {
    spotAngle = value;
    // Validation must come before refreshDerived, which computes the spot values from the clamped
    // angle.
    validateSettings();
    deviceLightValid = false;
    refreshDerived();
}

void Light::setCookieSize(float value) {
    cookieSize = value;
    validateSettings();
    deviceLightValid = false;
    refreshDerived();
}

void Light::setCookie(Object* texture) {
    const int32_t id = texture != nullptr ? texture->getInstanceId() : 0;
    if (id == cookie.instanceId) {
        return;
    }
    cookie.instanceId = id;
    // A texture that does not suit the light's type is dropped here, before the derived values
    // pick it up. The device light stays valid because its record holds nothing about the cookie.
    validateSettings();
    refreshDerived();
}

bool Light::setRenderMode(int32_t value) {
    if (value < kLightRenderAutomatic || value > kLightRenderNotPerPixel) {
        return false;
    }
    renderMode = value;
    deviceLightValid = false;
    return true;
}

void Light::setIsBaked(bool value) {
    if (value != isBaked) {
        isBaked = value;
        deviceLightValid = false;
    }
}

int32_t Light::getShadowResolution() const {
    if (shadows.resolution != -1) {
        return shadows.resolution;
    }
    // Without quality levels or a current level the result is tier 0.
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr ? level->resolutionTier : 0;
}

int32_t Light::getEffectiveBakeMode() const {
    if (type == kLightArea) {
        return kBakeOnly;
    }
    return isBaked ? bakeMode : kBakeRealtimeOnly;
}

bool Light::isUsableForRendering() const {
    if (type == kLightSpot) {
        return range >= kMinSpotSize && spotAngle >= kMinSpotSize;
    }
    if (type == kLightPoint) {
        return range >= kMinPointRange;
    }
    return true;
}

// ---- render helpers ---------------------------------------------------------------------------------------

Vector3 Light::forwardAxis() const {
    // The world-to-local matrix is rigid: its third row is the local z axis in world space.
    return {worldToLocal.at(2, 0), worldToLocal.at(2, 1), worldToLocal.at(2, 2)};
}

Vector3 Light::directionTowardsLight() const {
    const Vector3 forward = forwardAxis();
    return {-forward.x, -forward.y, -forward.z};
}

void Light::buildDeviceLight() {
    if (type == kLightArea) {
        return;
    }
    if (type != kLightSpot && type != kLightDirectional && type != kLightPoint) {
        VIREO_REPORT("A light of an unknown type cannot be handed to the device", kDiagnosticError,
                     getInstanceId());
        return;
    }
    const Vector3 forward = forwardAxis();
    // Range 10 gives 25 / 100 = 0.25, so at the full range the light has fallen to 1 / (1 + 0.25 *
    // 100), about 0.04. A range of 0 gives 0 instead of a division by zero.
    const float attenuation = range > 0.0f ? kAttenuationConstant / (range * range) : 0.0f;
    if (type == kLightDirectional) {
        // For a directional light the position field carries the forward axis, with reserved0 at 0
        // where the other types have 1. A spotAngle of -1 goes with every type that is not a spot.
        deviceLight.position = forward;
        deviceLight.reserved0 = 0.0f;
        deviceLight.spotDirection = {1.0f, 0.0f, 0.0f};
        deviceLight.quadraticAttenuation = 0.0f;
        deviceLight.spotAngle = -1.0f;
    } else {
        deviceLight.position = worldPosition;
        deviceLight.reserved0 = 1.0f;
        deviceLight.spotDirection = type == kLightSpot ? forward : Vector3{1.0f, 0.0f, 0.0f};
        deviceLight.quadraticAttenuation = attenuation;
        deviceLight.spotAngle = type == kLightSpot ? spotAngle : -1.0f;
    }
    deviceLight.reserved1 = 0.0f;
    deviceLight.color = finalColor;
    deviceLight.range = range;
    deviceLight.type = type;
}

void Light::applyDeviceLight(int32_t index, float factor) {
    if (!deviceLightValid) {
        buildDeviceLight();
        deviceLightValid = true;
    }
    // The colour is written on every call because the factor belongs to the caller, not to the
    // cached record. It starts from finalColor each time, so factors of successive calls do not
    // multiply up.
    deviceLight.color = {finalColor.r * factor, finalColor.g * factor, finalColor.b * factor, 0.0f};
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setLight(index, deviceLight);
    }
}

void Light::computeLightTextureMatrix(const Matrix4x4& worldToLight, Matrix4x4& out) const {
    Matrix4x4 scale;
    Matrix4x4 a;
    switch (cookieProjection) {
    case kCookieProjectionSpot: {
        Matrix4x4 projection;
        projection.setIdentity();
        // Makes w equal to 2 * tan(h) * z, so dividing by w maps the cone to -0.5..0.5 at every
        // distance. With a 90 degree spot and range 20, the edge point (20, 0, 20) scales to (1,
        // 0, 1) and gets w = 2, hence x / w = 0.5.
        projection.at(3, 2) = kSpotCookieScale / spotCotangent;
        projection.at(3, 3) = 0.0f;
        const float s = range > 0.0f ? 1.0f / range : 0.0f;
        scale.setScale({s, s, s});
        multiplyMatrix4x4(projection, scale, a);
        multiplyMatrix4x4(a, worldToLight, out);
        break;
    }
    case kCookieProjectionPoint: {
        const float s = range > 0.0f ? 1.0f / range : 0.0f;
        // Light space is measured in ranges, so a point 5 units away from a light of range 10 lies
        // at length 0.5, and length 1 is the edge of its reach.
        scale.setScale({s, s, s});
        multiplyMatrix4x4(scale, worldToLight, out);
        break;
    }
    case kCookieProjectionDirectional: {
        const float s = cookieSize > 0.0f ? 1.0f / cookieSize : 0.0f;
        // The zero z scale makes the cookie the same at every depth along the light. With
        // cookieSize 10, local x from -5 to 5 becomes -0.5 to 0.5, and the translation moves that
        // to 0 to 1.
        scale.setScale({s, s, 0.0f});
        Matrix4x4 translation;
        translation.setTranslation({0.5f, 0.5f, 0.0f});
        multiplyMatrix4x4(translation, scale, a);
        multiplyMatrix4x4(a, worldToLight, out);
        break;
    }
    default:
        break;
    }
}

void Light::setLightKindKeyword() const {
    ShaderKeywordMask& mask = getGlobalShaderKeywordMask();
    // The five kind bits are cleared before one is set, otherwise the previous light's kind would
    // stay on beside this one. The other bits of the mask are left alone.
    mask &= ~ShaderKeywordMask{0x1f};
    mask |= shaderKeywordBit(lightKind);
}

void Light::applyColorAndCookie(float factor) const {
    LightShaderConstants& constants = getLightShaderConstants();
    constants.lightColor = {finalColor.r * factor, finalColor.g * factor, finalColor.b * factor,
                            finalColor.a * factor};
    static const int32_t textureName = NameId(kLightTextureProperty).id;
    // Looked up by the derived id rather than the cookie reference, because that id may name a
    // built-in fallback. The texture may have gone since refreshDerived stored it, hence the null
    // test.
    const Texture* texture = resolveStoredId<Texture>(cookieTextureId, this, "cookie");
    // A light without a live texture binds white: the previous light's cookie must not shape it.
    if (texture == nullptr) {
        texture = getBuiltinWhiteTexture();
    }
    constants.lightTextureId = texture != nullptr ? texture->getInstanceId() : 0;
    if (texture != nullptr) {
        getGlobalPropertySheet().setTexture(textureName, texture->textureId, texture->getDimension(),
                                            static_cast<float>(texture->getDataWidth()),
                                            static_cast<float>(texture->getDataHeight()));
    } else {
        // With no white texture either, the slot is still overwritten so that it does not keep an
        // earlier light's texture.
        getGlobalPropertySheet().setTexture(textureName, 0, kTextureDimension2D, 0.0f, 0.0f);
    }
}

void clearLightKindKeywords() {
    getGlobalShaderKeywordMask() &= ~ShaderKeywordMask{0x1f};
}

void Light::publishLightTexture(float factor) const {
    static const int32_t matrixName = NameId(kLightTextureMatrixProperty).id;
    Matrix4x4 matrix;
    // The identity is what gets published for a directional light without a cookie, since
    // computeLightTextureMatrix does not write its output then.
    matrix.setIdentity();
    computeLightTextureMatrix(worldToLocal, matrix);
    getGlobalPropertySheet().setMatrix(matrixName, 16, matrix.m);
    getLightShaderConstants().lightTextureMatrix = matrix;
    setLightKindKeyword();
    applyColorAndCookie(factor);
}

// ---- stored form ------------------------------------------------------------------------------------------

namespace {

template <typename Kind> void lightTransferShadows(Kind& kind, LightShadowSettings& shadows) {
    // One list of fields serves every kind, so their order and names cannot drift apart between
    // the branches below.
    auto values = [&](auto& k) {
        k.transfer(shadows.type, "type");
        k.transfer(shadows.resolution, "resolution");
        k.transfer(shadows.strength, "strength");
        k.transfer(shadows.bias, "bias");
        k.transfer(shadows.softness, "softness");
        k.transfer(shadows.softnessFade, "softnessFade");
    };
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode("shadows", "LightShadowSettings", &shadows, 0);
        values(kind);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the stored data has no such field, the shadow settings keep their present values.
        if (kind.beginField("shadows", "LightShadowSettings") > 0) {
            values(kind);
            kind.endField();
        }
    } else {
        // These kinds get no enclosing node: the fields are passed straight through, in the order
        // listed above.
        values(kind);
    }
}

} // namespace

template <typename Kind> void Light::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    // Set before the version test further down, which decides how cookieSize is read.
    kind.setVersion(kLightTransferVersion);
    kind.transfer(type, "type", 0x800);
    transferValueField(kind, color, "color", 0x800);
    kind.transfer(intensity, "intensity");
    kind.transfer(range, "range", 0x800);
    kind.transfer(spotAngle, "spotAngle", 0x800);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(2)) {
            // Data up to version 2 derives the cookie size from the spot angle, so spotAngle has
            // to be transferred before this point: 30 degrees gives a size of 60.
            cookieSize = spotAngle * 2.0f;
        } else {
            kind.transfer(cookieSize, "cookieSize");
        }
    } else {
        kind.transfer(cookieSize, "cookieSize");
    }
    lightTransferShadows(kind, shadows);
    transferObjectReferenceField(kind, cookie, "cookie", "ObjectReference<Texture>");
    kind.transfer(drawSprite, "drawSprite", 0x800);
    kind.transfer(isBaked, "isBaked", 0x800000);
    // The two flags above are narrower than the fields that follow, so the position is aligned
    // before the next reference.
    kind.align();
    transferObjectReferenceField(kind, spriteSet, "spriteSet", "ObjectReference<SpriteSetAsset>");
    kind.transfer(renderMode, "renderMode");
    transferLayerMaskField(kind, cullingMask, "cullingMask");
    kind.transfer(bakeMode, "bakeMode");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Light, Light::kClassName);

// ---- registration -----------------------------------------------------------------------------------------

SavedScissor saveScissor() {
    SavedScissor saved;
    // Without a device the result says disabled with an empty rectangle. The rectangle is recorded
    // even while the scissor is off, but restoreScissor uses it only when it was on.
    if (GraphicsDevice* device = getGraphicsDevice()) {
        saved.enabled = device->isScissorEnabled();
        device->getScissorRect(saved.rect);
    }
    return saved;
}

void setLightScissorRect(const Rect& viewportRelative) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    int32_t viewport[4];
    device->getViewport(viewport);
    const float width = static_cast<float>(viewport[2]);
    const float height = static_cast<float>(viewport[3]);
    const auto x0 = static_cast<int32_t>(std::lround(viewportRelative.x * width));
    const auto y0 = static_cast<int32_t>(std::lround(viewportRelative.y * height));
    // The far edges are rounded, not the size, so rectangles that share an edge meet on the same
    // pixel. In a viewport 101 wide, x 0.25 and width 0.25 give edges 25 and 51, and a neighbour
    // starting at 0.5 also starts at 51.
    const auto x1 = static_cast<int32_t>(std::lround((viewportRelative.x + viewportRelative.width) * width));
    const auto y1 =
        static_cast<int32_t>(std::lround((viewportRelative.y + viewportRelative.height) * height));
    // The viewport's origin is added because the edges are relative to it, and a negative width or
    // height is passed on as 0.
    device->setScissorRect(viewport[0] + x0, viewport[1] + y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

void restoreScissor(const SavedScissor& saved) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    if (saved.enabled) {
        device->setScissorRect(saved.rect[0], saved.rect[1], saved.rect[2], saved.rect[3]);
    } else {
        device->disableScissor();
    }
}

void registerLightClassRecord() {
    // The base class record must exist before Light's names it as its parent; the test keeps it
    // from being registered twice.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(Light::kClassId, EnableableComponent::kClassId, Light::kClassName,
                   static_cast<int32_t>(sizeof(Light)), &Light::create, false);
}

void registerLightMessageHandlers() {
    registerMessageHandler(Light::kClassId, kTransformChangedMessage, lightTransformChangedHandler,
                           kMessageParameterValueKindBase);
}

void registerLightClass() {
    // Initialization installs the message handler and creates the light list; cleanup destroys
    // that list.
    registerClassCallbacks(Light::kClassId, registerLightClassRecord, lightClassInitialize, nullptr,
                           lightClassCleanup);
}

} // namespace vireo
