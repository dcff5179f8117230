#pragma once
// What the scene query tests share: a model of box, sphere and capsule colliders in double precision
// (closed-form ray entries, point and segment distances, convex minimisation), and the physics test world
// that builds random scenes of such colliders beside their model (random poses and centre offsets, some on
// rigid bodies, some triggers, on four layers) and answers the nearest and every entry of a ray in the
// model, leaving out cases within a thin band of a model boundary, where float and double may differ.

#include "physics/PhysicsTestWorld.h"
#include "world/components/ObjectDestruction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace vireo {

// ---- the model: the colliders' geometry in double precision ----

struct ModelVec {
    double x = 0.0, y = 0.0, z = 0.0;
};
inline ModelVec operator+(ModelVec a, ModelVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline ModelVec operator-(ModelVec a, ModelVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline ModelVec operator*(ModelVec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline double modelDot(ModelVec a, ModelVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline double modelLength(ModelVec a) {
    return std::sqrt(modelDot(a, a));
}
inline ModelVec modelOf(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 vectorOf(ModelVec v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
// v turned by the unit quaternion q.
inline ModelVec modelRotate(const Quaternion& q, ModelVec v) {
    const ModelVec u{q.x, q.y, q.z};
    const double w = q.w;
    const ModelVec uv{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const ModelVec uuv{u.y * uv.z - u.z * uv.y, u.z * uv.x - u.x * uv.z, u.x * uv.y - u.y * uv.x};
    return v + uv * (2.0 * w) + uuv * 2.0;
}

// The minimum of a convex function on [lo, hi] by golden-section search: its argument.
inline double modelMinimise(const std::function<double(double)>& f, double lo, double hi) {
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

inline ModelVec modelClosestOnSegment(ModelVec p, ModelVec a, ModelVec b) {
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

class PhysicsQueryTestWorld : public PhysicsTestWorld {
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

} // namespace vireo
