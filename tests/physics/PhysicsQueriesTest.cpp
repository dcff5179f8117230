// The 3D scene queries and the physics query service. On random scenes of box, sphere and capsule
// colliders at random poses (some on rigid bodies, some triggers, on four layers) the manager's raycasts
// (any, closest, every), sphere and capsule overlaps, the sphere's collider list and the capsule casts,
// and the service's segment query (all shapes and static only) and closest ray, equal a model of the same
// colliders computed here in closed form and by convex minimisation; hits name their collider and its
// body. Then: more candidate shapes than one batch of the scene; a trigger in the segment query; the
// infinite maximum distance; the sphere list's exact test and its reuse; the capsule cast's distance; no
// main scene; the service's install and removal; the lock's serialisation of shape ray tests between two
// threads and its one wake-up per release; two threads' segment queries at once; and a particle system's
// world collision on a ground collider through the service.

#include "physics/PhysicsQueries.h"
#include "math/Intersection.h"
#include "math/ModuleInterfaceSlots.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsTestWorld.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// ---- the model: the colliders' geometry in double precision ----

struct ModelVec {
    double x = 0.0, y = 0.0, z = 0.0;
};
ModelVec operator+(ModelVec a, ModelVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
ModelVec operator-(ModelVec a, ModelVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
ModelVec operator*(ModelVec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double modelDot(ModelVec a, ModelVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double modelLength(ModelVec a) {
    return std::sqrt(modelDot(a, a));
}
ModelVec modelOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vector3 vectorOf(ModelVec v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
// v turned by the unit quaternion q.
ModelVec modelRotate(const Quaternion& q, ModelVec v) {
    const ModelVec u{q.x, q.y, q.z};
    const double w = q.w;
    const ModelVec uv{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const ModelVec uuv{u.y * uv.z - u.z * uv.y, u.z * uv.x - u.x * uv.z, u.x * uv.y - u.y * uv.x};
    return v + uv * (2.0 * w) + uuv * 2.0;
}

// The minimum of a convex function on [lo, hi] by golden-section search: its argument.
double modelMinimise(const std::function<double(double)>& f, double lo, double hi) {
    const double ratio = (std::sqrt(5.0) - 1.0) * 0.5;
    double a = lo, b = hi;
    double c = b - (b - a) * ratio, d = a + (b - a) * ratio;
    double fc = f(c), fd = f(d);
    for (int i = 0; i < 70; ++i) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - (b - a) * ratio;
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + (b - a) * ratio;
            fd = f(d);
        }
    }
    const double mid = (a + b) * 0.5;
    // The ends themselves, where the minimum of a monotone function lies.
    double best = mid;
    for (double t : {lo, hi}) {
        if (f(t) < f(best)) {
            best = t;
        }
    }
    return best;
}

ModelVec modelClosestOnSegment(ModelVec p, ModelVec a, ModelVec b) {
    const ModelVec ab = b - a;
    const double squared = modelDot(ab, ab);
    const double t = squared > 0.0 ? std::clamp(modelDot(p - a, ab) / squared, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

enum class ModelKind { kBox, kSphere, kCapsule };

struct ModelShape {
    ModelKind kind = ModelKind::kBox;
    ModelVec centre;
    ModelVec axes[3];
    ModelVec half;
    double radius = 0.0;
    ModelVec ends[2];
    Collider* collider = nullptr;
    int32_t colliderId = 0;
    int32_t bodyId = 0;
    uint32_t layer = 0;
    bool onBody = false;
    bool trigger = false;

    // The radius of a sphere about the centre that holds the shape.
    double reach() const {
        switch (kind) {
        case ModelKind::kBox:
            return modelLength(half);
        case ModelKind::kSphere:
            return radius;
        case ModelKind::kCapsule:
            return radius + modelLength(ends[1] - ends[0]) * 0.5;
        }
        return 0.0;
    }
    // The distance from a point to the shape grown by delta (0 inside).
    double pointDistance(ModelVec p, double delta = 0.0) const {
        switch (kind) {
        case ModelKind::kBox: {
            const ModelVec d = p - centre;
            double squared = 0.0;
            const double halves[3] = {half.x + delta, half.y + delta, half.z + delta};
            for (int i = 0; i < 3; ++i) {
                const double local = modelDot(d, axes[i]);
                const double outside = std::max(std::fabs(local) - halves[i], 0.0);
                squared += outside * outside;
            }
            return std::sqrt(squared);
        }
        case ModelKind::kSphere:
            return std::max(modelLength(p - centre) - (radius + delta), 0.0);
        case ModelKind::kCapsule:
            return std::max(modelLength(p - modelClosestOnSegment(p, ends[0], ends[1])) - (radius + delta),
                            0.0);
        }
        return 0.0;
    }
    // The distance from a segment to the shape: the minimum over the segment of the convex point distance.
    double segmentDistance(ModelVec a, ModelVec b) const {
        const auto along = [&](double s) { return pointDistance(a + (b - a) * s); };
        return along(modelMinimise(along, 0.0, 1.0));
    }
    // The ray's entry distance into the shape grown by delta, if it enters within maxDistance; the
    // outward normal there.
    std::optional<double> rayEntry(ModelVec o, ModelVec u, double maxDistance, double delta,
                                   ModelVec* normal = nullptr) const {
        std::optional<double> t;
        switch (kind) {
        case ModelKind::kBox:
            t = boxEntry(o, u, delta, normal);
            break;
        case ModelKind::kSphere:
            t = sphereEntry(o, u, centre, radius + delta);
            if (t && normal != nullptr) {
                *normal = (o + u * *t - centre) * (1.0 / (radius + delta));
            }
            break;
        case ModelKind::kCapsule:
            t = capsuleEntry(o, u, radius + delta);
            if (t && normal != nullptr) {
                const ModelVec p = o + u * *t;
                *normal = (p - modelClosestOnSegment(p, ends[0], ends[1])) * (1.0 / (radius + delta));
            }
            break;
        }
        if (t && *t > maxDistance) {
            return std::nullopt;
        }
        return t;
    }

private:
    static std::optional<double> sphereEntry(ModelVec o, ModelVec u, ModelVec c, double r) {
        const ModelVec w = o - c;
        const double b = modelDot(w, u);
        const double disc = b * b - (modelDot(w, w) - r * r);
        if (disc < 0.0) {
            return std::nullopt;
        }
        const double t = -b - std::sqrt(disc);
        if (t < 0.0) {
            return std::nullopt;
        }
        return t;
    }
    std::optional<double> boxEntry(ModelVec o, ModelVec u, double delta, ModelVec* normal) const {
        const double halves[3] = {half.x + delta, half.y + delta, half.z + delta};
        double enter = 0.0, exit = std::numeric_limits<double>::infinity();
        int enterAxis = -1;
        double enterSign = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double origin = modelDot(o - centre, axes[i]);
            const double along = modelDot(u, axes[i]);
            if (std::fabs(along) < 1e-12) {
                if (std::fabs(origin) > halves[i]) {
                    return std::nullopt;
                }
                continue;
            }
            double t0 = (-halves[i] - origin) / along, t1 = (halves[i] - origin) / along;
            double sign = -1.0;
            if (t0 > t1) {
                std::swap(t0, t1);
                sign = 1.0;
            }
            if (t0 > enter) {
                enter = t0;
                enterAxis = i;
                enterSign = sign;
            }
            exit = std::min(exit, t1);
        }
        if (enter > exit || enterAxis < 0) {
            return std::nullopt;
        }
        if (normal != nullptr) {
            *normal = axes[enterAxis] * enterSign;
        }
        return enter;
    }
    std::optional<double> capsuleEntry(ModelVec o, ModelVec u, double r) const {
        std::optional<double> best;
        const auto keep = [&](std::optional<double> t) {
            if (t && (!best || *t < *best)) {
                best = t;
            }
        };
        keep(sphereEntry(o, u, ends[0], r));
        keep(sphereEntry(o, u, ends[1], r));
        const ModelVec axis = ends[1] - ends[0];
        const double length = modelLength(axis);
        const ModelVec a = axis * (1.0 / length);
        const ModelVec w = o - ends[0];
        const ModelVec wp = w - a * modelDot(w, a);
        const ModelVec up = u - a * modelDot(u, a);
        const double qa = modelDot(up, up);
        const double qb = modelDot(wp, up);
        const double qc = modelDot(wp, wp) - r * r;
        const double disc = qb * qb - qa * qc;
        if (qa > 1e-12 && disc >= 0.0) {
            const double t = (-qb - std::sqrt(disc)) / qa;
            const double s = modelDot(w + u * t, a);
            if (t >= 0.0 && s >= 0.0 && s <= length) {
                keep(t);
            }
        }
        return best;
    }
};

// ---- the random scenes ----

// Half the side of the cube the shapes' centres lie in.
constexpr double kSceneHalfSide = 10.0;
// The band around a model boundary inside which a case is not compared: the SDK's float results and the
// model's may fall on either side of it.
constexpr double kModelBand = 2e-3;
// Distances compared between the SDK and the model.
constexpr float kDistanceTolerance = 2e-3f;
constexpr float kNormalTolerance = 2e-2f;
constexpr uint32_t kLayerCount = 4;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

class PhysicsQueriesTest : public PhysicsTestWorld {
protected:
    Vector3 randomPoint(double half) {
        std::uniform_real_distribution<double> d(-half, half);
        return vectorOf({d(rng), d(rng), d(rng)});
    }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
    Quaternion randomRotation() {
        std::normal_distribution<double> n;
        double q[4] = {n(rng), n(rng), n(rng), n(rng)};
        const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        return {static_cast<float>(q[0] / length), static_cast<float>(q[1] / length),
                static_cast<float>(q[2] / length), static_cast<float>(q[3] / length)};
    }
    Vector3 randomDirection() {
        std::normal_distribution<double> n;
        const ModelVec v{n(rng), n(rng), n(rng)};
        return vectorOf(v * (1.0 / modelLength(v)));
    }
    uint32_t randomMask() {
        return uniform(0.0, 1.0) < 0.4 ? kAllLayers : static_cast<uint32_t>(uniform(1.0, 15.999));
    }

    // A component whose settings are made before it awakes, as a loaded one's are.
    template <typename T, typename Configure> static T* addConfigured(Entity* entity, Configure&& configure) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        configure(*component);
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }

    // An entity at the pose with a body when asked, then the collider of the kind; the model's record of
    // it, from the collider's own settings and the transform's pose.
    ModelShape addShape(ModelKind kind, const Vector3& position, const Quaternion& rotation, uint32_t layer,
                        bool onBody, bool trigger) {
        Entity* entity = makeEntity(position);
        entity->setLayer(layer);
        transformOf(entity)->setWorldRotation(rotation);
        RigidBody* body = onBody ? add<RigidBody>(entity) : nullptr;
        ModelShape shape;
        shape.kind = kind;
        const ModelVec origin = modelOf(position);
        const ModelVec unitAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            shape.axes[i] = modelRotate(rotation, unitAxes[i]);
        }
        const Vector3 offset = vectorOf({uniform(-0.5, 0.5), uniform(-0.5, 0.5), uniform(-0.5, 0.5)});
        shape.centre = origin + modelRotate(rotation, modelOf(offset));
        Collider* collider = nullptr;
        switch (kind) {
        case ModelKind::kBox: {
            const Vector3 size = vectorOf({uniform(0.5, 3.0), uniform(0.5, 3.0), uniform(0.5, 3.0)});
            shape.half = modelOf(size) * 0.5;
            collider = addConfigured<BoxCollider>(entity, [&](BoxCollider& box) {
                box.size = size;
                box.center = offset;
            });
            break;
        }
        case ModelKind::kSphere: {
            shape.radius = uniform(0.3, 1.5);
            collider = addConfigured<SphereCollider>(entity, [&](SphereCollider& sphere) {
                sphere.radius = static_cast<float>(shape.radius);
                sphere.center = offset;
            });
            break;
        }
        case ModelKind::kCapsule: {
            shape.radius = uniform(0.3, 1.0);
            const double height = 2.0 * shape.radius + uniform(0.2, 3.0);
            const int32_t axis = static_cast<int32_t>(uniform(0.0, 2.999));
            collider = addConfigured<CapsuleCollider>(entity, [&](CapsuleCollider& capsule) {
                capsule.radius = static_cast<float>(shape.radius);
                capsule.height = static_cast<float>(height);
                capsule.axis = axis;
                capsule.center = offset;
            });
            const double halfAxis = height * 0.5 - shape.radius;
            shape.ends[0] = shape.centre - shape.axes[axis] * halfAxis;
            shape.ends[1] = shape.centre + shape.axes[axis] * halfAxis;
            break;
        }
        }
        if (trigger) {
            collider->setTriggerMode(true);
        }
        shape.collider = collider;
        shape.colliderId = collider->getInstanceId();
        shape.bodyId = body != nullptr ? body->getInstanceId() : shape.colliderId;
        shape.layer = layer;
        shape.onBody = onBody;
        shape.trigger = trigger;
        EXPECT_NE(collider->getLiveShape(), nullptr);
        return shape;
    }

    // The colliders of the scene before go first.
    void buildRandomScene(uint32_t seed, int count) {
        rng.seed(seed);
        for (const ModelShape& shape : shapes) {
            destroyEntityHierarchy(shape.collider->getEntity());
        }
        shapes.clear();
        for (int i = 0; i < count; ++i) {
            const auto kind = static_cast<ModelKind>(static_cast<int>(uniform(0.0, 2.999)));
            const uint32_t layer = static_cast<uint32_t>(uniform(0.0, kLayerCount - 0.001));
            shapes.push_back(addShape(kind, randomPoint(kSceneHalfSide), randomRotation(), layer,
                                      uniform(0.0, 1.0) < 0.25, uniform(0.0, 1.0) < 0.15));
        }
    }

    static bool inMask(const ModelShape& shape, uint32_t mask) { return (mask & (1u << shape.layer)) != 0; }

    // A point outside every shape by more than the band.
    Vector3 randomOutsidePoint(double half) {
        for (;;) {
            const Vector3 p = randomPoint(half);
            const bool clear = std::all_of(shapes.begin(), shapes.end(), [&](const ModelShape& s) {
                return s.pointDistance(modelOf(p)) > 10.0 * kModelBand;
            });
            if (clear) {
                return p;
            }
        }
    }

    // The nearest shape the ray enters within maxDistance among those accepted, at the model's size and at
    // the two sizes of the band; nullopt when the three disagree on what is hit first (or whether).
    struct ModelRayAnswer {
        const ModelShape* shape = nullptr;
        double distance = 0.0;
        ModelVec normal;
    };
    std::optional<ModelRayAnswer> nearestEntry(ModelVec o, ModelVec u, double maxDistance,
                                               const std::function<bool(const ModelShape&)>& accept) const {
        ModelRayAnswer answers[3];
        const double deltas[3] = {0.0, -kModelBand, kModelBand};
        for (int k = 0; k < 3; ++k) {
            double best = std::numeric_limits<double>::infinity();
            for (const ModelShape& shape : shapes) {
                ModelVec normal;
                std::optional<double> t =
                    accept(shape) ? shape.rayEntry(o, u, maxDistance + deltas[k], deltas[k], &normal)
                                  : std::nullopt;
                if (t && *t < best) {
                    best = *t;
                    answers[k] = {&shape, *t, normal};
                }
            }
        }
        if (answers[1].shape != answers[0].shape || answers[2].shape != answers[0].shape) {
            return std::nullopt;
        }
        // Two shapes entered at nearly the same distance could come out in either order.
        if (answers[0].shape != nullptr) {
            for (const ModelShape& shape : shapes) {
                if (&shape == answers[0].shape || !accept(shape)) {
                    continue;
                }
                std::optional<double> t = shape.rayEntry(o, u, maxDistance, 0.0);
                if (t && *t - answers[0].distance < 10.0 * kModelBand) {
                    return std::nullopt;
                }
            }
        }
        return answers[0];
    }

    // Every shape the ray enters within maxDistance; nullopt when the band changes the set.
    std::optional<std::set<int32_t>> everyEntry(ModelVec o, ModelVec u, double maxDistance,
                                                uint32_t mask) const {
        std::set<int32_t> sets[3];
        const double deltas[3] = {0.0, -kModelBand, kModelBand};
        for (int k = 0; k < 3; ++k) {
            for (const ModelShape& shape : shapes) {
                if (inMask(shape, mask) && shape.rayEntry(o, u, maxDistance + deltas[k], deltas[k])) {
                    sets[k].insert(shape.colliderId);
                }
            }
        }
        if (sets[1] != sets[0] || sets[2] != sets[0]) {
            return std::nullopt;
        }
        return sets[0];
    }

    const ModelShape* modelShapeOf(const Collider* collider) const {
        for (const ModelShape& shape : shapes) {
            if (shape.collider == collider) {
                return &shape;
            }
        }
        return nullptr;
    }

    static void expectNear(const Vector3& actual, ModelVec expected, float tolerance) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }

    std::mt19937 rng;
    std::vector<ModelShape> shapes;
};

// The seeds of the random scenes and the number of colliders in each.
constexpr uint32_t kSceneSeeds[] = {11, 23, 57};
constexpr int kSceneShapeCount = 30;

TEST_F(PhysicsQueriesTest, RaycastsAnswerAsTheNearestAndEveryColliderTheRayEntersInTheModel) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int r = 0; r < 200; ++r) {
            const Vector3 origin = vectorOf(modelOf(randomDirection()) * 25.0);
            const ModelVec toward = modelOf(randomPoint(kSceneHalfSide)) - modelOf(origin);
            const Vector3 direction = vectorOf(toward * (1.0 / modelLength(toward)));
            const float maxDistance = static_cast<float>(uniform(5.0, 50.0));
            const uint32_t mask = randomMask();
            const ModelVec o = modelOf(origin), u = modelOf(direction);
            std::optional<ModelRayAnswer> nearest =
                nearestEntry(o, u, maxDistance, [&](const ModelShape& s) { return inMask(s, mask); });
            std::optional<std::set<int32_t>> every = everyEntry(o, u, maxDistance, mask);
            if (!nearest || !every) {
                continue;
            }
            ++compared;
            const Ray ray{origin, direction};
            EXPECT_EQ(manager->raycast(ray, maxDistance, mask), nearest->shape != nullptr);
            PhysicsHit hit;
            const bool struck = manager->raycastClosest(ray, maxDistance, hit, mask);
            ASSERT_EQ(struck, nearest->shape != nullptr) << "seed " << seed << " ray " << r;
            if (struck) {
                EXPECT_EQ(hit.collider, nearest->shape->collider);
                EXPECT_NEAR(hit.distance, nearest->distance, kDistanceTolerance);
                expectNear(hit.point, o + u * nearest->distance, kDistanceTolerance);
                expectNear(hit.normal, nearest->normal, kNormalTolerance);
            }
            const DynamicArray<PhysicsHit>& all = manager->raycastEvery(ray, maxDistance, mask);
            std::set<int32_t> found;
            for (const PhysicsHit& each : all) {
                ASSERT_NE(each.collider, nullptr);
                EXPECT_TRUE(found.insert(each.collider->getInstanceId()).second);
                const ModelShape* shape = modelShapeOf(each.collider);
                ASSERT_NE(shape, nullptr);
                EXPECT_NEAR(each.distance, shape->rayEntry(o, u, maxDistance + 1.0, 0.0).value_or(-1.0),
                            kDistanceTolerance);
            }
            EXPECT_EQ(found, *every) << "seed " << seed << " ray " << r;
            // The service's closest ray is the manager's, as instance ids.
            PhysicsQueryHit queryHit;
            ASSERT_NE(getPhysicsQueryInterface(), nullptr);
            ASSERT_EQ(
                getPhysicsQueryInterface()->raycastClosest(origin, direction, maxDistance, mask, queryHit),
                struck);
            if (struck) {
                EXPECT_EQ(queryHit.colliderId, nearest->shape->colliderId);
                EXPECT_EQ(queryHit.bodyId, nearest->shape->bodyId);
                EXPECT_EQ(queryHit.point.x, hit.point.x);
                EXPECT_EQ(queryHit.normal.y, hit.normal.y);
            }
        }
        EXPECT_GT(compared, 150);
    }
}

