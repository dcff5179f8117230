// The road of a cloth with a rigid core: the core's motion carries the particles (their rest positions
// live in the core's frame), and the cloth deforms only when an impulse on the core pushes it into the
// shapes around it; after each such pass the core is refitted to the particles.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

namespace {

// The body flag a static cloth raises on its core.
constexpr uint32_t kCoreStaticBodyFlag = 0x1;
// The core's paging cells are twice the cloth's, its box grown by half such a cell.
constexpr float kCoreCellFactor = 2.0f;
constexpr float kCoreCellGrowth = 0.5f;
// The most cells one core update walks in either box.
constexpr uint64_t kCoreCellWalkLimit = 65536;

bool boxesTouch(const MinMaxBox& a, const MinMaxBox& b) {
    return !clothBoxIsEmpty(a) && !clothBoxIsEmpty(b) && a.minimum.x <= b.maximum.x &&
           b.minimum.x <= a.maximum.x && a.minimum.y <= b.maximum.y && b.minimum.y <= a.maximum.y &&
           a.minimum.z <= b.maximum.z && b.minimum.z <= a.maximum.z;
}

// Every cell of edge size that the box touches and the other box does not goes to out.
bool collectCellsOutside(const MinMaxBox& box, const MinMaxBox& other, float size,
                         ClothArray<MinMaxBox>& out) {
    if (clothBoxIsEmpty(box)) {
        return true;
    }
    const uint32_t cells = countCells(box, size);
    if (cells > kCoreCellWalkLimit) {
        return false;
    }
    const float inverse = 1.0f / size;
    const int64_t x0 = clothCellIndex(box.minimum.x, inverse), x1 = clothCellIndex(box.maximum.x, inverse);
    const int64_t y0 = clothCellIndex(box.minimum.y, inverse), y1 = clothCellIndex(box.maximum.y, inverse);
    const int64_t z0 = clothCellIndex(box.minimum.z, inverse), z1 = clothCellIndex(box.maximum.z, inverse);
    for (int64_t z = z0; z <= z1; ++z) {
        for (int64_t y = y0; y <= y1; ++y) {
            for (int64_t x = x0; x <= x1; ++x) {
                MinMaxBox cell;
                cell.minimum.set(float(x) * size, float(y) * size, float(z) * size);
                cell.maximum.set(cell.minimum.x + size, cell.minimum.y + size, cell.minimum.z + size);
                if (!boxesTouch(cell, other)) {
                    out.pushBack(cell);
                }
            }
        }
    }
    return true;
}

} // namespace

Matrix3x4 CoreCloth::corePose() const {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    ShapeCore* shape = coreLink.getShape();
    if (shape == nullptr) {
        return pose;
    }
    ActorCore* actor = coreLink.getActor();
    RigidBodyCore* body = actor != nullptr ? actor->getBody() : nullptr;
    if (body == nullptr) {
        return *shape->getGlobalPose();
    }
    const RigidPose& p = body->getPose();
    pose.rotation.fromQuaternion(p.rotation);
    pose.translation = p.position;
    return pose;
}

