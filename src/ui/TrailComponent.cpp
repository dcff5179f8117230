/*
 * Records where a moving entity has been, drops positions as they age and draws the rest as a
 * ribbon. The transform-changed handler only raises flags; update, reached through
 * updateSceneRegistration, expires and records points, and drawSubMesh turns them into a strip.
 * The lists points and pointTimes run in parallel, newest first, so an entry must be added to or
 * removed from both together. The box in bounds is in world space: update grows it, a successful
 * draw replaces it, and updateWorldBounds derives the renderer's boxes from it.
 */
#include "ui/TrailComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/DelayedCallManager.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

constexpr char kTrailTimeField[] = "time";
constexpr char kTrailStartWidthField[] = "startWidth";
constexpr char kTrailEndWidthField[] = "endWidth";
// A row of 8 holds the six characters of a name and its terminator.
constexpr char kTrailColorFieldNames[kTrailColorCount][8] = {"color0", "color1", "color2", "color3",
                                                             "color4"};
constexpr char kTrailMinDistanceField[] = "minVertexDistance";
constexpr char kTrailAutodestructField[] = "autodestruct";
constexpr uint32_t kTrailFieldMetaFlags = 0x800;
// White, with the last entry transparent so that the tail fades out (words of the bytes R, G, B, A in
// memory order).
constexpr uint32_t kTrailOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kTrailTransparentWhite = 0x00FFFFFFu;

int trailTransformChangedHandler(Object* component, int, MessageData*) {
    static_cast<TrailComponent*>(component)->onTransformChanged();
    return 0;
}

void trailRegisterHandlers() {
    registerMessageHandler(TrailComponent::kClassId, kTransformChangedMessage, trailTransformChangedHandler,
                           kMessageParameterValueKindBase);
}

// Half the wider end on each axis, because the strip turns with the camera and its width can point
// along any of them. Widths 1 and 0.4 give 0.5.
Vector3 trailHalfSize(const TrailComponent& trail) {
    const float h = 0.5f * std::max(trail.parameters.startWidth, trail.parameters.endWidth);
    return Vector3{h, h, h};
}

} // namespace

TrailComponent::TrailComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindTrail, label, mode), points(label), pointTimes(label) {
    const Vector3 corner{kDefaultBoundsCorner, kDefaultBoundsCorner, kDefaultBoundsCorner};
    bounds = MinMaxBox{corner, corner};
}

Object* TrailComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TrailComponent, label, label, mode);
}

void TrailComponent::reset() {
    Renderer::reset();
    time = kTrailDefaultTime;
    for (int32_t i = 0; i < kTrailColorCount - 1; ++i) {
        colors[i] = kTrailOpaqueWhite;
    }
    colors[kTrailColorCount - 1] = kTrailTransparentWhite;
    minVertexDistance = kTrailDefaultMinVertexDistance;
    // Lets the next update record a first point even if the entity never moves.
    movedSinceUpdate = 1;
    points.clear();
    pointTimes.clear();
}

// Raises flags only; the position is read once in the next update, however many moves came before
// it.
void TrailComponent::onTransformChanged() {
    markTransformDirty();
    movedSinceUpdate = 1;
}

int32_t TrailComponent::updateSceneRegistration() {
    update();
    return sceneHandle;
}

void TrailComponent::validate() {
    Renderer::validate();
    refuseNonFiniteTime();
}

// Runs at the start of update as well as in validate, because time is a public field that can be
// set in between. With NaN or positive infinity the expiry test in update would never be true.
void TrailComponent::refuseNonFiniteTime() {
    if (std::isfinite(time)) {
        return;
    }
    // Points that never expire would pile up at the front of the lists for as long as the entity moves.
    VIREO_REPORT("Trail: the point lifetime (time) is not a finite number; the default is used",
                 kDiagnosticError, getInstanceId());
    time = kTrailDefaultTime;
}

void TrailComponent::update() {
    refuseNonFiniteTime();
    // The qualified call matters: a virtual one would come back through this class's override and
    // recurse without end.
    Renderer::updateSceneRegistration();
    TimeManager* clock = getTimeManager();
    const auto now = static_cast<float>(clock != nullptr ? clock->getTime() : 0.0);
    // The oldest point is at the back, so the loop can stop at the first one still alive. With a
    // lifetime of 5, a point recorded at 2 is kept at 7 and goes once the clock is past 7.
    while (!pointTimes.empty() && pointTimes.back() + time < now) {
        pointTimes.popBack();
        points.popBack();
    }
    Transform* transform = getTransform();
    if (movedSinceUpdate != 0 && transform != nullptr) {
        const Vector3 p = transform->getWorldPosition();
        bool record = points.empty();
        if (!record) {
            const Vector3& newest = points[0];
            const Vector3 d{p.x - newest.x, p.y - newest.y, p.z - newest.z};
            // Squared lengths avoid a root. With a minimum of 0.1 the squared distance must exceed
            // 0.01, measured from the last recorded point, so slow movement adds up until it
            // counts.
            record = d.x * d.x + d.y * d.y + d.z * d.z > minVertexDistance * minVertexDistance;
        }
        if (record) {
            points.insert(0, p);
            pointTimes.insert(0, now);
        }
        const Vector3 h = trailHalfSize(*this);
        // The list cannot be empty here: either it held a point already or one was just inserted.
        const Vector3& newest = points[0];
        bounds.encapsulate(Vector3{newest.x - h.x, newest.y - h.y, newest.z - h.z});
        bounds.encapsulate(Vector3{newest.x + h.x, newest.y + h.y, newest.z + h.z});
        markBoundsDirty();
    }
    // hadPoints remembers that a ribbon once existed. Without it a new self-destroying trail,
    // which starts with fewer than two points, would remove its entity at once.
    if (points.size() >= 2) {
        hadPoints = 1;
    } else if (autodestruct != 0 && hadPoints != 0 && destructionScheduled == 0 && isGameRunning()) {
        // Scheduled once: the updates that follow until the entity goes must not schedule it again.
        if (Entity* entity = getEntity()) {
            scheduleDestroyObject(entity, kTrailDestroyDelay);
            // Set only when an entity was found; otherwise the next update tries again.
            destructionScheduled = 1;
        }
    }
    setInSceneList(true);
    movedSinceUpdate = 0;
}

