/*
 * Finds what particles struck during one step and changes their motion in answer. update has
 * findPlaneHits or findWorldHits fill one CollisionHit per particle, then respond works out the
 * contacts and calls bounceParticle. Hit planes satisfy dot(normal, x) + distance = 0 in
 * simulation space, whichever finder made them. In planes mode preparePlanes has to fill
 * state.collisionPlanes before update runs. In world mode collisionQueryStart and collisionBudget
 * in the state carry the query window from one call to the next.
 */
#include "particles/modules/CollisionModule.h"

#include "core/objects/StoredReference.h"
#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsQueryInterface.h"
#include "particles/ParticleStore.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleSystemSettings.h"
#include "particles/ParticleSystemState.h"
#include "particles/SubEmitters.h"
#include "render/lighting/LayerMaskTransfer.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/Component.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

constexpr MemoryLabel kCollisionScratchLabel = 58;

constexpr const char* kCollisionPlaneNames[kCollisionPlaneSlots] = {"plane0", "plane1", "plane2",
                                                                    "plane3", "plane4", "plane5"};

SpatialVector3 collisionSpatial(const Vector3& v) {
    return SpatialVector3{v.x, v.y, v.z};
}

// Marks a particle as having hit nothing, which respond recognises by distance. The collider
// matters for plane hits: they keep the 0 given here, and bounceParticle records no event for it.
void collisionResetHit(CollisionHit& hit, bool unconditional, int32_t collider) {
    hit.normal = Vector3{0.0f, 0.0f, 0.0f};
    hit.distance = kNoCollision;
    hit.unconditional = unconditional ? 1 : 0;
    hit.colliderA = collider;
    hit.colliderB = collider;
}

// The plane of a scene object: through its world position, facing its rotated emission axis.
bool collisionPlaneOf(const Component* component, CollisionPlane& plane) {
    Entity* entity = component->getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        return false;
    }
    Vector3 position;
    Quaternion rotation;
    transform->getWorldPositionAndRotation(position, rotation);
    Matrix4x4 matrix;
    matrix.setTranslationRotation(position, rotation);
    plane.normal = matrix.multiplyVector3(kParticleDefaultRotationAxis);
    // Solves the plane equation at position: normal (0, 1, 0) at height 2 gives distance -2, and a
    // point at height 5 then measures 3.
    plane.distance = -dotVector3(plane.normal, position);
    return true;
}

} // namespace

Vector3 reflectVector(const Vector3& v, const Vector3& n) {
    return v + n * (kReflectFactor * dotVector3(v, n));
}

void CollisionModule::preparePlanes(const ParticleSystemSettings& settings,
                                    ParticleSystemState& state) const {
    state.collisionPlanes.clear();
    for (int32_t slot = 0; slot < kCollisionPlaneSlots; ++slot) {
        const auto* component = resolveStored<Component>(planes[slot], nullptr, kCollisionPlaneNames[slot]);
        CollisionPlane plane;
        if (component == nullptr || !collisionPlaneOf(component, plane)) {
            continue;
        }
        Vector3 normal = plane.normal;
        if (settings.simulateInLocalSpace) {
            // normal * -distance is the plane's point nearest the origin. Point and normal are
            // converted separately and the distance is derived anew, because the old one was
            // measured in world space.
            const Vector3 point = state.worldToLocal.multiplyPoint3(normal * -plane.distance);
            normal = state.worldToLocal.multiplyVector3(normal);
            plane.distance = -dotVector3(normal, point);
        }
        // worldToLocal may scale, so both parts are divided by the normal's length to keep plane
        // distances comparable with particleRadius. With a scale of 0.5 the plane y = 2 becomes
        // normal (0, 0.5, 0), distance -0.5, and after the division normal (0, 1, 0), distance -1.
        // A zero or NaN length drops the plane.
        const float length = lengthVector3(normal);
        if (!(length > 0.0f)) {
            continue;
        }
        plane.normal = normal / length;
        plane.distance /= length;
        state.collisionPlanes.pushBack(plane);
    }
}

