#pragma once
// SceneRenderSettings: the scene-settings object every scene stores once (manager slot 18): fog, the
// ambient light colour, the default sky material, the light halo and lens-flare values, the halo texture
// and the default cookie of spot lights. Every fog or ambient change pushes the fog state at once; the
// render loop applies the ambient colour per camera.

#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

class Texture;

inline constexpr MemoryLabel kMemLabelSceneRenderSettings = 17;
// The defaults the settings start from.
inline constexpr float kDefaultAmbientGrey = 0.2f;
inline constexpr float kDefaultFogGrey = 0.5f;
inline constexpr float kDefaultFlareFadeSpeed = 3.0f;
inline constexpr float kDefaultFogEndDistance = 300.0f;
inline constexpr float kDefaultFogDensity = 0.01f;
inline constexpr int32_t kDefaultFogMode = 3;
// With fog off the shaders get density 0 and this range.
inline constexpr float kFogOffStart = 0.0f;
inline constexpr float kFogOffEnd = 10000.0f;
// The ambient colour reaches the device times this.
inline constexpr float kAmbientDeviceFactor = 1.0f;
// The name of the built-in default spot cookie (a 2D texture).
inline constexpr char kBuiltinSpotCookieName[] = "spot-cookie";

// The fog values the shaders read: start, end and density (each in all four components of its vector)
// and the fog colour in the active colour space; the fog mode in use (0 off).
struct SceneFogConstants {
    float start[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float end[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float density[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBA color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mode = 0;
};
SceneFogConstants& getSceneFogConstants();

class SceneRenderSettings : public SceneSettingsManager {
public:
    static constexpr int32_t kClassId = 104;
    static constexpr char kClassName[] = "SceneRenderSettings";
    // The older stored name of ambientColor.
    static constexpr char kOldAmbientFieldName[] = "ambientLight";

    SceneRenderSettings(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    // fogDensity and haloStrength into [0, 1].
    void validate() override;
    // The halo texture and the fog reach the shaders, the device's fixed-function lights go off and,
    // unless bit 0 of mode is set, every light is refreshed.
    void awake(int32_t mode) override;

    // Each stores the value, then applyFog.
    void setFogColor(const ColorRGBA& value);
    void setFogEnabled(bool value);
    void setFogMode(int32_t value);
    void setFogDensity(float value);
    void setFogStartDistance(float value);
    void setFogEndDistance(float value);
    void setAmbientColor(const ColorRGBA& value);
    // Each stores the value, then refreshes every light.
    void setHaloStrength(float value);
    void setFlareStrength(float value);
    void setFlareFadeSpeed(float value);
    void setSkyMaterial(Object* material);

    void applyFog() const;
    // The device's ambient: ambientColor in the active colour space times kAmbientDeviceFactor.
    void applyAmbient() const;
    // 0 with fog off, else 1 - e^-(density * d)^2.
    float computeFogAmount(float distance) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ColorRGBA ambientColor{kDefaultAmbientGrey, kDefaultAmbientGrey, kDefaultAmbientGrey, 1.0f};
    float haloStrength = kDefaultFogGrey;
    float flareStrength = 1.0f;
    float flareFadeSpeed = kDefaultFlareFadeSpeed;
    uint8_t fogEnabled = 0;
    int32_t fogMode = kDefaultFogMode;
    ColorRGBA fogColor{kDefaultFogGrey, kDefaultFogGrey, kDefaultFogGrey, 1.0f};
    float fogStartDistance = 0.0f;
    float fogEndDistance = kDefaultFogEndDistance;
    float fogDensity = kDefaultFogDensity;
    ObjectReference spotCookie;
    ObjectReference haloTexture;
    int32_t unstoredWord = 0;
    ObjectReference skyMaterial;
};

// The scene's settings (manager slot 18), or null.
SceneRenderSettings* getSceneRenderSettings();
// The settings' spot cookie, else the built-in default found once by name, else null.
Object* getSpotCookieOrDefault();
// Forgets the cached built-in spot cookie (the resources went away).
void resetSpotCookieCache();
// Every loaded light's derived values again.
void refreshAllLights();

// Registers class 104 (class 3 first when missing).
void registerSceneRenderSettingsClassRecord();
// The class callbacks of class 104: the record, and the older ambient field name.
void registerSceneRenderSettingsClass();

} // namespace vireo