void CoreCloth::coreStep(float dt) {
    if (!hasCore()) {
        return;
    }
    RigidBodyCore* body = coreLink.getCoreBody();
    if (dt > 0.0f && (body == nullptr || !body->isAwake()) && isSleeping()) {
        return;
    }
    Matrix3x4 pose = corePose();
    const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    for (ClothParticle& p : particles) {
        p.position = p.predictedPosition;
        p.predictedPosition = clothTransform(pose, p.restPosition);
        if ((p.flags & (kParticleHeld | kParticleInContact)) == kParticleHeld) {
            p.predictedPosition = p.heldShape != nullptr
                                      ? clothTransform(*p.heldShape->getGlobalPose(), p.attachPosition)
                                      : p.attachPosition;
        }
        p.velocity = clothScale(clothSub(p.predictedPosition, p.position), inverseDt);
    }
    resultsPending = 1;
    recomputeBounds(dt);
    bool triggered = false;
    Vector3 push{0.0f, 0.0f, 0.0f};
    coreLink.pollImpulse(dt, triggered, push);
    if (!triggered) {
        return;
    }
    if (registry == nullptr || registry->getMirror() == nullptr) {
        gatherNearbyShapes();
    }
    sweepAgainstShapes(push);
    for (uint32_t k = 0; k < constraintIterations; ++k) {
        if (dt > 0.0f) {
            projectContactPlanes(dt);
        }
        if (kind == kClothKindCloth) {
            projectClothConstraints();
        } else {
            projectSoftBodyConstraints();
        }
    }
    for (ClothParticle& p : particles) {
        p.position = p.predictedPosition;
    }
    rebuildNormals(false);
    for (ClothParticle& p : particles) {
        p.restPosition = clothInverseTransform(pose, p.predictedPosition);
        p.normal = clothInverseRotate(pose, p.normal);
    }
    if (!particles.empty()) {
        coreLink.fitToParticles(&particles[0].restPosition, particles.size(), kClothParticleStride,
                                halfThickness);
    }
    // The fit moved the actor onto the particles' centre and recentred the rest positions with it.
    pose = corePose();
    for (ClothParticle& p : particles) {
        p.predictedPosition = clothTransform(pose, p.restPosition);
        p.position = p.predictedPosition;
    }
}

bool CoreCloth::attachCore(ShapeCore* shape, float impulseThreshold, float pushDistance,
                           float maxDeformation) {
    if (!coreLink.attach(shape, impulseThreshold, pushDistance, maxDeformation)) {
        return false;
    }
    if (!particles.empty()) {
        coreLink.fitToParticles(&particles[0].restPosition, particles.size(), kClothParticleStride,
                                halfThickness);
    }
    RigidBodyCore* body = coreLink.getCoreBody();
    if ((flags & kClothStatic) != 0 && body != nullptr) {
        body->setBodyFlags(body->bodyFlags | kCoreStaticBodyFlag);
    }
    for (ClothParticle& p : particles) {
        p.flags &= ~(kParticleHeld | kParticleHeldRigidly);
        p.heldShape = nullptr;
    }
    coreStep(0.0f);
    coreStep(0.0f);
    rebuildNormals(true);
    recomputeBounds(0.0f);
    publishedBounds = bounds;
    lastCellBounds.clearToEmpty();
    reportPagingCells();
    return true;
}

bool CoreCloth::dropCoreShape(ShapeCore* shape) {
    if (!coreLink.isCoreShape(shape)) {
        return false;
    }
    coreLink.detach();
    return true;
}

void CoreCloth::finishCore(float dt) {
    const bool awake = !isSleeping();
    sleepCounter -= dt;
    if (sleepCounter <= 0.0f && awake) {
        putToSleep();
    }
    if (registry != nullptr && registry->getMirror() != nullptr) {
        recomputeBounds(dt);
        reportPagingCells();
    }
}

void CoreCloth::updateCorePagingCells() {
    removedCells.clear();
    addedCells.clear();
    const float size = kCoreCellFactor * pagingCellSize();
    if (coreLink.lacksBody() || !(size > 0.0f)) {
        return;
    }
    MinMaxBox grown = bounds;
    inflateBox(grown, size * kCoreCellGrowth);
    // The cells of the old box that the new one does not touch went, the new box's others came. Each box
    // is walked on its own: a core that jumped far does not walk the space between.
    const bool walked = collectCellsOutside(lastCellBounds, grown, size, removedCells) &&
                        collectCellsOutside(grown, lastCellBounds, size, addedCells);
    if (!walked && claimPagingWarning()) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a cloth's core touches more paging cells than one update walks");
    }
    lastCellBounds = grown;
}

} // namespace vireo::physicssdk