void CollisionModule::freeCollisionPlanes(ParticleSystemState& state) {
    state.collisionPlanes.clear();
    state.collisionPlanes.shrinkToFit();
}

void CollisionModule::update(const CollisionStepArgs& args) {
    ParticleStore& store = *args.store;
    ParticleSystemState& state = *args.state;
    if (args.first >= store.size()) {
        return;
    }
    store.setCollisionEventsEnabled(sendCollisionMessages);
    const bool cached = quality >= 1;
    const int32_t budget = state.collisionBudget;
    const size_t count = store.size();
    size_t windowStart = args.first;
    // Resumes where the last window ended, and starts over at args.first once that lies past the
    // last particle. With 100 particles and a budget of 30 at each call, the windows start at 0,
    // 30, 60 and 90; the next start, 120, is out of range and becomes 0.
    if (state.collisionQueryStart >= 0 && static_cast<size_t>(state.collisionQueryStart) < count) {
        windowStart = std::max(static_cast<size_t>(state.collisionQueryStart), args.first);
    }
    DynamicArray<CollisionHit> hits(kCollisionScratchLabel);
    size_t found = 0;
    size_t queried = 0;
    if (type == kCollisionPlanes) {
        found = findPlaneHits(args, hits);
    } else if (getPhysicsQueryInterface() != nullptr) {
        found = findWorldHits(args, hits, cached, windowStart, budget, queried);
    }
    const int64_t nextStart = static_cast<int64_t>(windowStart) + std::max(budget, 0);
    state.collisionQueryStart = static_cast<int32_t>(std::min<int64_t>(nextStart, INT32_MAX));
    state.collisionBudget =
        std::max<int32_t>(budget - static_cast<int32_t>(std::min<size_t>(queried, INT32_MAX)), 0);
    // Without a physics interface in world mode hits is still empty; both counts are then 0, which
    // keeps respond from indexing it.
    if (found > 0 || queried > 0) {
        respond(args, hits);
        if (store.collisionEventsEnabled()) {
            store.collisionEvents.sortCurrent();
        }
    }
}

size_t CollisionModule::findPlaneHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits) const {
    const ParticleStore& store = *args.store;
    const DynamicArray<CollisionPlane>& list = args.state->collisionPlanes;
    hits.resize(store.size());
    size_t found = 0;
    for (size_t i = args.first; i < store.size(); ++i) {
        CollisionHit& hit = hits[i];
        collisionResetHit(hit, false, 0);
        for (const CollisionPlane& plane : list) {
            // The signed distance is tested, so a particle at any depth behind the plane counts
            // too. The first match in list order wins, not the nearest plane, and the break makes
            // found a count of particles.
            if (dotVector3(plane.normal, store.positions[i]) + plane.distance <= particleRadius) {
                hit.normal = plane.normal;
                hit.distance = plane.distance;
                ++found;
                break;
            }
        }
    }
    return found;
}

