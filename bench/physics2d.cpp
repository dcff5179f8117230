// The 2D physics against Box2D alone, in the same run and on the same vendored build:
//   - the fixed step of 2,000 boxes falling onto a ground at 50 Hz, the engine's step (Box2D's step, the
//     pose write-back and the contact delivery) against a bare b2World::Step of the same world;
//   - segment queries over 10,000 static colliders, the engine's querySegmentHits against a bare
//     b2World::RayCast whose callback collects every hit (Box2D reports each box fixture once) and sorts
//     them by fraction.
// Each component is attached once, as the engine's loading does, so that both worlds build their fixtures,
// and so their broad-phase trees, in the same order.
// Both sides do the same work and give the same results (the queries checked as they run, the step's last
// body after it); each prints its ratio and beside it its aim (counter "aim_at_most": 1.1 for the step, 1.5
// for the queries).

#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <benchmark/benchmark.h>
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace vireo {
namespace {

constexpr float kBenchStep = 0.02f;

double benchNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The engine's world with its classes, a time manager and the settings.
struct BenchPlanarWorld {
    BenchPlanarWorld() {
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPlanarPhysicsSettingsClass();
                registerPlanarRigidBodyClass();
                registerPlanarColliderBaseClass();
                registerPlanarShapeColliderClasses();
            },
            [] {
                registerPlanarRigidBodyMessageHandlers();
                registerPlanarColliderMessageHandlers();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kBenchStep;
        settings = static_cast<PlanarPhysicsSettings*>(
            produceObject(PlanarPhysicsSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        settings->setQueriesReportStartInside(false);
        setManagerInTable(kManagerSlotPlanarPhysics, settings);
        settings->applyPlanarTunables();
        initializePlanarPhysicsModule();
        settings->setGravity({0.0f, -10.0f});
    }
    ~BenchPlanarWorld() {
        shutdownPlanarPhysicsModule();
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPlanarPhysics, nullptr);
        });
    }
    Entity* makeEntity(float x, float y) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition({x, y, 0.0f});
        entity->activate();
        return entity;
    }
    template <typename T> T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        return component;
    }
    TimeManager* time = nullptr;
    PlanarPhysicsSettings* settings = nullptr;
};

b2Body* benchBareBox(b2World& world, b2BodyType type, float x, float y, float hx, float hy) {
    b2BodyDef def;
    def.type = type;
    def.position.Set(x, y);
    def.angularDamping = kDefaultAngularDamping;
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape box;
    const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    box.Set(corners, 4);
    b2FixtureDef fixture;
    fixture.shape = &box;
    fixture.friction = kDefaultFriction;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    if (type == b2_dynamicBody) {
        b2MassData shape;
        box.ComputeMass(&shape, 1.0f);
        b2MassData data{1.0f, b2Vec2(0.0f, 0.0f), shape.I * (1.0f / shape.mass)};
        body->SetMassData(&data);
    }
    return body;
}

void BM_PlanarStep2000Boxes(benchmark::State& state) {
    BenchPlanarWorld engine;
    b2World bare(b2Vec2(0.0f, -10.0f));
    Entity* ground = engine.makeEntity(0.0f, -0.5f);
    engine.add<PlanarBoxCollider>(ground)->setSize({200.0f, 1.0f});
    benchBareBox(bare, b2_staticBody, 0.0f, -0.5f, 100.0f, 0.5f);
    std::vector<PlanarRigidBody*> bodies;
    std::vector<b2Body*> bareBodies;
    for (int i = 0; i < 2000; ++i) {
        const float x = -90.0f + static_cast<float>(i % 100) * 1.8f;
        const float y = 1.0f + static_cast<float>(i / 100) * 1.2f;
        Entity* entity = engine.makeEntity(x, y);
        bodies.push_back(engine.add<PlanarRigidBody>(entity));
        engine.add<PlanarBoxCollider>(entity);
        bareBodies.push_back(benchBareBox(bare, b2_dynamicBody, x, y, 0.5f, 0.5f));
    }
    PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    double engineSeconds = 0.0;
    double bareSeconds = 0.0;
    int64_t steps = 0;
    for (auto _ : state) {
        const double a = benchNow();
        world->step();
        const double b = benchNow();
        bare.Step(kBenchStep, 8, 3);
        const double c = benchNow();
        engineSeconds += b - a;
        bareSeconds += c - b;
        ++steps;
    }
    const b2Vec2 engineLast = bodies.back()->getBody()->GetPosition();
    const b2Vec2 bareLast = bareBodies.back()->GetPosition();
    if (engineLast.x != bareLast.x || engineLast.y != bareLast.y) {
        state.SkipWithError("the engine's world left the bare Box2D world");
    }
    state.counters["engine_ms"] = engineSeconds * 1e3 / static_cast<double>(steps);
    state.counters["box2d_ms"] = bareSeconds * 1e3 / static_cast<double>(steps);
    state.counters["ratio_vs_box2d"] = engineSeconds / bareSeconds;
    state.counters["aim_at_most"] = 1.1;
}
BENCHMARK(BM_PlanarStep2000Boxes)->Unit(benchmark::kMillisecond)->Iterations(300);