TEST_F(PhysicsQueriesTest, OverlapsAnswerAsTheShapesWithinTheRadiusInTheModel) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int q = 0; q < 60; ++q) {
            const uint32_t mask = randomMask();
            const Vector3 centre = randomPoint(kSceneHalfSide + 2.0);
            const float radius = static_cast<float>(uniform(0.2, 3.0));
            const Vector3 point1 = vectorOf(modelOf(centre) + modelOf(randomDirection()) * uniform(0.5, 4.0));
            std::set<int32_t> inSphere;
            bool sphereAmbiguous = false, capsuleAny = false, capsuleAmbiguous = false;
            for (const ModelShape& shape : shapes) {
                if (!inMask(shape, mask)) {
                    continue;
                }
                const double toSphere = shape.pointDistance(modelOf(centre)) - radius;
                sphereAmbiguous |= std::fabs(toSphere) < kModelBand;
                if (toSphere <= 0.0) {
                    inSphere.insert(shape.colliderId);
                }
                const double toCapsule = shape.segmentDistance(modelOf(centre), modelOf(point1)) - radius;
                capsuleAmbiguous |= std::fabs(toCapsule) < kModelBand;
                capsuleAny |= toCapsule <= 0.0;
            }
            if (!sphereAmbiguous) {
                ++compared;
                EXPECT_EQ(manager->anyColliderInSphere(centre, radius, mask), !inSphere.empty());
                std::set<int32_t> listed;
                for (Collider* collider : manager->collidersInSphere(centre, radius, mask)) {
                    EXPECT_TRUE(listed.insert(collider->getInstanceId()).second);
                }
                EXPECT_EQ(listed, inSphere) << "seed " << seed << " sphere " << q;
            }
            if (!capsuleAmbiguous) {
                EXPECT_EQ(manager->anyColliderInCapsule(centre, point1, radius, mask), capsuleAny)
                    << "seed " << seed << " capsule " << q;
            }
        }
        EXPECT_GT(compared, 45);
    }
}