size_t CollisionModule::findWorldHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits,
                                      bool cached, size_t windowStart, int32_t budget, size_t& queried) {
    const ParticleStore& store = *args.store;
    ParticleSystemState& state = *args.state;
    const bool local = args.settings->simulateInLocalSpace;
    const size_t count = store.size();
    // A job without a query budget runs while the frame goes on: it must not reach the physics world.
    const bool mayQuery = state.preparedThisFrame == 0 || budget > 0;
    size_t from = args.first;
    size_t to = count;
    // Cached mode queries just the window that the budget pays for; uncached mode queries the
    // whole range from args.first if mayQuery holds.
    if (cached) {
        from = std::min(windowStart, count);
        to = std::min<size_t>(count, from + static_cast<size_t>(std::max(budget, 0)));
    }
    if (!mayQuery) {
        to = from;
    }
    hits.resize(count);
    for (size_t i = args.first; i < count; ++i) {
        // An uncached query tests exactly the step's path, so its hit is unconditional. A cached
        // segment has its own length, so respond must check that the plane is met within the step.
        collisionResetHit(hits[i], !cached, -1);
    }
    DynamicArray<CollisionQuery> queries(kCollisionScratchLabel);
    queries.reserve(to - from);
    // With a cell size of 0.4 the segment is 0.8 long.
    const float segment = std::max(cacheCellSize, cacheCellSize * kCachedSegmentScale);
    for (size_t i = from; i < to; ++i) {
        const Vector3 p1 = store.positions[i];
        // The stored position is taken as the end of the step. findCachedHits and respond step
        // back by the same formula and must stay in agreement with it.
        const Vector3 p0 = p1 - (store.velocities[i] + store.animatedVelocities[i]) * args.dt;
        Vector3 end = p1;
        if (cached) {
            Vector3 direction;
            normalizeVector3(direction, p1 - p0);
            end = p0 + direction * segment;
        }
        CollisionQuery query{static_cast<uint32_t>(i), p0, end};
        if (local) {
            query.start = state.localToWorld.multiplyPoint3(query.start);
            query.end = state.localToWorld.multiplyPoint3(query.end);
        }
        queries.pushBack(query);
    }
    queried = queries.size();
    size_t found = 0;
    if (!queries.empty()) {
        DynamicArray<CollisionQueryResult> results(kCollisionScratchLabel);
        results.resize(queries.size());
        size_t n = getPhysicsQueryInterface()->testSegments(queries.data(), queries.size(), results.data(),
                                                            collidesWith, cached);
        n = std::min(n, queries.size());
        for (size_t r = 0; r < n; ++r) {
            CollisionQueryResult& result = results[r];
            if (result.queryIndex >= queries.size()) {
                continue;
            }
            if (local) {
                result.point = state.worldToLocal.multiplyPoint3(result.point);
                result.normal = state.worldToLocal.multiplyVector3(result.normal);
            }
            const CollisionQuery& query = queries[result.queryIndex];
            CollisionHit& hit = hits[query.particleIndex];
            hit.normal = result.normal;
            hit.distance = -dotVector3(result.normal, result.point);
            hit.colliderA = result.colliderA;
            hit.colliderB = result.colliderB;
            ++found;
            if (cached) {
                // The cache takes a plane as four raw words, the normal and then the distance;
                // findCachedHits must unpack them in the same order. The plane is in simulation
                // space while the key is in world space.
                uint32_t values[4];
                std::memcpy(values, &hit.normal, sizeof(Vector3));
                std::memcpy(values + 3, &hit.distance, sizeof(float));
                planeCache.store(collisionSpatial(query.start), collisionSpatial(query.end - query.start),
                                 values, static_cast<uint32_t>(hit.colliderA),
                                 static_cast<uint32_t>(hit.colliderB), cacheCellSize);
            }
        }
    }
    // Runs after the queries have filled the cache, so other particles can use planes found in
    // this very call. The two ranges lie on either side of the window and leave its hits alone.
    if (cached) {
        found += findCachedHits(args, hits, args.first, std::max(from, args.first));
        found += findCachedHits(args, hits, to, count);
    }
    return found;
}

size_t CollisionModule::findCachedHits(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits,
                                       size_t from, size_t to) const {
    const ParticleStore& store = *args.store;
    const ParticleSystemState& state = *args.state;
    const bool local = args.settings->simulateInLocalSpace;
    size_t found = 0;
    for (size_t i = from; i < to; ++i) {
        CollisionHit& hit = hits[i];
        // Not unconditional: a cached plane came from another segment and may lie beyond this
        // particle's step.
        collisionResetHit(hit, false, -1);
        Vector3 p1 = store.positions[i];
        Vector3 p0 = p1 - (store.velocities[i] + store.animatedVelocities[i]) * args.dt;
        if (local) {
            p1 = state.localToWorld.multiplyPoint3(p1);
            p0 = state.localToWorld.multiplyPoint3(p0);
        }
        uint32_t values[4];
        uint32_t colliders[2];
        if (planeCache.find(collisionSpatial(p0), collisionSpatial(p1 - p0), values, colliders,
                            cacheCellSize)) {
            std::memcpy(&hit.normal, values, sizeof(Vector3));
            std::memcpy(&hit.distance, values + 3, sizeof(float));
            hit.colliderA = static_cast<int32_t>(colliders[0]);
            hit.colliderB = static_cast<int32_t>(colliders[1]);
            ++found;
        }
    }
    return found;
}