// Box2D alone: every hit's fixture, point, normal and fraction, in the order Box2D reports them (each
// fixture of a box once), sorted by fraction afterwards as the engine's list is.
struct BenchRayHit {
    b2Fixture* fixture;
    b2Vec2 point;
    b2Vec2 normal;
    float fraction;
};

class BenchRayCollector : public b2RayCastCallback {
public:
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        hits.push_back({fixture, point, normal, fraction});
        return 1.0f;
    }
    std::vector<BenchRayHit> hits;
};

// The two lists hold the same hits in the same order.
bool benchSameHits(const DynamicArray<PlanarRaycastHit>& engine, const std::vector<BenchRayHit>& bare) {
    if (engine.size() != bare.size()) {
        return false;
    }
    for (size_t i = 0; i < engine.size(); ++i) {
        if (engine[i].fraction != bare[i].fraction || engine[i].point.x != bare[i].point.x ||
            engine[i].point.y != bare[i].point.y || engine[i].normal.x != bare[i].normal.x ||
            engine[i].normal.y != bare[i].normal.y) {
            return false;
        }
    }
    return true;
}

void BM_PlanarSegmentQueries10000Colliders(benchmark::State& state) {
    BenchPlanarWorld engine;
    b2World bare(b2Vec2(0.0f, -10.0f));
    for (int i = 0; i < 10000; ++i) {
        const float x = static_cast<float>(i % 100) * 2.0f;
        const float y = static_cast<float>(i / 100) * 2.0f;
        engine.add<PlanarBoxCollider>(engine.makeEntity(x, y));
        benchBareBox(bare, b2_staticBody, x, y, 0.5f, 0.5f);
    }
    PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    PlanarQueryFilter filter;
    DynamicArray<PlanarRaycastHit> hits;
    BenchRayCollector collector;
    double engineSeconds = 0.0;
    double bareSeconds = 0.0;
    int64_t queries = 0;
    int row = 0;
    for (auto _ : state) {
        const float y = static_cast<float>(row % 100) * 2.0f + 0.25f;
        const float slope = static_cast<float>(row % 7) * 0.1f;
        const b2Vec2 start(-5.0f, y);
        const b2Vec2 end(205.0f, y + slope * 20.0f);
        ++row;
        const double a = benchNow();
        hits.clear();
        world->querySegmentHits({start.x, start.y}, {end.x, end.y}, filter, hits);
        const double b = benchNow();
        collector.hits.clear();
        bare.RayCast(&collector, start, end);
        std::sort(collector.hits.begin(), collector.hits.end(),
                  [](const BenchRayHit& p, const BenchRayHit& q) { return p.fraction < q.fraction; });
        const double c = benchNow();
        if (!benchSameHits(hits, collector.hits)) {
            state.SkipWithError("the engine's segment query and Box2D's ray cast disagree");
            break;
        }
        engineSeconds += b - a;
        bareSeconds += c - b;
        ++queries;
    }
    state.counters["engine_us"] = engineSeconds * 1e6 / static_cast<double>(queries);
    state.counters["box2d_us"] = bareSeconds * 1e6 / static_cast<double>(queries);
    state.counters["ratio_vs_box2d"] = engineSeconds / bareSeconds;
    state.counters["aim_at_most"] = 1.5;
}
BENCHMARK(BM_PlanarSegmentQueries10000Colliders)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