TEST_F(PhysicsQueriesTest, CapsuleCastsStopAtTheFirstSolidColliderTheMovingCapsuleTouchesInTheModel) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        int compared = 0;
        for (int q = 0; q < 30; ++q) {
            const uint32_t mask = randomMask();
            const float radius = static_cast<float>(uniform(0.2, 1.0));
            const ModelVec a = modelOf(randomPoint(kSceneHalfSide + 3.0));
            const ModelVec b = a + modelOf(randomDirection()) * uniform(0.0, 2.0);
            const ModelVec toward = modelOf(randomPoint(kSceneHalfSide)) - a;
            const ModelVec u = toward * (1.0 / modelLength(toward));
            const double maxDistance = uniform(3.0, 25.0);
            // Per solid shape in the mask: the distance at which the capsule first touches it, if within
            // maxDistance; a start inside or a graze within the band makes the cast ambiguous.
            bool ambiguous = false;
            std::map<int32_t, double> touches;
            for (const ModelShape& shape : shapes) {
                if (!inMask(shape, mask) || shape.trigger) {
                    continue;
                }
                // The moving capsule stays away from the shape's bounding sphere: no touch.
                const ModelVec mid = modelClosestOnSegment(shape.centre, a, a + u * maxDistance);
                if (modelLength(mid - shape.centre) > shape.reach() + radius + modelLength(b - a) + 1.0) {
                    continue;
                }
                const auto gap = [&](double t) {
                    return shape.segmentDistance(a + u * t, b + u * t) - radius;
                };
                if (gap(0.0) < kModelBand) {
                    ambiguous = true;
                    break;
                }
                const double closest = modelMinimise(gap, 0.0, maxDistance);
                const double least = gap(closest);
                if (std::fabs(least) < kModelBand) {
                    ambiguous = true;
                    break;
                }
                if (least > 0.0) {
                    continue;
                }
                // The gap falls until closest: the touch is where it reaches 0.
                double lo = 0.0, hi = closest;
                for (int i = 0; i < 60; ++i) {
                    const double middle = (lo + hi) * 0.5;
                    (gap(middle) > 0.0 ? lo : hi) = middle;
                }
                const double touch = (lo + hi) * 0.5;
                if (maxDistance - touch < kModelBand) {
                    ambiguous = true;
                    break;
                }
                touches[shape.colliderId] = touch;
            }
            if (ambiguous) {
                continue;
            }
            ++compared;
            const Vector3 p0 = vectorOf(a), p1 = vectorOf(b), direction = vectorOf(u);
            PhysicsHit hit;
            const bool struck =
                manager->castCapsule(p0, p1, radius, direction, static_cast<float>(maxDistance), hit, mask);
            ASSERT_EQ(struck, !touches.empty()) << "seed " << seed << " cast " << q;
            if (struck) {
                const auto first =
                    std::min_element(touches.begin(), touches.end(),
                                     [](const auto& x, const auto& y) { return x.second < y.second; });
                ASSERT_NE(hit.collider, nullptr);
                EXPECT_NEAR(hit.distance, first->second, 10.0 * kDistanceTolerance);
                // Another shape touched at nearly the same distance may come first.
                EXPECT_NEAR(touches.at(hit.collider->getInstanceId()), first->second,
                            10.0 * kDistanceTolerance);
            }
            std::map<int32_t, double> found;
            for (const PhysicsHit& each :
                 manager->castCapsuleAll(p0, p1, radius, direction, static_cast<float>(maxDistance), mask)) {
                ASSERT_NE(each.collider, nullptr);
                found[each.collider->getInstanceId()] = each.distance;
            }
            ASSERT_EQ(found.size(), touches.size()) << "seed " << seed << " cast " << q;
            for (const auto& [id, distance] : touches) {
                ASSERT_EQ(found.count(id), 1u);
                EXPECT_NEAR(found[id], distance, 10.0 * kDistanceTolerance);
            }
        }
        EXPECT_GT(compared, 15);
    }
}

