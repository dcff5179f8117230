#pragma once
// Light: the component that lights a scene, and the global light list. Every active light sits in one
// intrusive circular list (enabled in an active entity: between onEnable and onDisable); the camera's
// culling walks it once per camera render. The light keeps its settings and the values derived from them
// that culling reads every frame: the cached world position and world-to-local matrix of its transform and
// the spot cone values.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

// LightType.
inline constexpr int32_t kLightSpot = 0;
inline constexpr int32_t kLightDirectional = 1;
inline constexpr int32_t kLightPoint = 2;
inline constexpr int32_t kLightArea = 3;

// Render modes: automatic, always per pixel, never per pixel (and never the main light).
inline constexpr int32_t kLightRenderAutomatic = 0;
inline constexpr int32_t kLightRenderPerPixel = 1;
inline constexpr int32_t kLightRenderNotPerPixel = 2;

// Bake modes (they count only while the light is baked).
inline constexpr int32_t kBakeRealtimeOnly = 0;
inline constexpr int32_t kBakeMixed = 1;
inline constexpr int32_t kBakeOnly = 2;

// Shadow types: 0 none; any other value means shadows are on (2 soft).
inline constexpr int32_t kLightShadowsNone = 0;
inline constexpr int32_t kLightShadowsHard = 1;
inline constexpr int32_t kLightShadowsSoft = 2;

inline constexpr float kDefaultLightRange = 10.0f;
inline constexpr float kDefaultSpotAngle = 30.0f;
inline constexpr float kMaxSpotAngle = 179.0f;
inline constexpr float kMaxLightIntensity = 8.0f;
inline constexpr float kDefaultShadowBias = 0.05f;
inline constexpr float kDefaultShadowSoftness = 4.0f;
// The least spot size (range and angle) and point range a light needs to be rendered.
inline constexpr float kMinSpotSize = 0.001f;
inline constexpr float kMinPointRange = 0.001f;
// Ranges not above this store 0.
inline constexpr float kRangeFloor = 0.0001f;
// The shadow softness fade: below the minimum it becomes the floor value; it is kept at most the maximum.
inline constexpr float kMinSoftnessFade = 0.001f;
inline constexpr float kSoftnessFadeFloorValue = 1.0f;
inline constexpr float kMaxSoftnessFade = 20.0f;
// attenuation(d2) = 1 / (1 + kAttenuationConstant / range^2 * d2), as the attenuation ramp texture falls.
inline constexpr float kAttenuationConstant = 25.0f;
// The spot cookie's projection scale.
inline constexpr float kSpotCookieScale = 2.0f;
inline constexpr int32_t kLightTransferVersion = 3;
// The layers whose colliders do not hide a light's projected sprite set.
inline constexpr uint32_t kLightSpriteSetIgnoredLayers = 6;

// Cookie projections.
inline constexpr int32_t kCookieProjectionSpot = 0;
inline constexpr int32_t kCookieProjectionPoint = 1;
inline constexpr int32_t kCookieProjectionDirectional = 2;
inline constexpr int32_t kCookieProjectionNone = 3;

// The shader light-kind keyword bits (bits 0-4 of the global keyword mask).
inline constexpr int32_t kLightKindSpot = kLightKindKeywordSpot;
inline constexpr int32_t kLightKindDirectional = kLightKindKeywordDirectional;
inline constexpr int32_t kLightKindDirectionalCookie = kLightKindKeywordDirectionalCookie;
inline constexpr int32_t kLightKindPoint = kLightKindKeywordPoint;
inline constexpr int32_t kLightKindPointCookie = kLightKindKeywordPointCookie;

// The light values the render paths' shaders read: the light colour (finalColor times the caller's
// factor), the light position (w 0 for a direction), the world-to-light-texture matrix and the light
// texture (a cookie or the attenuation ramp; 0 for none). One record for the process, written by the
// light set-up of each pass.
struct LightShaderConstants {
    ColorRGBA lightColor{0.0f, 0.0f, 0.0f, 0.0f};
    float lightPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Matrix4x4 lightTextureMatrix;
    int32_t lightTextureId = 0;
};
LightShaderConstants& getLightShaderConstants();

