#pragma once
// TrailComponent (class 96): a renderer that leaves a ribbon behind its moving entity. It records the
// entity's world position whenever the entity has moved far enough, forgets each point a fixed time after
// it was recorded, and draws the remaining points, with the current position in front, as a camera-facing
// strip coloured by a five-colour table from the object to the oldest point. It can destroy its entity once
// the trail has run out.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "render/Renderer.h"
#include "ui/LineComponent.h"

#include <cstdint>

namespace vireo {

inline constexpr float kTrailDefaultTime = 5.0f;
inline constexpr float kTrailDefaultMinVertexDistance = 0.1f;
// Seconds between the end of a self-destroying trail and the destruction of its entity.
inline constexpr float kTrailDestroyDelay = 0.0f;
// The corners of a fresh box, and the start of the bounds search (above any coordinate in use).
inline constexpr float kDefaultBoundsCorner = 0.0f;
inline constexpr float kBoundsSearchStart = 1e30f;
inline constexpr int32_t kTrailColorCount = 5;

class TrailComponent : public Renderer {
public:
    static constexpr int32_t kClassId = 96;
    static constexpr char kClassName[] = "TrailComponent";

    TrailComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // The defaults: time, colours fading to transparent white, minimum distance; no points.
    void reset() override;
    // The per-frame step (run by the renderer list): old points go, a moved entity records a point, a
    // self-destroying trail that ran out schedules its entity's destruction once.
    int32_t updateSceneRegistration() override;
    // Both refuse a point lifetime that is not a finite number: it is reported and takes the default.
    void validate() override;
    void update();
    void refuseNonFiniteTime();
    void updateWorldBounds() override;
    void drawSubMesh(int32_t subMeshIndex) override;
    // The transform-changed handler: the transform is dirty and the entity moved.
    void onTransformChanged();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float time = 0.0f;
    uint32_t colors[kTrailColorCount] = {};
    float minVertexDistance = 0.0f;
    uint8_t autodestruct = 0;
    uint8_t movedSinceUpdate = 0;
    uint8_t hadPoints = 0;
    // The destruction of the entity has been scheduled (so it is scheduled once).
    uint8_t destructionScheduled = 0;
    // Newest first.
    DynamicArray<Vector3> points;
    DynamicArray<float> pointTimes;
    MinMaxBox bounds;
    StripParameters parameters;
};

void registerTrailComponentClass();
void registerTrailComponentCallbacks();

} // namespace vireo