// Works backwards from the usual direction: the points are already in world space, so the world
// box is copied from bounds and the local box is obtained by undoing the transform's position and
// rotation.
void TrailComponent::updateWorldBounds() {
    Transform* transform = getTransform();
    inverseUniformScale = 1.0f;
    if (transform != nullptr) {
        transformKind = transform->computeLocalToWorldCached(worldMatrix);
    } else {
        worldMatrix.setIdentity();
        transformKind = 0;
    }
    worldBounds.fromMinMax(bounds);
    if (transform != nullptr) {
        inverseTransformBox(worldBounds, transform->getWorldPosition(), transform->getWorldRotation(),
                            localBounds);
    } else {
        localBounds = worldBounds;
    }
}

void TrailComponent::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
    const auto count = static_cast<int32_t>(points.size());
    Transform* transform = getTransform();
    if (count < 2 || transform == nullptr) {
        return;
    }
    // A copy, because its first entry is overwritten with the live position while the recorded
    // point must stay for the distance test in update.
    DynamicArray<Vector3> drawn(getMemoryLabel());
    drawn.resize(points.size());
    std::memcpy(drawn.data(), points.data(), points.size() * sizeof(Vector3));
    // The ribbon always starts at the object.
    drawn[0] = transform->getWorldPosition();
    // Starts inside out, so that the first point taken in sets both corners.
    MinMaxBox fresh{Vector3{kBoundsSearchStart, kBoundsSearchStart, kBoundsSearchStart},
                    Vector3{-kBoundsSearchStart, -kBoundsSearchStart, -kBoundsSearchStart}};
    // The table is lent for this one call and taken back below, so parameters keeps no pointer
    // into the component.
    parameters.colorTable = colors;
    const bool drawnNow = drawCameraFacingStrip(parameters, drawn.data(), count, fresh, propertyBlock);
    parameters.colorTable = nullptr;
    if (!drawnNow) {
        return;
    }
    const Vector3 h = trailHalfSize(*this);
    fresh.min = Vector3{fresh.min.x - h.x, fresh.min.y - h.y, fresh.min.z - h.z};
    fresh.max = Vector3{fresh.max.x + h.x, fresh.max.y + h.y, fresh.max.z + h.z};
    // A byte comparison, so an unchanged ribbon does not mark the bounds dirty on each draw.
    if (std::memcmp(&fresh, &bounds, sizeof(MinMaxBox)) != 0) {
        bounds = fresh;
        markBoundsDirty();
    }
}

template <typename Kind> void TrailComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    transferRendererFields(kind);
    kind.transfer(time, kTrailTimeField, kTrailFieldMetaFlags);
    kind.transfer(parameters.startWidth, kTrailStartWidthField, kTrailFieldMetaFlags);
    kind.transfer(parameters.endWidth, kTrailEndWidthField, kTrailFieldMetaFlags);
    for (int32_t i = 0; i < kTrailColorCount; ++i) {
        // The word goes through a colour value and back, so one loop serves both reading and
        // writing.
        ColorRGBA32 color = ColorRGBA32::fromWord(colors[i]);
        transferValueField(kind, color, kTrailColorFieldNames[i]);
        colors[i] = color.toWord();
    }
    kind.transfer(minVertexDistance, kTrailMinDistanceField, 0);
    kind.transfer(autodestruct, kTrailAutodestructField, 0);
    if (autodestruct == 0) {
        hadPoints = 0;
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TrailComponent, TrailComponent::kClassName);

void registerTrailComponentClass() {
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(TrailComponent::kClassId, Renderer::kClassId, TrailComponent::kClassName,
                   static_cast<int32_t>(sizeof(TrailComponent)), &TrailComponent::create, false);
}

void registerTrailComponentCallbacks() {
    registerClassCallbacks(TrailComponent::kClassId, registerTrailComponentClass, trailRegisterHandlers,
                           nullptr, nullptr);
}

} // namespace vireo
