// The particle system bindings through the real managed runtime: a script reads the particles, moves
// them and writes them back; plays, pauses, stops, emits (a negative count emits nothing) and clears; sets
// the simulation space and the start colour (a channel outside [0, 1] is clamped into its byte) and the
// emission rate (which ends procedural mode); the maximum particle count within the stored ceiling; a
// particle array's count argument (-1 or past the end takes the whole array) and a read into a longer
// array; the last frame's collision events for one entity (a null entity raises); a destroyed system
// raises the null-reference error; the renderer's settings.
#include "RenderBindingsTestWorld.h"

#include "gfx/mesh/Mesh.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void particleBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerMeshClass();
    registerParticleSystemClass();
    registerParticleRenderComponentClass();
}

ParticleRecord particleBindingsRecord(float x, float y) {
    ParticleRecord r{};
    r.position = {x, y, 0.0f};
    r.rotationAxis = kParticleDefaultRotationAxis;
    r.size = 1.0f;
    r.lifetime = 5.0f;
    r.startLifetime = 5.0f;
    return r;
}

} // namespace

class ParticleBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        classRegistration = particleBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
    }
    void TearDown() override {
        RenderBindingsTestWorld::TearDown();
        EXPECT_TRUE(getLiveParticleSystems().empty());
    }
    ParticleSystemComponent* makeSystem() {
        auto* system = makeComponent<ParticleSystemComponent>();
        system->shapeModule.enabled = false;
        system->emissionModule.rate.scalar = 0.0f;
        system->emissionModule.rate.rebuildFastForms();
        return system;
    }
    std::string probeParticles(const char* method, void** arguments, int32_t count) {
        return probe("ParticleBindingProbes", method, arguments, count);
    }
};

TEST_F(ParticleBindingsTest, AScriptReadsTheParticlesMovesThemAndWritesThemBack) {
    ParticleSystemComponent* system = makeSystem();
    system->emitParticle(particleBindingsRecord(1.0f, 2.0f));
    system->emitParticle(particleBindingsRecord(3.0f, 4.0f));
    float dy = 2.5f;
    void* arguments[] = {bindingWrapperResult(system), &dy};
    EXPECT_EQ(probeParticles("ShiftParticles", arguments, 2), "2 4.5");
    ASSERT_EQ(system->particles.size(), 2u);
    EXPECT_EQ(system->particles.positions[0].y, 4.5f);
    EXPECT_EQ(system->particles.positions[1].y, 6.5f);
    EXPECT_EQ(system->particles.positions[1].x, 3.0f);
    system->stopAndClear();
}

TEST_F(ParticleBindingsTest, AScriptPlaysPausesStopsEmitsAndClears) {
    ParticleSystemComponent* system = makeSystem();
    void* arguments[] = {bindingWrapperResult(system)};
    // The emitted record's lifetime is cut to its start lifetime; clearing a stopped system empties it.
    EXPECT_EQ(probeParticles("Playback", arguments, 1), "True True True 5 5 6 True 0");
    system->stopAndClear();
}

TEST_F(ParticleBindingsTest, TheSpaceColourRateAndMaximumSetByAScriptLandInTheSystem) {
    ParticleSystemComponent* system = makeSystem();
    void* arguments[] = {bindingWrapperResult(system)};
    EXPECT_EQ(probeParticles("Properties", arguments, 1), "True 1 0 128 1 12 77");
    EXPECT_FALSE(system->settings->simulateInLocalSpace);
    const ColorRGBA32 c = system->startValuesModule.startColor.maxColor;
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 128);
    EXPECT_EQ(c.a, 255);
    EXPECT_EQ(system->state->proceduralInvalidated, 1);
    EXPECT_EQ(system->startValuesModule.maxParticles, 77);
    system->stopAndClear();
}

TEST_F(ParticleBindingsTest, AScriptsMaximumParticleCountHasTheStoredCeiling) {
    ParticleSystemComponent* system = makeSystem();
    void* arguments[] = {bindingWrapperResult(system)};
    const std::string expected = std::to_string(kParticleMaxParticlesCeiling) + " 0";
    EXPECT_EQ(probeParticles("MaximumCeiling", arguments, 1), expected);
    EXPECT_EQ(system->startValuesModule.maxParticles, 0);
    system->stopAndClear();
}

TEST_F(ParticleBindingsTest, AParticleArraysCountTakesTheWholeArrayWhenNegativeOrPastItsEnd) {
    struct Case {
        int32_t count;
        const char* expected;
    };
    const Case cases[] = {{-1, "3 3 2"}, {7, "3 3 2"}, {2, "2 2 1"}, {3, "3 3 2"}};
    for (const Case& c : cases) {
        ParticleSystemComponent* system = makeSystem();
        int32_t count = c.count;
        void* arguments[] = {bindingWrapperResult(system), &count};
        EXPECT_EQ(probeParticles("Counts", arguments, 2), c.expected) << c.count;
        system->stopAndClear();
    }
}

TEST_F(ParticleBindingsTest, AScriptReadsTheLastFramesCollisionsWithOneEntity) {
    ParticleSystemComponent* system = makeSystem();
    auto* floor = makeComponent<ParticleSystemComponent>();
    const int32_t floorCollider = floor->getEntity()->getTransform()->getInstanceId();
    CollisionEventList& events = system->particles.collisionEvents;
    events.push(CollisionEvent{{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 21, floorCollider});
    events.push(CollisionEvent{{0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 21, floorCollider});
    events.push(CollisionEvent{{0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {}, 21, floorCollider});
    events.sortCurrent();
    events.swap();
    void* arguments[] = {bindingWrapperResult(system), bindingWrapperResult(floor->getEntity())};
    const std::string text = probeParticles("Collisions", arguments, 2);
    EXPECT_EQ(text.substr(0, 7), "2 3 21 ");
    void* none[] = {bindingWrapperResult(system), nullptr};
    EXPECT_EQ(probeParticles("Collisions", none, 2), "null");
}

TEST_F(ParticleBindingsTest, ADestroyedSystemRaisesAndTheRendererKeepsItsSettings) {
    ParticleSystemComponent* system = makeSystem();
    auto* renderer = makeComponent<ParticleRenderComponent>();
    void* rendererArguments[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probeParticles("Renderer", rendererArguments, 1), "1 3.5");
    EXPECT_EQ(renderer->renderMode, kRenderStretched);
    EXPECT_EQ(renderer->lengthScale, 3.5f);
    void* arguments[] = {bindingWrapperResult(system)};
    destroyObjectImmediately(system, false);
    EXPECT_EQ(probeParticles("UseDestroyed", arguments, 1), "null");
}

} // namespace vireo