void CollisionModule::respond(const CollisionStepArgs& args, DynamicArray<CollisionHit>& hits) const {
    ParticleStore& store = *args.store;
    const float minKillSpeedSq = minKillSpeed * minKillSpeed;
    const bool world = type != kCollisionPlanes;
    // particleRadius plays no part in world mode; contacts there are lifted by the small constant
    // instead.
    const float offset = world ? kWorldCollisionOffset : particleRadius;
    for (size_t i = args.first; i < store.size();) {
        const CollisionHit hit = hits[i];
        if (hit.distance == kNoCollision) {
            ++i;
            continue;
        }
        const Vector3 v = store.velocities[i] + store.animatedVelocities[i];
        const Vector3 displacement = v * args.dt;
        const Vector3 p = store.positions[i];
        const Vector3 p0 = p - displacement;
        Vector3 contact;
        if (world) {
            const float den = dotVector3(hit.normal, displacement);
            // A segment parallel to the surface crosses it nowhere, even when the test said it hit.
            if ((hit.unconditional == 0 && den >= 0.0f) || den == 0.0f) {
                ++i;
                continue;
            }
            // The share of the step at which the path meets the plane. With normal (0, 1, 0),
            // distance 0, p0 at height 1 and a displacement of -2, t is -(0 + 1) / -2 = 0.5.
            const float t = -(hit.distance + dotVector3(hit.normal, p0)) / den;
            if (hit.unconditional == 0 && !(t >= 0.0f && t <= 1.0f)) {
                ++i;
                continue;
            }
            contact = p0 + displacement * t + hit.normal * offset;
        } else {
            const float dist = hit.distance + dotVector3(hit.normal, p);
            const float vn = dotVector3(hit.normal, v);
            if (dist > offset || vn == 0.0f) {
                ++i;
                continue;
            }
            // Slides the particle along its velocity to where its distance equals offset. With
            // offset 0.01, dist -0.19 and vn -2 the time is -(-0.19 - 0.01) / -2 = -0.1, so it
            // goes back 0.1 s.
            contact = p + v * (-(dist - offset) / vn);
        }
        bounceParticle(args, i, contact, hit, v);
        const Vector3 after = store.velocities[i] + store.animatedVelocities[i];
        // The speed is the one after the bounce. Both tests are strict, so with minKillSpeed 0 a
        // particle at rest is kept.
        if (store.lifetimes[i] < 0.0f || sqrLengthVector3(after) < minKillSpeedSq) {
            // The last particle takes this slot, with its hit, and is examined next.
            hits[i] = hits[store.size() - 1];
            args.system->killParticle(store, i);
            continue;
        }
        ++i;
    }
}

