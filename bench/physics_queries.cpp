// 100,000 closest-hit raycasts into 1,000 static boxes: the engine's query (PhysicsManager::raycastClosest
// over the main scene, the boxes being BoxCollider components of entities) against Bullet's
// btDiscreteDynamicsWorld::rayTest with a ClosestRayResultCallback over the same boxes as static collision
// objects (btBoxShape, its dynamic AABB tree broad phase), in one run on one thread. The boxes have seeded
// random sizes (0.5 to 3 m a side), rotations and places in a cube of 100 m; the rays start at seeded
// random places outside every box in a cube of 120 m about the same centre and run 100 m in seeded random
// directions.
//
// Counters: the nanoseconds per ray of each side (from the median pass), ours over Bullet's (below 1 means
// ours is faster), the rays each side hit, and for each side the rays whose answer differs from the exact
// one (a slab test of every box in double precision): a hit where there is none or none where there is
// one, or a hit point more than 1e-3 m from the exact one. Bullet is Debian's single-precision build.

#include "core/objects/ClassRegistry.h"
#include "math/Intersection.h"
#include "physics/Collider.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vireo {
namespace {

constexpr int kQueryBenchBoxes = 1000;
constexpr int kQueryBenchRays = 100000;
constexpr int kQueryBenchPasses = 5;
constexpr float kQueryBenchBoxSpread = 50.0f;
constexpr float kQueryBenchRaySpread = 60.0f;
constexpr float kQueryBenchRayLength = 100.0f;
constexpr float kQueryBenchAgreement = 1e-3f;
constexpr uint32_t kQueryBenchAllLayers = 0xFFFFFFFFu;

struct QueryBenchBox {
    Vector3 position;
    Quaternion rotation;
    Vector3 size;
};

struct QueryBenchRay {
    Vector3 origin;
    Vector3 direction;
};

Quaternion queryBenchRotation(std::mt19937& rng) {
    std::normal_distribution<float> n;
    float q[4] = {n(rng), n(rng), n(rng), n(rng)};
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

std::vector<QueryBenchBox> queryBenchBoxes() {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> place(-kQueryBenchBoxSpread, kQueryBenchBoxSpread);
    std::uniform_real_distribution<float> side(0.5f, 3.0f);
    std::vector<QueryBenchBox> boxes;
    for (int i = 0; i < kQueryBenchBoxes; ++i) {
        const Vector3 position{place(rng), place(rng), place(rng)};
        const Quaternion rotation = queryBenchRotation(rng);
        boxes.push_back({position, rotation, {side(rng), side(rng), side(rng)}});
    }
    return boxes;
}

struct QueryBenchAnswer {
    bool hit = false;
    Vector3 point{0.0f, 0.0f, 0.0f};
};

// A box's frame in double precision: centre, unit axes and half sizes.
struct QueryBenchExactBox {
    double centre[3];
    double axes[3][3];
    double half[3];
};

QueryBenchExactBox queryBenchExactBox(const QueryBenchBox& box) {
    QueryBenchExactBox exact{};
    const double x = box.rotation.x, y = box.rotation.y, z = box.rotation.z, w = box.rotation.w;
    // The columns of the rotation matrix of the unit quaternion.
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
                            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
                            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
    const double sizes[3] = {box.size.x, box.size.y, box.size.z};
    const double position[3] = {box.position.x, box.position.y, box.position.z};
    for (int i = 0; i < 3; ++i) {
        exact.centre[i] = position[i];
        exact.half[i] = sizes[i] * 0.5;
        for (int k = 0; k < 3; ++k) {
            exact.axes[i][k] = m[i][k];
        }
    }
    return exact;
}

// The ray's entry distance into the box by the slab test (0 for an origin inside), or -1 for a miss.
double queryBenchExactEntry(const QueryBenchExactBox& box, const QueryBenchRay& ray) {
    const double origin[3] = {ray.origin.x - box.centre[0], ray.origin.y - box.centre[1],
                              ray.origin.z - box.centre[2]};
    const double direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    double enter = 0.0, exit = kQueryBenchRayLength;
    for (int i = 0; i < 3; ++i) {
        const double o = origin[0] * box.axes[i][0] + origin[1] * box.axes[i][1] + origin[2] * box.axes[i][2];
        const double d =
            direction[0] * box.axes[i][0] + direction[1] * box.axes[i][1] + direction[2] * box.axes[i][2];
        if (std::fabs(d) < 1e-12) {
            if (std::fabs(o) > box.half[i]) {
                return -1.0;
            }
            continue;
        }
        double t0 = (-box.half[i] - o) / d, t1 = (box.half[i] - o) / d;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    return enter <= exit ? enter : -1.0;
}

// The exact closest hit of each ray over every box.
std::vector<QueryBenchAnswer> queryBenchExactAnswers(const std::vector<QueryBenchBox>& boxes,
                                                     const std::vector<QueryBenchRay>& rays) {
    std::vector<QueryBenchExactBox> exact;
    for (const QueryBenchBox& box : boxes) {
        exact.push_back(queryBenchExactBox(box));
    }
    std::vector<QueryBenchAnswer> answers(rays.size());
    for (size_t r = 0; r < rays.size(); ++r) {
        double best = -1.0;
        for (const QueryBenchExactBox& box : exact) {
            const double t = queryBenchExactEntry(box, rays[r]);
            if (t >= 0.0 && (best < 0.0 || t < best)) {
                best = t;
            }
        }
        if (best >= 0.0) {
            answers[r].hit = true;
            answers[r].point = rays[r].origin + rays[r].direction * static_cast<float>(best);
        }
    }
    return answers;
}

// Whether two answers are the same hit (or both a miss).
bool queryBenchAgree(const QueryBenchAnswer& a, const QueryBenchAnswer& b) {
    return a.hit == b.hit && (!a.hit || lengthVector3(a.point - b.point) <= kQueryBenchAgreement);
}

// ---- our side: the engine's world with its physics module and the boxes as colliders ----

struct QueryBenchEngineWorld {
    explicit QueryBenchEngineWorld(const std::vector<QueryBenchBox>& boxes) {
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPhysicsManagerClass();
                registerRigidBodyClass();
                registerColliderClass();
                registerPrimitiveColliderClasses();
            },
            [] {
                registerRigidBodyMessageHandlers();
                registerColliderMessageHandlers();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initPhysicsModule();
        for (const QueryBenchBox& box : boxes) {
            addBox(box);
        }
    }
    ~QueryBenchEngineWorld() {
        shutdownPhysicsModule();
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPhysics, nullptr);
        });
    }
    // The box collider is set up before it awakes, as a loaded one is.
    void addBox(const QueryBenchBox& box) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(box.position);
        transform->setWorldRotation(box.rotation);
        entity->activate();
        auto* collider = static_cast<BoxCollider*>(
            produceObject(BoxCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        collider->reset();
        collider->size = box.size;
        entity->attachComponent(collider);
        collider->awake(kAwakeDefault);
    }
    QueryBenchAnswer cast(const QueryBenchRay& ray) const {
        PhysicsHit hit;
        QueryBenchAnswer answer;
        answer.hit = manager->raycastClosest(Ray{ray.origin, ray.direction}, kQueryBenchRayLength, hit,
                                             kQueryBenchAllLayers);
        answer.point = hit.point;
        return answer;
    }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
};

// ---- Bullet's side ----

struct QueryBenchBulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit QueryBenchBulletWorld(const std::vector<QueryBenchBox>& boxes) {
        for (const QueryBenchBox& box : boxes) {
            shapes.push_back(std::make_unique<btBoxShape>(
                btVector3(box.size.x * 0.5f, box.size.y * 0.5f, box.size.z * 0.5f)));
            btTransform pose;
            pose.setOrigin(btVector3(box.position.x, box.position.y, box.position.z));
            pose.setRotation(btQuaternion(box.rotation.x, box.rotation.y, box.rotation.z, box.rotation.w));
            // No rounding margin: the ray meets the box's own faces, as on our side.
            shapes.back()->setMargin(0.0f);
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(shapes.back().get());
            objects.back()->setWorldTransform(pose);
            world.addCollisionObject(objects.back().get(), btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter);
        }
        world.updateAabbs();
    }
    ~QueryBenchBulletWorld() {
        for (auto& object : objects) {
            world.removeCollisionObject(object.get());
        }
    }
    QueryBenchAnswer cast(const QueryBenchRay& ray) const {
        const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
        const Vector3 end = ray.origin + ray.direction * kQueryBenchRayLength;
        const btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        world.rayTest(from, to, callback);
        QueryBenchAnswer answer;
        answer.hit = callback.hasHit();
        answer.point = {callback.m_hitPointWorld.x(), callback.m_hitPointWorld.y(),
                        callback.m_hitPointWorld.z()};
        return answer;
    }
};

