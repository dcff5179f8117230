// The older particle component bindings through the real managed runtime: a script writes the emitter's
// settings (a negative size or rate is stored as 0) and reads them back; emits one particle of its own
// (the colour clamped into its byte, the angle in degrees), reads the particles, moves and turns them and
// writes them back; emits a count and clears; reads the animator's five colours, is refused four (the
// colours unchanged) and sets five, with the auto-destruct state, force and damping; sets the renderer's
// tile counts (0 stores 1, 1 by 1 empties the tile rectangles), cycles (negative stores 0), mode and
// length scale, and a null tile array raises.
#include "RenderBindingsTestWorld.h"

#include "gfx/mesh/Mesh.h"
#include "particles/simple/SimpleMeshEmitter.h"
#include "particles/simple/SimpleParticleAnimator.h"
#include "particles/simple/SimpleParticleRenderer.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

void simpleParticleBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerMeshClass();
    registerSimpleParticleClasses();
}

} // namespace

class SimpleParticleBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        classRegistration = simpleParticleBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
        seedSimpleParticleRandoms();
    }
    std::string probeSimple(const char* method, void** arguments, int32_t count) {
        return probe("SimpleParticleBindingProbes", method, arguments, count);
    }
};

TEST_F(SimpleParticleBindingsTest, AScriptWritesAndReadsTheEmittersSettings) {
    auto* emitter = makeComponent<SimpleEllipsoidEmitter>();
    void* arguments[] = {bindingWrapperResult(emitter)};
    EXPECT_EQ(probeSimple("EmitterSettings", arguments, 1), "0 3 1.5 0 6 False False");
    EXPECT_EQ(emitter->minSize, 0.0f);
    EXPECT_EQ(emitter->maxSize, 3.0f);
    EXPECT_EQ(emitter->maxEmissionRate, 0.0f);
    EXPECT_EQ(emitter->worldVelocity.y, 6.0f);
    EXPECT_EQ(emitter->worldSpace, 0);
    EXPECT_EQ(emitter->enabled, 0);
}

TEST_F(SimpleParticleBindingsTest, AScriptEmitsReadsMovesAndWritesParticles) {
    auto* emitter = makeComponent<SimpleMeshEmitter>();
    emitter->emitParticle({1.0f, 2.0f, 0.0f}, {}, 1.0f, 3.0f, ColorRGBA32{255, 255, 255, 255}, 0.0f, 0.0f);
    float dy = 2.5f;
    void* arguments[] = {bindingWrapperResult(emitter), &dy};
    // The script's own particle comes second; its rotation of 90 degrees turned by 45 reads 135.
    EXPECT_EQ(probeSimple("MoveParticles", arguments, 2), "2 4.5 45 1");
    ASSERT_EQ(emitter->particles.size(), 2u);
    EXPECT_EQ(emitter->particles[0].position.y, 4.5f);
    EXPECT_EQ(emitter->particles[1].position.x, 4.0f);
    EXPECT_EQ(emitter->particles[1].position.y, 2.5f);
    EXPECT_NEAR(emitter->particles[1].rotation, 3.14159265f * 0.75f, 1.0e-5f);
    EXPECT_EQ(emitter->particles[1].color.g, 255);
    EXPECT_EQ(emitter->particles[1].color.b, 0);
    EXPECT_EQ(emitter->particles[1].startLifetime, 2.0f);

    emitter->clearParticles();
    struct Case {
        int32_t count;
        const char* expected;
    };
    for (const Case& c : {Case{0, "0 0"}, Case{-5, "0 0"}, Case{7, "7 0"}, Case{20000, "16250 0"}}) {
        int32_t count = c.count;
        void* emitArguments[] = {bindingWrapperResult(emitter), &count};
        EXPECT_EQ(probeSimple("EmitAndClear", emitArguments, 2), c.expected) << c.count;
    }
}

TEST_F(SimpleParticleBindingsTest, AScriptSetsTheAnimatorsColoursOnlyFiveAtATime) {
    auto* animator = makeComponent<SimpleParticleAnimator>();
    void* arguments[] = {bindingWrapperResult(animator)};
    EXPECT_EQ(probeSimple("AnimatorSettings", arguments, 1), "5 10 refused 10 0 1 True -3 0.5");
    EXPECT_EQ(animator->colorKeys[0].r, 0);
    EXPECT_EQ(animator->colorKeys[0].a, 10);
    EXPECT_EQ(animator->colorKeys[4].a, 255);
    EXPECT_EQ(animator->autoDestruct, kSimpleAutoDestructArmed);
    EXPECT_EQ(animator->force.x, -3.0f);
    EXPECT_EQ(animator->damping, 0.5f);
}

TEST_F(SimpleParticleBindingsTest, AScriptSetsTheRenderersTilesCyclesAndMode) {
    auto* renderer = makeComponent<SimpleParticleRenderer>();
    void* arguments[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probeSimple("RendererTiles", arguments, 1), "1 6 0.5 0.3333 0 0 3 2.5 null");
    EXPECT_EQ(renderer->xTiles, 1);
    EXPECT_TRUE(renderer->uvRects.empty());
    EXPECT_EQ(renderer->cycles, 0.0f);
    EXPECT_EQ(renderer->renderMode, kSimpleStretchedBehind);
    EXPECT_EQ(renderer->stretchLengthFactor, 2.5f);
}

} // namespace vireo
