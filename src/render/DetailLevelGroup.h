#pragma once
// DetailLevelGroup (class 205): switches between alternative renderers of one object by its height on
// screen. Up to eight levels, each a screen-relative height threshold (strictly decreasing from level to
// level) and a list of renderers. While registered the group owns a record of the process-wide
// DetailLevelTable; every camera evaluates the table once per cull into one bit mask of the levels to
// draw (and a cross-fade value) per record, and the culling keeps a renderer only when its scene entry's
// level mask meets the mask of its group's record.
//
// Record 0 of the table is reserved and always evaluates to mask 0: a registered but disabled group takes
// index 0, so its renderers (which keep their level masks) are culled.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "resources/settings/SettingsServices.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

class DetailLevelGroup;
class Renderer;
struct CullingParameters;

inline constexpr int32_t kMaxDetailLevels = 8;
inline constexpr MemoryLabel kMemLabelDetailLevels = 58;
// A fade width at or below this draws no cross-fade band.
inline constexpr float kDetailFadeWidthThreshold = 1e-4f;
// The heights of the default levels.
inline constexpr float kDefaultDetailLevelHeights[3] = {0.6f, 0.3f, 0.1f};
// Reference-point recalculation: the size is the largest half extent times this.
inline constexpr float kDetailBoundsSizeFactor = 2.0f;
// World scales at or below this are not divided out of a recalculated size.
inline constexpr float kDetailScaleThreshold = 1e-4f;

struct DetailLevel {
    DetailLevel() : renderers(kMemLabelDetailLevels) {}
    float screenRelativeHeight = 0.0f;
    DynamicArray<ObjectReference> renderers;
};

struct DetailLevelRecord {
    Vector3 worldReferencePoint{0.0f, 0.0f, 0.0f};
    float maxDistanceSquared = 0.0f;
    float levelDistance[kMaxDetailLevels] = {};
    int32_t levelCount = 0;
    float fadeDistance = 0.0f;
    DetailLevelGroup* group = nullptr;
    uint32_t forcedLevelMask = 0;
};

// What a camera's evaluation needs: position, vertical field of view in degrees, orthographic flag and
// half height.
struct DetailLevelView {
    Vector3 position{0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;
    uint8_t orthographic = 0;
    float orthographicSize = 1.0f;
};

class DetailLevelTable {
public:
    DetailLevelTable();

    // Appends a record for the group, stores its index in the group and fills it.
    void add(DetailLevelGroup& group, const Vector3& worldPoint, float worldSize);
    // The last record moves into the group's slot (its group and renderers learn the new index); the group's
    // index becomes -1. Nothing for a group without a record.
    void remove(DetailLevelGroup& group);
    void updateRecord(int32_t index, DetailLevelGroup& group, const Vector3& worldPoint, float worldSize);
    // One mask and one fade per record; record 0 gives mask 0 and fade 0.
    void evaluate(const DetailLevelView& view, DynamicArray<uint8_t>& outMasks,
                  DynamicArray<float>& outFades) const;

    int32_t getRecordCount() const { return static_cast<int32_t>(records.size()); }
    DetailLevelRecord& getRecord(int32_t index) { return records[static_cast<size_t>(index)]; }

    DynamicArray<DetailLevelRecord> records;
    // The level-of-detail bias and the first level a camera may pick; the quality levels write them
    // through the settings' detail-level source.
    DetailLevelSettings quality{1.0f, 0};
};

// Null before class initialisation of class 205 and after its clean-up.
DetailLevelTable* getDetailLevelGroupTable();
void createDetailLevelGroupTable();
void destroyDetailLevelGroupTable();

// The masks of the current table for a cull, or null without a table (the culling then filters no
// renderer by level). The array lives until the next call.
const uint8_t* evaluateDetailLevelsForCulling(const CullingParameters& parameters, int32_t& outCount);

class DetailLevelGroup : public Component {
public:
    static constexpr int32_t kClassId = 205;
    static constexpr char kClassName[] = "DetailLevelGroup";

    DetailLevelGroup(MemoryLabel label, ObjectCreationMode mode);
    // Leaves the table and frees the renderers of their group.
    ~DetailLevelGroup() override;
    int32_t getClassId() const override { return kClassId; }
    void reset() override;
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;
    // Owner link, then the levels cut to eight.
    void validate() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // size x the largest absolute component of the owner's approximate world scale.
    float computeWorldSize() const;
    Vector3 computeWorldPoint() const;
    void registerGroup();
    void unregisterGroup();
    void reregister();
    bool isRegistered() const { return tableIndex >= 0; }

    void setEnabled(bool flag);
    void setLocalReferencePoint(const Vector3& point);
    void setSize(float value);
    // Stores the levels as given (the script interface checks them first).
    void setLevels(const DynamicArray<DetailLevel>& newLevels);
    // The script interface's form: more than eight levels are cut to eight with a warning, each height is
    // clamped to [0, 1], and a list whose heights do not strictly decrease is refused with an error (false,
    // the group unchanged); the stored levels are then followed by recalculateBounds.
    bool setLevelsChecked(DynamicArray<DetailLevel>& newLevels);
    // Three levels with the default heights and no renderers.
    void setDefaultLevels();
    const DetailLevel& getLevel(int32_t index) const { return levels[static_cast<size_t>(index)]; }
    int32_t getLevelCount() const { return static_cast<int32_t>(levels.size()); }

    // 1 << level in the group's record (0 for a negative level: no forcing); warned about for a level out
    // of range or a group without a record.
    void forceLevel(int32_t level);
    // The reference point and size from the bounds of the levels' renderers.
    void recalculateBounds();

    // The transform-changed message.
    void onTransformChanged(uint32_t changeFlags);

    // ---- the renderer side ----
    // Stores the index in the group and in the scene entry of every member renderer.
    void setLodGroupForRenderers(int32_t index);
    // Every member loses its group and its entry's level words; the member list empties.
    void clearLodGroupOfRenderers();
    // Bit i for every level listing the renderer; groupIndex gets the group's index.
    uint32_t computeLodMask(const Renderer& renderer, int32_t& groupIndex) const;
    void removeRendererFromLodGroup(Renderer& renderer);

    Vector3 localReferencePoint{0.0f, 0.0f, 0.0f};
    float size = 1.0f;
    DynamicArray<DetailLevel> levels;
    int32_t tableIndex = -1;
    uint8_t enabled = 1;
    float fadeTransitionWidth = 0.0f;
    DynamicArray<Renderer*> registeredRenderers;
};

Object* createDetailLevelGroup(MemoryLabel label, ObjectCreationMode mode);
void registerDetailLevelGroupMessageHandlers();
// Registration, the table at class initialisation (with the transform message) and its clean-up.
void registerDetailLevelGroupClassCallbacks();

} // namespace vireo