TEST_F(PhysicsQueriesTest, SegmentQueriesAnswerEverySegmentThatEntersASolidColliderWithTheNearest) {
    for (uint32_t seed : kSceneSeeds) {
        buildRandomScene(seed, kSceneShapeCount);
        for (bool staticOnly : {false, true}) {
            const uint32_t mask = randomMask();
            std::vector<QuerySegment> segments;
            std::vector<std::optional<ModelRayAnswer>> expected;
            const auto accept = [&](const ModelShape& s) {
                return inMask(s, mask) && !s.trigger && !(staticOnly && s.onBody);
            };
            for (int i = 0; i < 200; ++i) {
                const Vector3 start = randomOutsidePoint(kSceneHalfSide + 4.0);
                const Vector3 end =
                    vectorOf(modelOf(start) + modelOf(randomDirection()) * uniform(0.5, 12.0));
                segments.push_back({static_cast<uint32_t>(1000 + i), start, end});
                const ModelVec o = modelOf(start), along = modelOf(end) - o;
                const double length = modelLength(along);
                expected.push_back(nearestEntry(o, along * (1.0 / length), length, accept));
            }
            std::vector<SegmentHit> hits(segments.size());
            const size_t count = getPhysicsQueryInterface()->testSegments(segments.data(), segments.size(),
                                                                          hits.data(), mask, staticOnly);
            ASSERT_LE(count, segments.size());
            std::map<uint32_t, SegmentHit> answered;
            uint32_t previous = 0;
            for (size_t h = 0; h < count; ++h) {
                // In segment order, each segment once.
                EXPECT_TRUE(h == 0 || hits[h].queryIndex > previous);
                previous = hits[h].queryIndex;
                answered[hits[h].queryIndex] = hits[h];
            }
            int compared = 0;
            for (size_t i = 0; i < segments.size(); ++i) {
                if (!expected[i]) {
                    continue;
                }
                ++compared;
                const ModelShape* shape = expected[i]->shape;
                ASSERT_EQ(answered.count(static_cast<uint32_t>(i)), shape != nullptr ? 1u : 0u)
                    << "seed " << seed << " segment " << i << " static only " << staticOnly;
                if (shape == nullptr) {
                    continue;
                }
                const SegmentHit& hit = answered[static_cast<uint32_t>(i)];
                EXPECT_EQ(hit.colliderA, shape->colliderId);
                EXPECT_EQ(hit.colliderB, shape->bodyId);
                const ModelVec o = modelOf(segments[i].start), along = modelOf(segments[i].end) - o;
                expectNear(hit.point, o + along * (expected[i]->distance / modelLength(along)),
                           kDistanceTolerance);
                expectNear(hit.normal, expected[i]->normal, kNormalTolerance);
            }
            EXPECT_GT(compared, 150);
        }
    }
}

