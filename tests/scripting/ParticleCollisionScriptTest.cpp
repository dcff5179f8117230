// The particle collision message reaching C# scripts: two particles of a system with world collisions and
// collision messages on fall onto the physics world's ground in one frame; the script on the system's
// entity hears the message once for the ground's entity and reads both of the frame's events with it
// (contact points, the ground's normal, the velocities before the bounce), and the script on the ground's
// entity hears it once for the system's entity. With the messages off neither script hears anything.
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsQueryInterface.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "scripting/ScriptAsset.h"

#include "ScriptComponentTestWorld.h"

namespace vireo {
namespace {

void particleCollisionScriptRegisterClasses() {
    registerScriptAssetClass();
    registerParticleSystemClass();
}

ParticleRecord particleCollisionScriptRecord(float x) {
    ParticleRecord r{};
    r.position = {x, 0.1f, 0.0f};
    r.velocity = {0.0f, -10.0f, 0.0f};
    r.rotationAxis = kParticleDefaultRotationAxis;
    r.size = 1.0f;
    r.color = 0xFFFFFFFFu;
    r.lifetime = 10.0f;
    r.startLifetime = 10.0f;
    return r;
}

// The physics world's answer: a ground at y = 0 under every segment that crosses it downwards, struck
// at the ground entity's transform (collider 17 of the particle side).
class ParticleCollisionScriptGround : public PhysicsQueryInterface {
public:
    size_t testSegments(const CollisionQuery* queries, size_t count, CollisionQueryResult* results, uint32_t,
                        bool) override {
        size_t n = 0;
        for (size_t q = 0; q < count; ++q) {
            const Vector3 a = queries[q].start;
            const Vector3 b = queries[q].end;
            if (!(a.y > 0.0f && b.y <= 0.0f)) {
                continue;
            }
            const Vector3 point = a + (b - a) * (a.y / (a.y - b.y));
            results[n++] =
                CollisionQueryResult{static_cast<uint32_t>(q), point, {0.0f, 1.0f, 0.0f}, 17, colliderId};
        }
        return n;
    }
    bool raycastClosest(const Vector3&, const Vector3&, float, uint32_t, PhysicsRayHit&) override {
        return false;
    }
    int32_t colliderId = 0;
};

class ParticleCollisionScriptTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = particleCollisionScriptRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        time->activeClock.deltaTime = 0.02f;
        scriptingTestInvoke(scriptingTestMethod("ParticleCollisionScript", "Reset", 0), nullptr);
    }
    void TearDown() override {
        setPhysicsQueryInterface(nullptr);
        for (ParticleSystemComponent* system : made) {
            system->stopAndClear();
        }
        ScriptComponentTestWorld::TearDown();
    }

    // The ground entity, with the script, that the physics world's ground belongs to.
    Entity* makeGround() {
        Entity* ground = makeEntity();
        addScript(ground, "ParticleCollisionScript");
        physics.colliderId = ground->getTransform()->getInstanceId();
        setPhysicsQueryInterface(&physics);
        return ground;
    }

    // A world-space system that emits nothing by itself, colliding with the physics world.
    ParticleSystemComponent* makeSystem(bool sendMessages) {
        Entity* entity = makeEntity();
        addScript(entity, "ParticleCollisionScript");
        auto* system = static_cast<ParticleSystemComponent*>(
            produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        system->emissionModule.rate.scalar = 0.0f;
        system->shapeModule.enabled = false;
        system->collisionModule->enabled = true;
        system->collisionModule->sendCollisionMessages = sendMessages;
        system->collisionModule->type = kCollisionWorld;
        system->emissionModule.rate.rebuildFastForms();
        entity->attachComponent(system);
        made.push_back(system);
        return system;
    }

    static void particleFrame() {
        startParticleUpdateOn(nullptr);
        finishParticleUpdate();
    }

    static std::string log() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ParticleCollisionScript", "Log", 0), nullptr));
    }

    std::vector<ParticleSystemComponent*> made;
    ParticleCollisionScriptGround physics;
};

TEST_F(ParticleCollisionScriptTest, BothSidesHearTheCollisionAndTheSystemsScriptReadsTheEvents) {
    makeGround();
    ParticleSystemComponent* system = makeSystem(true);
    system->emitParticle(particleCollisionScriptRecord(1.0f));
    system->emitParticle(particleCollisionScriptRecord(0.0f));
    particleFrame();
    ASSERT_EQ(system->particles.size(), 2u);
    EXPECT_EQ(log(), "hit 2 of 2 (0 0.001 n 1 v -10) (1 0.001 n 1 v -10); struck by a system; ");
    // The next frame has no collision: no message.
    particleFrame();
    EXPECT_EQ(log(), "hit 2 of 2 (0 0.001 n 1 v -10) (1 0.001 n 1 v -10); struck by a system; ");
}

TEST_F(ParticleCollisionScriptTest, WithoutCollisionMessagesNoScriptHearsAnything) {
    makeGround();
    ParticleSystemComponent* system = makeSystem(false);
    system->emitParticle(particleCollisionScriptRecord(0.0f));
    particleFrame();
    ASSERT_EQ(system->particles.size(), 1u);
    // The particle bounced all the same.
    EXPECT_GT(system->particles.velocities[0].y, 0.0f);
    EXPECT_EQ(log(), "");
}

} // namespace
} // namespace vireo