struct LightShadowSettings {
    void setDefaults();

    int32_t type = kLightShadowsNone;
    // -1: the current quality level's shadow resolution.
    int32_t resolution = -1;
    float strength = 1.0f;
    float bias = kDefaultShadowBias;
    float softness = kDefaultShadowSoftness;
    float softnessFade = 1.0f;
};

// The links of the light list. The list's head is a node too, so an empty list points at itself.
struct LightListNode {
    LightListNode* listPrev = nullptr;
    LightListNode* listNext = nullptr;
};

class Light;

class LightList : public LightListNode {
public:
    LightList() {
        listPrev = this;
        listNext = this;
    }
    // Unlinks the light when it is linked, then links it just before the head (the end of the walk).
    // The head itself is ignored.
    void moveToEnd(Light* light);
    // Unlinks the light (its links become null) and clears the cursor when it holds the light.
    void remove(Light* light);
    // Detaches every light (their links become null).
    void detachAll();
    bool isEmpty() const { return listNext == this; }
    int32_t count() const;

    // Walks run from listNext until they reach the head again.
    static Light* lightOf(LightListNode* node);

    Light* cursor = nullptr;
};

class Light : public EnableableComponent, public LightListNode {
public:
    static constexpr int32_t kClassId = 108;
    static constexpr char kClassName[] = "Light";

    Light(MemoryLabel label, ObjectCreationMode mode);
    // Unlinks the light from the light list first.
    ~Light() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    void awake(int32_t mode) override;
    // The stored settings are brought into their ranges (validateSettings).
    void validate() override { validateSettings(); }
    void onEnable() override;
    void onDisable() override;
    // The cached transform values and everything derived from them.
    void onTransformChanged();
    // The cookie texture and projection, the light kind, the final colour, the spot values, then the sprite
    // and the sprite set.
    void refreshDerived();

    // The camera-facing sprite drawn at the light while drawSprite is set and the light is enabled in an
    // active entity (an entry of the camera-facing sprite list: the light's colour times its intensity, the
    // scene's sprite strength and its alpha, size range times that strength, the owner's layer); otherwise
    // the entry is removed.
    void updateSprite();
    // The projected sprite set while it resolves and the light is enabled in an active entity (anchored at
    // the light, or along its forward axis for a directional light, with the scene's sprite-set fade speed
    // and strength); otherwise its entry is released.
    void updateSpriteSet();
    void setDrawSprite(bool value);
    // Nothing when unchanged; else stored, and the sprite set refreshed while the light is shown.
    void setSpriteSet(Object* asset);

    // The cookie must suit the type (a cube texture for a point light, never for the others; a spot
    // cookie square, else reported); range, spot angle, cookie size and the shadow values are clamped.
    void validateSettings();

    // Each setter below that changes what the device light holds marks the device light stale, then
    // refreshes the derived values.
    void setType(int32_t value);
    void setColor(const ColorRGBA& value);
    // Clamped to [0, kMaxLightIntensity].
    void setIntensity(float value);
    // Values not above kRangeFloor store 0.
    void setRange(float value);
    // Kept in [1, kMaxSpotAngle] by validateSettings.
    void setSpotAngle(float value);
    void setCookieSize(float value);
    // Nothing when the texture is the stored one; null clears it.
    void setCookie(Object* texture);
    void setCullingMask(uint32_t value) { cullingMask = value; }
    void setShadowType(int32_t value) { shadows.type = value; }
    // False (nothing changes) for a value outside 0..2.
    bool setRenderMode(int32_t value);
    void setIsBaked(bool value);
    void setBakeMode(int32_t value) { bakeMode = value; }

    // The stored resolution, or the current quality level's when it is -1.
    int32_t getShadowResolution() const;