void CollisionModule::bounceParticle(const CollisionStepArgs& args, size_t i, const Vector3& contact,
                                     const CollisionHit& hit, const Vector3& v) const {
    ParticleStore& store = *args.store;
    ParticleSystemState& state = *args.state;
    const Vector3& n = hit.normal;
    const float bounceFactor = 1.0f - bounce;
    const float dampenFactor = 1.0f - dampen;
    // The path beyond the contact is mirrored like the velocity, so the particle finishes its step
    // instead of stopping at the contact.
    Vector3 off = reflectVector(store.positions[i] - contact, n) * dampenFactor;
    off = off - n * (bounceFactor * dotVector3(n, off));
    Vector3 bounced = reflectVector(v, n) * dampenFactor;
    // Takes (1 - bounce) off the normal part and leaves the tangential part alone. With v = (1,
    // -2, 0), n = (0, 1, 0), dampen 0 and bounce 0.5, the mirrored (1, 2, 0) becomes (1, 1, 0). A
    // bounce of 2 would double the normal speed.
    bounced = bounced - n * (bounceFactor * dotVector3(n, bounced));
    store.positions[i] = contact + off;
    store.velocities[i] = bounced - store.animatedVelocities[i];
    for (size_t k = 0; k < state.collisionSnapshots.size(); ++k) {
        // A fresh accumulator for each spawn, so no fraction is carried between collisions.
        EmissionAccumulator accumulator;
        spawnSubEmitter(accumulator, state.collisionSnapshots[k], *args.settings, state, store,
                        kSubEmitterCollision, static_cast<int32_t>(k), i, 0.0f, args.dt, 1.0f);
    }
    // The loss is a share of the start lifetime, not of what remains: 4 s with a loss of 0.25
    // costs 1 s at each bounce. respond kills the particle once the result is below 0.
    store.lifetimes[i] -= store.startLifetimes[i] * lifetimeLoss;
    // The event holds the velocity from before the bounce, and is given in world space even when
    // the simulation is local.
    if (store.collisionEventsEnabled() && hit.colliderA != 0) {
        CollisionEvent event{contact, n, v, hit.colliderA, hit.colliderB};
        if (args.settings->simulateInLocalSpace) {
            event.point = state.localToWorld.multiplyPoint3(event.point);
            event.normal = state.localToWorld.multiplyVector3(event.normal);
            event.velocity = state.localToWorld.multiplyVector3(event.velocity);
        }
        store.collisionEvents.push(event);
    }
}

void CollisionModule::validate() {
    // std::clamp hands a NaN back unchanged, so it is replaced first by the neutral value: no
    // dampening, full bounce, no loss.
    dampen = std::clamp(std::isnan(dampen) ? 0.0f : dampen, 0.0f, 1.0f);
    bounce = std::clamp(std::isnan(bounce) ? 1.0f : bounce, 0.0f, kCollisionMaxBounce);
    lifetimeLoss = std::clamp(std::isnan(lifetimeLoss) ? 0.0f : lifetimeLoss, 0.0f, 1.0f);
    if (!(particleRadius >= kCollisionMinParticleRadius)) {
        particleRadius = kCollisionMinParticleRadius;
    }
    // The cache cell size divides positions into cells and sets the budgeted segments' length.
    if (!std::isfinite(cacheCellSize)) {
        cacheCellSize = kCollisionDefaultCacheCellSize;
    } else if (cacheCellSize < kCollisionMinCacheCellSize) {
        cacheCellSize = kCollisionMinCacheCellSize;
    }
}

// The order of fields and align calls is the stored layout; moving one shifts where the following
// fields are read.
template <typename Kind> void CollisionModule::transfer(Kind& kind) {
    transferBase(kind);
    kind.transfer(type, "type");
    for (int32_t slot = 0; slot < kCollisionPlaneSlots; ++slot) {
        transferObjectReferenceField(kind, planes[slot], kCollisionPlaneNames[slot],
                                     "ObjectReference<Component>", 0);
    }
    kind.transfer(dampen, "dampen");
    kind.transfer(bounce, "bounce");
    kind.transfer(lifetimeLoss, "lifetimeLoss");
    kind.transfer(minKillSpeed, "minKillSpeed");
    kind.transfer(particleRadius, "particleRadius");
    kind.align();
    transferLayerMaskField(kind, collidesWith, "collidesWith");
    kind.transfer(quality, "quality");
    kind.align();
    kind.transfer(cacheCellSize, "cacheCellSize");
    kind.transfer(sendCollisionMessages, "sendCollisionMessages");
    kind.align();
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

// The template body lives in this source file, so a kind used elsewhere must be instantiated here
// or linking fails.
template void CollisionModule::transfer<TypeTreeBuilder>(TypeTreeBuilder&);
template void CollisionModule::transfer<StreamReader>(StreamReader&);
template void CollisionModule::transfer<SwappedStreamReader>(SwappedStreamReader&);
template void CollisionModule::transfer<StreamWriter>(StreamWriter&);
template void CollisionModule::transfer<ConvertingReader>(ConvertingReader&);
template void CollisionModule::transfer<ReferenceRemapper>(ReferenceRemapper&);

} // namespace vireo