template <typename World>
double queryBenchPass(const World& world, const std::vector<QueryBenchRay>& rays,
                      std::vector<QueryBenchAnswer>& answers) {
    const auto begin = std::chrono::steady_clock::now();
    for (size_t i = 0; i < rays.size(); ++i) {
        answers[i] = world.cast(rays[i]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double queryBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

// Rays from places outside every box (a ray that starts inside one is a case each library answers its own
// way), in seeded random directions.
std::vector<QueryBenchRay> queryBenchRays(const std::vector<QueryBenchBox>& boxes) {
    std::vector<QueryBenchExactBox> exact;
    for (const QueryBenchBox& box : boxes) {
        exact.push_back(queryBenchExactBox(box));
    }
    std::mt19937 rng(5678);
    std::uniform_real_distribution<float> place(-kQueryBenchRaySpread, kQueryBenchRaySpread);
    std::normal_distribution<float> n;
    std::vector<QueryBenchRay> rays;
    while (rays.size() < static_cast<size_t>(kQueryBenchRays)) {
        Vector3 direction{n(rng), n(rng), n(rng)};
        direction = direction / lengthVector3(direction);
        const QueryBenchRay ray{{place(rng), place(rng), place(rng)}, direction};
        const bool inside = std::any_of(exact.begin(), exact.end(), [&](const QueryBenchExactBox& box) {
            return queryBenchExactEntry(box, ray) == 0.0;
        });
        if (!inside) {
            rays.push_back(ray);
        }
    }
    return rays;
}

void BM_RaycastsInto1000StaticBoxesAgainstBullet(benchmark::State& state) {
    const std::vector<QueryBenchBox> boxes = queryBenchBoxes();
    const std::vector<QueryBenchRay> rays = queryBenchRays(boxes);
    const std::vector<QueryBenchAnswer> exact = queryBenchExactAnswers(boxes, rays);
    QueryBenchEngineWorld ours(boxes);
    QueryBenchBulletWorld bullet(boxes);
    std::vector<QueryBenchAnswer> ourAnswers(rays.size()), bulletAnswers(rays.size());
    std::vector<double> ourPasses, bulletPasses;
    for (auto _ : state) {
        ourPasses.push_back(queryBenchPass(ours, rays, ourAnswers));
        bulletPasses.push_back(queryBenchPass(bullet, rays, bulletAnswers));
    }
    double ourHits = 0.0, bulletHits = 0.0, ourOff = 0.0, bulletOff = 0.0;
    for (size_t i = 0; i < rays.size(); ++i) {
        ourHits += ourAnswers[i].hit ? 1.0 : 0.0;
        bulletHits += bulletAnswers[i].hit ? 1.0 : 0.0;
        ourOff += queryBenchAgree(ourAnswers[i], exact[i]) ? 0.0 : 1.0;
        bulletOff += queryBenchAgree(bulletAnswers[i], exact[i]) ? 0.0 : 1.0;
    }
    const double ourSeconds = queryBenchMedian(ourPasses);
    const double bulletSeconds = queryBenchMedian(bulletPasses);
    state.counters["ns_per_ray_ours"] = ourSeconds / kQueryBenchRays * 1e9;
    state.counters["ns_per_ray_bullet"] = bulletSeconds / kQueryBenchRays * 1e9;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["hits_ours"] = ourHits;
    state.counters["hits_bullet"] = bulletHits;
    state.counters["off_exact_ours"] = ourOff;
    state.counters["off_exact_bullet"] = bulletOff;
}
BENCHMARK(BM_RaycastsInto1000StaticBoxesAgainstBullet)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kQueryBenchPasses);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