TEST_F(PhysicsQueriesTest, EverySegmentIsAnsweredWhenMoreShapesThanOneSceneBatchAreCandidates) {
    // A row of 300 small boxes, each under one particle's segment: all of them are candidates of the one
    // box query over the segments.
    constexpr int kParticles = 300;
    std::vector<QuerySegment> segments;
    std::vector<int32_t> ids;
    for (int i = 0; i < kParticles; ++i) {
        const Vector3 position{static_cast<float>(i) * 2.0f, 0.0f, 0.0f};
        auto* box = add<BoxCollider>(makeEntity(position));
        box->setSize({1.0f, 1.0f, 1.0f});
        ids.push_back(box->getInstanceId());
        segments.push_back({static_cast<uint32_t>(i), position + Vector3{0.0f, 2.0f, 0.0f}, position});
    }
    std::vector<SegmentHit> hits(segments.size());
    const size_t count = getPhysicsQueryInterface()->testSegments(segments.data(), segments.size(),
                                                                  hits.data(), kAllLayers, false);
    ASSERT_EQ(count, segments.size());
    for (int i = 0; i < kParticles; ++i) {
        EXPECT_EQ(hits[i].queryIndex, static_cast<uint32_t>(i));
        EXPECT_EQ(hits[i].colliderA, ids[i]);
        EXPECT_NEAR(hits[i].point.y, 0.5f, kDistanceTolerance);
        EXPECT_NEAR(hits[i].normal.y, 1.0f, kNormalTolerance);
    }
}

TEST_F(PhysicsQueriesTest, ASegmentIntoATriggerIsNotAnsweredButASolidColliderBehindItIs) {
    auto* trigger = add<BoxCollider>(makeEntity({0.0f, 0.0f, 0.0f}));
    trigger->setSize({2.0f, 2.0f, 2.0f});
    trigger->setTriggerMode(true);
    auto* solid = add<SphereCollider>(makeEntity({0.0f, 0.0f, 5.0f}));
    solid->setRadius(1.0f);
    const QuerySegment segments[] = {
        {0, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}}, // ends inside the trigger
        {1, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 8.0f}}, // passes through it to the sphere
    };
    SegmentHit hits[2];
    ASSERT_EQ(getPhysicsQueryInterface()->testSegments(segments, 2, hits, kAllLayers, false), 1u);
    EXPECT_EQ(hits[0].queryIndex, 1u);
    EXPECT_EQ(hits[0].colliderA, solid->getInstanceId());
    EXPECT_EQ(hits[0].colliderB, solid->getInstanceId());
    EXPECT_NEAR(hits[0].point.z, 4.0f, kDistanceTolerance);
    // The manager's closest ray stops at the trigger.
    PhysicsHit hit;
    ASSERT_TRUE(
        manager->raycastClosest(Ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, 20.0f, hit, kAllLayers));
    EXPECT_EQ(hit.collider, trigger);
}