    // 2 for an area light, else the bake mode while baked, else 0.
    int32_t getEffectiveBakeMode() const;
    // A spot light needs range and angle of at least kMinSpotSize, a point light a range of at least
    // kMinPointRange; directional and area lights always pass.
    bool isUsableForRendering() const;
    bool hasShadows() const { return shadows.type != kLightShadowsNone; }

    // cos(h) / sin(h) and 1 / cos(h) of half the spot angle.
    void updateSpotValues();

    // Rebuilds the device light when it is stale, sets its colour to finalColor's rgb times factor and
    // hands it to the device under index.
    void applyDeviceLight(int32_t index, float factor);
    void buildDeviceLight();
    // The matrix from world positions to the cookie or falloff texture; out is left as it is for a
    // directional light without cookie.
    void computeLightTextureMatrix(const Matrix4x4& worldToLight, Matrix4x4& out) const;
    // Clears bits 0-4 of the global keyword mask and sets bit lightKind.
    void setLightKindKeyword() const;
    // The light colour constant becomes finalColor times factor; a live cookie (or the attenuation ramp, the
    // spot cookie default) becomes the global light texture "_LightTexture0", else the white texture.
    void applyColorAndCookie(float factor) const;
    // What a per-pixel pass reads of its light's texture: the world-to-light-texture matrix (global
    // "_WorldToLightTexture"), the light-kind keyword and the light texture with the colour (factor as in
    // applyColorAndCookie).
    void publishLightTexture(float factor) const;
    // The world direction of local (0, 0, -1): towards a directional light.
    Vector3 directionTowardsLight() const;
    // The transform's forward axis (local (0, 0, 1) in world space).
    Vector3 forwardAxis() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Matrix4x4 worldToLocal;
    Vector3 worldPosition{0.0f, 0.0f, 0.0f};
    LightShadowSettings shadows;
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA finalColor{1.0f, 1.0f, 1.0f, 1.0f};
    ObjectReference spriteSet;
    ObjectReference cookie;
    uint32_t cullingMask = 0xffffffffu;
    float intensity = 1.0f;
    float range = kDefaultLightRange;
    float spotAngle = kDefaultSpotAngle;
    float cookieSize = kDefaultLightRange;
    float spotCotangent = 0.0f;
    float spotInverseCosine = 0.0f;
    int32_t renderMode = kLightRenderAutomatic;
    int32_t bakeMode = kBakeMixed;
    int32_t type = kLightPoint;
    bool drawSprite = false;
    bool isBaked = false;
    int32_t cookieTextureId = 0;
    int32_t cookieProjection = kCookieProjectionNone;
    int32_t lightKind = kLightKindDirectional;
    DeviceLightRecord deviceLight{};
    bool deviceLightValid = false;
    // The light's entry in the camera-facing sprite list (0: none) and in the projected sprite list (-1).
    int32_t spriteHandle = 0;
    int32_t spriteSetHandle = -1;

private:
    void refreshTransformValues();
    bool isShownInScene();
    uint32_t ownerLayerBit() const;
    void removeSprites();
};

// Clears the light-kind keywords (bits 0-4 of the global keyword mask).
void clearLightKindKeywords();

// The process-wide light list: null before createLightList and after destroyLightList.
LightList* getLightList();
// Every listed light of that type whose culling mask has bit layer, in list order.
DynamicArray<Light*> findLightsOfType(int32_t type, int32_t layer);
// Leaves the global null when the allocation fails.
void createLightList();
void destroyLightList();

// The device's scissor state, kept while a light scissors the device and put back after.
struct SavedScissor {
    bool enabled = false;
    int32_t rect[4] = {0, 0, 0, 0};
};
SavedScissor saveScissor();
// Scissors the device to a rectangle given relative to the current viewport (0..1 on both axes), rounded
// to whole pixels of the viewport.
void setLightScissorRect(const Rect& viewportRelative);
void restoreScissor(const SavedScissor& saved);

// Registers class 108 (class 8 first when missing).
void registerLightClassRecord();
// The transform-changed handler of class 108.
void registerLightMessageHandlers();
// The class callbacks of class 108: the record, the handlers, and the light list's life.
void registerLightClass();

} // namespace vireo
