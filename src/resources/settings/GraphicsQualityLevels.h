#pragma once
// GraphicsQualityLevels: the project's named quality levels and the index of the current one (class 47, a
// global manager in slot 11 of the manager table). Each level is a QualityLevel record of rendering
// switches and limits that the renderers read from the current level. The current index is remembered per
// user in the settings store; choosing a level applies its texture and level-of-detail settings at once,
// and its screen settings when they changed.
//
// The services this calls (settings store, texture settings, detail-level table, screen manager) belong to
// higher layers and are reached through resources/settings/SettingsServices.h; an absent one is skipped.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// Fixed values of the levels.
inline constexpr char kQualityLevelTypeName[] = "QualityLevel";
inline constexpr int32_t kQualityLevelVersion = 2;
inline constexpr char kDefaultQualityLevelName[] = "New Level";
inline constexpr float kDefaultShadowRange = 15.0f;
inline constexpr float kDefaultLodBias = 0.3f;
// The fewest bytes a stored level takes (an empty name, the numbers and the two switches with padding).
inline constexpr uint32_t kQualityLevelMinStoredBytes = 64;

// The per-user settings value that holds the index of the current level.
inline constexpr char kQualityLevelSettingName[] = "Player quality level";

// The built-in levels, from the cheapest to the richest.
inline constexpr int kBuiltinQualityLevelCount = 6;
inline constexpr const char* kBuiltinQualityLevelNames[kBuiltinQualityLevelCount] = {
    "Minimal", "Low", "Medium", "High", "Ultra", "Maximum"};
// The level a reset selects, and the one an empty list is given when it is validated.
inline constexpr int32_t kDefaultQualityLevelIndex = 3;

struct QualityLevel {
    String name{kDefaultQualityLevelName};
    int32_t renderLightLimit = 0; // below 0 becomes 0
    int32_t shadowQuality = 0;    // 0..2
    int32_t resolutionTier = 0;   // 0..3
    int32_t shadowFitMode = 1;    // 0..1
    int32_t shadowSplitCount = 1; // 1, 2 or 4
    float shadowRange = kDefaultShadowRange;
    int32_t skinWeightsPerVertex = 1; // 1, 2 or 4
    int32_t textureMipLimit = 1;      // 0..10
    int32_t anisotropicMode = 0;      // 0..3
    int32_t antiAliasingSamples = 0;  // 0, 2, 4 or 8
    int32_t vsyncCount = 0;           // 0..2
    uint8_t cameraFeatureSwitch = 0;
    uint8_t sceneFeatureSwitch = 0;
    float lodBias = kDefaultLodBias; // above 0
    int32_t maximumLodLevel = 0;     // 0..7
    int32_t particleBudget = 4;

    // Brings every member into its range (NaN floats become 0).
    void validate();

    // Transfer version 2; stored order: name (aligned), the five ints up to shadowSplitCount, shadowRange,
    // the four ints up to antiAliasingSamples, the two switches (aligned), vsyncCount, lodBias,
    // maximumLodLevel, particleBudget (aligned).
    template <typename Kind> void transfer(Kind& kind);
};

// Built-in level index (0-5); an index outside gives a new level's defaults.
QualityLevel makeBuiltinQualityLevel(int index);
// Replaces levels with the six built-in levels.
void makeBuiltinQualityLevels(DynamicArray<QualityLevel>& levels);

class GraphicsQualityLevels : public GlobalManager {
public:
    static constexpr int32_t kClassId = 47;
    static constexpr char kClassName[] = "GraphicsQualityLevels";
    static constexpr int32_t kTransferVersion = 5;

    // The state of a reset.
    GraphicsQualityLevels(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // The six built-in levels; the current index 3.
    void reset() override;
    // An empty list gets the fourth built-in level; every level is clamped; then the index is clamped.
    void validate() override;
    // After the stored fields were read: loadCurrentFromRegistry.
    void afterRead() override { loadCurrentFromRegistry(); }

    // The current index from the settings store (the stored index as default), clamped to the list, then
    // the level's texture and level-of-detail settings.
    void loadCurrentFromRegistry();
    // Clamps index to the list, stores it, writes it to the settings store, then applyCurrentLevel. An empty
    // list is reported and nothing changes.
    void setCurrentLevel(int32_t index, bool applyExpensive);
    // Applies, in this order, the anisotropic mode and mip limit of the textures, the detail-level table's
    // bias and maximum level (at least lodLevelFloor while the game is running) and, with applyExpensive,
    // the screen mode again when the anti-aliasing or the vertical sync differs from the previous level's
    // (or there was no valid previous level).
    void applyCurrentLevel(int32_t previousIndex, bool applyExpensive);

    // Setters on the current level (reported and ignored while there is none). Plain stores:
    void setRenderLightLimit(int32_t value);
    void setShadowFitMode(int32_t value);    // clamped to 0..1
    void setShadowSplitCount(int32_t value); // to 1, 2 or 4
    void setShadowRange(float value);        // negative gives 0
    void setSceneFeatureSwitch(uint8_t value);
    // Setters that act only on a change: they store, mark the object changed, then re-apply the screen mode
    // (vsyncCount, antiAliasingSamples) or steps 1-2 of applyCurrentLevel (the others).
    void setVsyncCount(int32_t value);
    void setAntiAliasingSamples(int32_t value);
    void setAnisotropicMode(int32_t value);
    void setLodBias(float value);
    void setMaximumLodLevel(int32_t value);
    void setParticleBudget(int32_t value);
    void setSkinWeightsPerVertex(int32_t value);
    void setTextureMipLimit(int32_t value);

    // The current level, or null while currentIndex lies outside the list (before validation).
    QualityLevel* currentLevel();
    const QualityLevel* currentLevel() const;
    // 0 without a current level.
    float currentShadowRange() const;
    StringVector levelNames() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<QualityLevel> levels;
    int32_t lodLevelFloor = 0;
    int32_t currentIndex = kDefaultQualityLevelIndex;

private:
    // Steps 1 and 2 of applyCurrentLevel.
    void applyTextureAndDetailLevelSettings();
    // The screen manager's mode set again: each value from its pending request, else from its current mode.
    void reapplyScreenMode();
    // The current level for a setter; reports when there is none.
    QualityLevel* currentLevelForSetter();
    // The converting read of data older than version 5.
    void convertOlderData(ConvertingReader& reader);
};

// The object in manager slot 11, or null.
GraphicsQualityLevels* getGraphicsQualityLevels();

Object* createGraphicsQualityLevelsObject(MemoryLabel label, ObjectCreationMode mode);
// Class 47 (class 6 first when it is missing).
void registerGraphicsQualityLevelsClass();
// Installs the register callback of class 47 (it has no stage callbacks).
void registerGraphicsQualityLevelsClassCallbacks();

} // namespace vireo