TEST_F(PhysicsQueriesTest, AnInfiniteRayDistanceReachesAsFarAsTheLargeFiniteOne) {
    const float infinity = std::numeric_limits<float>::infinity();
    // One sphere well within the finite stand-in, one beyond it.
    auto* near = add<SphereCollider>(makeEntity({0.0f, 0.0f, kPhysicsRaycastDistanceLimit * 0.5f}));
    near->setRadius(1.0f);
    auto* far = add<SphereCollider>(makeEntity({0.0f, 10.0f, kPhysicsRaycastDistanceLimit * 1.5f}));
    far->setRadius(1.0f);
    const Ray towardNear{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    PhysicsHit withInfinity, withLimit;
    ASSERT_TRUE(manager->raycastClosest(towardNear, infinity, withInfinity, kAllLayers));
    ASSERT_TRUE(manager->raycastClosest(towardNear, kPhysicsRaycastDistanceLimit, withLimit, kAllLayers));
    EXPECT_EQ(withInfinity.collider, near);
    EXPECT_EQ(withInfinity.distance, withLimit.distance);
    EXPECT_EQ(manager->raycastEvery(towardNear, infinity, kAllLayers).size(), 1u);
    EXPECT_TRUE(manager->raycast(towardNear, infinity, kAllLayers));
    const ModelVec toFar = ModelVec{0.0, 10.0, kPhysicsRaycastDistanceLimit * 1.5} *
                           (1.0 / modelLength({0.0, 10.0, kPhysicsRaycastDistanceLimit * 1.5}));
    const Ray towardFar{{0.0f, 0.0f, 0.0f}, vectorOf(toFar)};
    EXPECT_FALSE(manager->raycastClosest(towardFar, infinity, withInfinity, kAllLayers));
    EXPECT_FALSE(manager->raycast(towardFar, infinity, kAllLayers));
    PhysicsQueryHit queryHit;
    EXPECT_TRUE(getPhysicsQueryInterface()->raycastClosest({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, infinity,
                                                           kAllLayers, queryHit));
    EXPECT_EQ(queryHit.colliderId, near->getInstanceId());
}

TEST_F(PhysicsQueriesTest, TheSphereListHoldsOnlyTrueOverlapsAndIsRefilledByTheNextCall) {
    // A box turned 45 degrees about z: the corner of its world bounds at (+x, +y) lies outside the box.
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f});
    transformOf(entity)->setWorldRotation({0.0f, 0.0f, 0.38268343f, 0.92387953f});
    auto* box = add<BoxCollider>(entity);
    box->setSize({2.0f, 2.0f, 2.0f});
    auto* sphere = add<SphereCollider>(makeEntity({5.0f, 0.0f, 0.0f}));
    sphere->setRadius(1.0f);
    // The bounds reach sqrt 2 on x and y; a small sphere at (1.3, 1.3, 0) lies inside them, 0.64 away from
    // the box's face.
    EXPECT_FALSE(manager->anyColliderInSphere({1.3f, 1.3f, 0.0f}, 0.2f, kAllLayers));
    EXPECT_TRUE(manager->collidersInSphere({1.3f, 1.3f, 0.0f}, 0.2f, kAllLayers).empty());
    const DynamicArray<Collider*>& first = manager->collidersInSphere({0.0f, 0.0f, 0.0f}, 0.5f, kAllLayers);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], box);
    const DynamicArray<Collider*>& second = manager->collidersInSphere({5.0f, 0.0f, 1.5f}, 0.6f, kAllLayers);
    EXPECT_EQ(&first, &second);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], sphere);
}

TEST_F(PhysicsQueriesTest, ACapsuleCastReportsTheTravelledDistanceForEveryMaximumDistance) {
    // A wall whose face is at x = 5; a capsule of radius 0.5 from x = 0 touches it after 4.5.
    auto* wall = add<BoxCollider>(makeEntity({6.0f, 0.0f, 0.0f}));
    wall->setSize({2.0f, 10.0f, 10.0f});
    for (float maxDistance : {5.0f, 20.0f, 1000.0f, std::numeric_limits<float>::infinity()}) {
        PhysicsHit hit;
        ASSERT_TRUE(manager->castCapsule({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f},
                                         maxDistance, hit, kAllLayers));
        EXPECT_EQ(hit.collider, wall);
        EXPECT_NEAR(hit.distance, 4.5f, 10.0f * kDistanceTolerance) << maxDistance;
        EXPECT_NEAR(hit.normal.x, -1.0f, kNormalTolerance);
        EXPECT_EQ(hit.u, 0.0f);
        ASSERT_EQ(manager
                      ->castCapsuleAll({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f},
                                       maxDistance, kAllLayers)
                      .size(),
                  1u);
    }
    PhysicsHit hit;
    EXPECT_FALSE(manager->castCapsule({0.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, {1.0f, 0.0f, 0.0f}, 4.0f,
                                      hit, kAllLayers));
}

TEST_F(PhysicsQueriesTest, NonFiniteQueryArgumentsAreReportedAndHitNothing) {
    auto* box = add<BoxCollider>(makeEntity({0.0f, 0.0f, 0.0f}));
    box->setSize({2.0f, 2.0f, 2.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    ReportCapture capture;
    PhysicsHit hit;
    EXPECT_FALSE(
        manager->raycastClosest(Ray{{nan, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, 10.0f, hit, kAllLayers));
    EXPECT_FALSE(manager->raycast(Ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}}, nan, kAllLayers));
    EXPECT_FALSE(manager->anyColliderInSphere({0.0f, 0.0f, 0.0f}, nan, kAllLayers));
    EXPECT_FALSE(manager->anyColliderInCapsule({0.0f, 0.0f, 0.0f}, {infinity, 0.0f, 0.0f}, 1.0f, kAllLayers));
    EXPECT_TRUE(manager->collidersInSphere({0.0f, 0.0f, 0.0f}, -1.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->castCapsule({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, nan, 1.0f},
                                      10.0f, hit, kAllLayers));
    EXPECT_TRUE(manager
                    ->castCapsuleAll({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f}, nan,
                                     kAllLayers)
                    .empty());
    EXPECT_EQ(capture.count(), 7u);
    EXPECT_TRUE(capture.contains("not a finite number"));
    // A segment with a non-finite end is skipped; the others are answered.
    const QuerySegment segments[] = {{0, {0.0f, 0.0f, -5.0f}, {nan, 0.0f, 0.0f}},
                                     {1, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}}};
    SegmentHit hits[2];
    ASSERT_EQ(getPhysicsQueryInterface()->testSegments(segments, 2, hits, kAllLayers, false), 1u);
    EXPECT_EQ(hits[0].queryIndex, 1u);
}

TEST_F(PhysicsQueriesTest, WithoutAMainSceneEveryQueryHitsNothing) {
    releasePhysicsScenes();
    const Ray ray{{0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    PhysicsHit hit;
    EXPECT_FALSE(manager->raycast(ray, 10.0f, kAllLayers));
    EXPECT_FALSE(manager->raycastClosest(ray, 10.0f, hit, kAllLayers));
    EXPECT_TRUE(manager->raycastEvery(ray, 10.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->anyColliderInSphere({0.0f, 0.0f, 0.0f}, 1.0f, kAllLayers));
    EXPECT_FALSE(manager->anyColliderInCapsule({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f, kAllLayers));
    EXPECT_TRUE(manager->collidersInSphere({0.0f, 0.0f, 0.0f}, 1.0f, kAllLayers).empty());
    EXPECT_FALSE(manager->castCapsule({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f},
                                      10.0f, hit, kAllLayers));
    EXPECT_TRUE(manager
                    ->castCapsuleAll({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -5.0f}, 0.5f, {0.0f, 0.0f, 1.0f},
                                     10.0f, kAllLayers)
                    .empty());
    ASSERT_NE(getPhysicsQueryInterface(), nullptr);
    const QuerySegment segment{0, {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}};
    SegmentHit segmentHit;
    EXPECT_EQ(getPhysicsQueryInterface()->testSegments(&segment, 1, &segmentHit, kAllLayers, false), 0u);
    PhysicsQueryHit queryHit;
    EXPECT_FALSE(
        getPhysicsQueryInterface()->raycastClosest(ray.origin, ray.direction, 10.0f, kAllLayers, queryHit));
}

TEST_F(PhysicsQueriesTest, TheServiceIsInstalledByTheModuleStartAndRemovedByItsShutdown) {
    PhysicsQueryInterface* installed = getPhysicsQueryInterface();
    ASSERT_NE(dynamic_cast<PhysicsQueryService*>(installed), nullptr);
    cleanupPhysicsModule();
    EXPECT_EQ(getPhysicsQueryInterface(), nullptr);
    initializePhysicsModule();
    EXPECT_NE(dynamic_cast<PhysicsQueryService*>(getPhysicsQueryInterface()), nullptr);
}

// ---- threads ----

// A shape whose ray test records how many tests run at once. Each test stays inside until a second one
// has come in or a bounded number of yields have passed, so two tests that could overlap do.
class ConcurrencyRecordingShape final : public physicssdk::PhysicsShape {
public:
    bool raycast(const physicssdk::PhysicsRay&, float, uint32_t, physicssdk::ShapeRaycastHit&,
                 bool) const override {
        const int now = inside.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        for (int i = 0; i < 200 && inside.load() < 2; ++i) {
            std::this_thread::yield();
        }
        inside.fetch_sub(1);
        calls.fetch_add(1);
        return false;
    }
    physicssdk::PhysicsActor* getActor() const override { return nullptr; }
    void setGroup(uint16_t) override {}
    uint16_t getGroup() const override { return 0; }
    void getWorldBounds(physicssdk::MinMaxBox& out) const override { out.set(-1, -1, -1, 1, 1, 1); }
    void setFlag(uint32_t, bool) override {}
    uint32_t readFlag(uint32_t) const override { return 0; }
    void setLocalPose(const physicssdk::Matrix3x4&) override {}
    void setLocalPosition(const physicssdk::Vector3&) override {}
    void setLocalOrientation(const physicssdk::Matrix3x3&) override {}
    void getLocalPose(physicssdk::Matrix3x4&) const override {}
    void getLocalPosition(physicssdk::Vector3&) const override {}
    void getLocalOrientation(physicssdk::Matrix3x3&) const override {}
    void setWorldPose(const physicssdk::Matrix3x4&) override {}
    void setWorldPosition(const physicssdk::Vector3&) override {}
    void setWorldOrientation(const physicssdk::Matrix3x3&) override {}
    void getWorldPose(physicssdk::Matrix3x4&) const override {}
    void getWorldPosition(physicssdk::Vector3&) const override {}
    void getWorldOrientation(physicssdk::Matrix3x3&) const override {}
    void setMaterialIndex(uint16_t) override {}
    uint16_t getMaterialIndex() const override { return 0; }
    void setContactTolerance(float) override {}
    float getContactTolerance() const override { return 0.0f; }
    int32_t getType() const override { return 0; }
    void setSweptMesh(physicssdk::SweptCollisionMesh*) override {}
    physicssdk::SweptCollisionMesh* getSweptMesh() const override { return nullptr; }
    void setName(const char*) override {}
    PhysicsShape* isKind(int32_t) override { return nullptr; }
    const char* getName() const override { return nullptr; }
    physicssdk::ShapeCoreInterface* getCoreCopy() const override { return nullptr; }
    bool checkCollidersInSphere(const physicssdk::Sphere&) const override { return false; }
    bool checkOverlapBox(const physicssdk::OrientedBox&) const override { return false; }
    bool checkOverlapCapsule(const physicssdk::Segment&, float) const override { return false; }
    bool checkOverlapBounds(const physicssdk::MinMaxBox&) const override { return false; }
    void setFilterMask(const uint32_t*) override {}
    void getFilterMask(uint32_t*) const override {}
    void setAuxiliaryWord(uint32_t) override {}
    uint32_t getAuxiliaryWord() const override { return 0; }

    static inline std::atomic<int> inside{0};
    static inline std::atomic<int> most{0};
    static inline std::atomic<int> calls{0};
};

using PhysicsQueryThreadsTest = PhysicsQueriesTest;

TEST_F(PhysicsQueryThreadsTest, TwoThreadsOnTheServiceNeverRunShapeRayTestsAtOnce) {
    constexpr int kShapes = 4;
    constexpr int kRaysPerThread = 50;
    ConcurrencyRecordingShape recorders[kShapes];
    physicssdk::PhysicsShape* shapeList[kShapes];
    CenterExtentBox boxes[kShapes];
    for (int i = 0; i < kShapes; ++i) {
        shapeList[i] = &recorders[i];
        boxes[i] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    }
    auto* service = dynamic_cast<PhysicsQueryService*>(getPhysicsQueryInterface());
    ASSERT_NE(service, nullptr);
    std::atomic<int> ready{0};
    const auto cast = [&] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int r = 0; r < kRaysPerThread; ++r) {
            PhysicsQueryHit hit;
            EXPECT_FALSE(service->raycastNearestShape({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 10.0f,
                                                      shapeList, boxes, kShapes, hit));
        }
    };
    std::thread first(cast), second(cast);
    first.join();
    second.join();
    EXPECT_EQ(ConcurrencyRecordingShape::calls.load(), 2 * kRaysPerThread * kShapes);
    EXPECT_EQ(ConcurrencyRecordingShape::most.load(), 1);
}

TEST_F(PhysicsQueryThreadsTest, ReleasingTheLockWithTwoWaitersLetsExactlyOneIn) {
    LightweightLock lock;
    lock.acquire();
    std::atomic<int> inside{0}, most{0}, permits{0}, finished{0};
    const auto wait = [&] {
        lock.acquire();
        const int now = inside.fetch_add(1) + 1;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds the lock until the main thread lets one holder go.
        for (;;) {
            int available = permits.load();
            if (available > 0 && permits.compare_exchange_weak(available, available - 1)) {
                break;
            }
            std::this_thread::yield();
        }
        inside.fetch_sub(1);
        lock.release();
        finished.fetch_add(1);
    };
    std::thread a(wait), b(wait);
    while (lock.getCount() < 3) {
        std::this_thread::yield();
    }
    lock.release();
    while (inside.load() < 1) {
        std::this_thread::yield();
    }
    // A second wake-up would let the other waiter in while the first still holds the lock.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LE(inside.load(), 1);
        std::this_thread::yield();
    }
    EXPECT_EQ(lock.getCount(), 2);
    permits.fetch_add(1);
    while (finished.load() < 1) {
        std::this_thread::yield();
    }
    permits.fetch_add(1);
    a.join();
    b.join();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(most.load(), 1);
    EXPECT_EQ(lock.getCount(), 0);
}

TEST_F(PhysicsQueryThreadsTest, TwoThreadsSegmentQueriesAtOnceAnswerAsOneThreadAlone) {
    buildRandomScene(kSceneSeeds[0], kSceneShapeCount);
    std::vector<QuerySegment> segments;
    for (int i = 0; i < 200; ++i) {
        const Vector3 start = randomOutsidePoint(kSceneHalfSide + 4.0);
        segments.push_back({static_cast<uint32_t>(i), start,
                            vectorOf(modelOf(start) + modelOf(randomDirection()) * uniform(0.5, 12.0))});
    }
    PhysicsQueryInterface* service = getPhysicsQueryInterface();
    std::vector<SegmentHit> alone(segments.size());
    const size_t aloneCount =
        service->testSegments(segments.data(), segments.size(), alone.data(), kAllLayers, false);
    ASSERT_GT(aloneCount, 0u);
    std::vector<SegmentHit> results[2] = {std::vector<SegmentHit>(segments.size()),
                                          std::vector<SegmentHit>(segments.size())};
    size_t counts[2] = {0, 0};
    std::atomic<int> ready{0};
    const auto query = [&](int k) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        for (int repeat = 0; repeat < 5; ++repeat) {
            counts[k] =
                service->testSegments(segments.data(), segments.size(), results[k].data(), kAllLayers, false);
        }
    };
    std::thread first(query, 0), second(query, 1);
    first.join();
    second.join();
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(counts[k], aloneCount);
        for (size_t h = 0; h < aloneCount; ++h) {
            EXPECT_EQ(results[k][h].queryIndex, alone[h].queryIndex);
            EXPECT_EQ(results[k][h].colliderA, alone[h].colliderA);
            EXPECT_EQ(results[k][h].point.x, alone[h].point.x);
        }
    }
}

// ---- particles ----

// The physics world with the particle system's classes: a particle system's world collisions reach the
// colliders through the query service.
class PhysicsParticleCollisionTest : public PhysicsQueriesTest {
protected:
    void SetUp() override {
        extraClasses = [] {
            // The class callback rows outlive the registry: recorded once, they run for every world.
            static const bool recorded = [] {
                registerParticleSystemCallbacks();
                return true;
            }();
            (void)recorded;
        };
        extraMessageHandlers = registerParticleSystemMessageHandlers;
        PhysicsQueriesTest::SetUp();
    }
    void TearDown() override {
        PhysicsQueriesTest::TearDown();
        extraClasses = nullptr;
        extraMessageHandlers = nullptr;
    }
    static ParticleRecord fallingParticle(const Vector3& position) {
        ParticleRecord r{};
        r.position = position;
        r.velocity = {0.0f, -10.0f, 0.0f};
        r.rotationAxis = kParticleDefaultRotationAxis;
        r.size = 1.0f;
        r.color = 0xFFFFFFFFu;
        r.randomSeed = 3;
        r.lifetime = 10.0f;
        r.startLifetime = 10.0f;
        return r;
    }
    void frame() {
        time->activeClock.deltaTime = kStep;
        startParticleUpdateOn(nullptr);
        finishParticleUpdate();
    }
};

TEST_F(PhysicsParticleCollisionTest, ParticlesBounceOffAGroundColliderAndRecordItAsTheColliderHit) {
    // A ground box whose top face is the plane y = 0.
    Entity* ground = makeEntity({0.0f, -0.5f, 0.0f});
    auto* floor = add<BoxCollider>(ground);
    floor->setSize({20.0f, 1.0f, 20.0f});
    auto* system = static_cast<ParticleSystemComponent*>(
        produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    system->settings->randomSeed = 7;
    system->emissionModule.rate.scalar = 0.0f;
    system->shapeModule.enabled = false;
    system->startValuesModule.startLifetime.scalar = 10.0f;
    system->collisionModule->enabled = true;
    system->collisionModule->type = kCollisionWorld;
    system->collisionModule->sendCollisionMessages = true;
    system->emissionModule.rate.rebuildFastForms();
    system->startValuesModule.startSpeed.rebuildFastForms();
    system->startValuesModule.startLifetime.rebuildFastForms();
    makeEntity()->attachComponent(system);
    system->emitParticle(fallingParticle({0.0f, 0.1f, 0.0f}));
    system->emitParticle(fallingParticle({1.0f, 0.1f, 0.0f}));
    frame();
    ASSERT_EQ(system->particles.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // From 0.1 at -10 per second the step ends 0.1 below the face: mirrored about the contact, which
        // sits the collision offset above it, and the velocity turned.
        EXPECT_NEAR(system->particles.positions[i].y, 0.1f + 2.0f * kWorldCollisionOffset, 1e-4f);
        EXPECT_NEAR(system->particles.velocities[i].y, 10.0f, 1e-3f);
    }
    CollisionEventRecord events[4];
    ASSERT_EQ(system->particles.collisionEvents.copyEventsFor(ground, events, 4), 2u);
    EXPECT_NEAR(events[0].point.y, kWorldCollisionOffset, 1e-4f);
    EXPECT_EQ(events[0].colliderA, floor->getInstanceId());
}

} // namespace
} // namespace vireo
