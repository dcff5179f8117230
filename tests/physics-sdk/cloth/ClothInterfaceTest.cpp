// The particle, hold, force and pin interface and the parameter rules: a force in a mode the cloth does
// not know changes nothing and does not wake it; the bulk forces consume one entry per particle, removed
// ones included; a user index past the user vertices reads as zero and null and writes nothing; the hold
// position of a free particle is its position with a warning; pinning twice keeps one pin with the later
// release time; a radial force whose only particles within reach are held does nothing; a negative
// thickness is ignored; copyDescriptor reports a static flag; a negative sleep velocity takes the
// registry's default.
#include "ClothTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <algorithm>

namespace vireo::physicssdk {

class ClothInterfaceTest : public ClothTestScene {
protected:
    CoreCloth* makeSheet(const std::function<void(CoreClothDescriptor&)>& adjust = nullptr) {
        registry = makeClothScene(0.0f);
        grid = clothFlatGrid(3, 3, 0.1f, Vector3{0, 1, 0});
        return makeCloth(registry, cookClothMesh(grid), [&](CoreClothDescriptor& d) {
            d.flags = 0;
            d.wakeUpCounter = 0.5f;
            if (adjust) {
                adjust(d);
            }
        });
    }
    SceneClothRegistry* registry = nullptr;
    ClothTestGrid grid;
};

TEST_F(ClothInterfaceTest, AnUnknownForceModeChangesNothingAndDoesNotWake) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    cloth->putToSleep();
    for (const uint32_t mode : {3u, 4u, 6u}) {
        cloth->addForceToParticle(Vector3{1, 2, 3}, 2, mode);
        EXPECT_EQ(cloth->getVelocity(2).x, 0.0f) << mode;
        EXPECT_TRUE(cloth->isSleeping()) << mode;
    }
    cloth->addForceToParticle(Vector3{1, 0, 0}, 2, kClothVelocityChange);
    EXPECT_EQ(cloth->getVelocity(2).x, 1.0f);
    EXPECT_FALSE(cloth->isSleeping());
}

TEST_F(ClothInterfaceTest, BulkForcesConsumeOneEntryPerParticleRemovedOnesIncluded) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    cloth->particles[1].flags |= kParticleRemoved;
    std::vector<Vector3> forces;
    for (uint32_t i = 0; i < cloth->getParticleCount(); ++i) {
        forces.push_back(Vector3{float(i), 0, 0});
    }
    ClothForceArray array;
    array.mode = kClothVelocityChange;
    array.data = forces.data();
    array.stride = sizeof(Vector3) + 1; // rounded down to whole words
    cloth->addForces(array);
    for (uint32_t i = 0; i < cloth->getParticleCount(); ++i) {
        EXPECT_EQ(cloth->particles[i].velocity.x, i == 1 ? 0.0f : float(i)) << i;
    }
}

TEST_F(ClothInterfaceTest, AUserIndexPastTheUserVerticesReadsZeroAndWritesNothing) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    const uint32_t past = cloth->getUserVertexCount();
    cloth->setPosition(Vector3{9, 9, 9}, past);
    cloth->setVelocity(Vector3{9, 9, 9}, past + 100);
    EXPECT_EQ(cloth->getPosition(past).x, 0.0f);
    EXPECT_EQ(cloth->getVelocity(past).y, 0.0f);
    EXPECT_EQ(cloth->getHoldState(past), kClothHoldNone);
    EXPECT_EQ(cloth->getHoldShape(past), nullptr);
    for (const ClothParticle& p : cloth->particles) {
        EXPECT_NE(p.position.x, 9.0f);
    }
}

TEST_F(ClothInterfaceTest, HoldsPinsAndRadialForcesFollowTheirRules) {
    CoreCloth* cloth = makeSheet();
    ASSERT_NE(cloth, nullptr);
    const size_t warnings = std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                          [](const auto& r) { return r.code == kPhysicsErrorWarning; });
    const Vector3 free = cloth->getHoldPosition(4);
    EXPECT_EQ(free.y, cloth->getPosition(4).y);
    EXPECT_EQ(size_t(std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                   [](const auto& r) { return r.code == kPhysicsErrorWarning; })),
              warnings + 1);
    cloth->attachToPosition(4, Vector3{0, 2, 0});
    EXPECT_EQ(cloth->getHoldState(4), kClothHoldWorld);
    EXPECT_EQ(cloth->getHoldPosition(4).y, 2.0f);
    cloth->pinParticle(5, 1.0f, 1.0f);
    cloth->pinParticle(5, 3.0f, 1.0f);
    cloth->pinParticle(6, 1.0f, 0.0f);
    ASSERT_EQ(cloth->pins.size(), 1u) << "a weight of 0 pins nothing, a second pin replaces the first";
    EXPECT_EQ(cloth->pins[0].releaseTime, 3.0f);
    EXPECT_NE(cloth->particles[cloth->externalToInternal[5]].flags & kParticlePinned, 0u);
    // Every particle held: a radial force finds nothing to push.
    for (uint32_t u = 0; u < cloth->getUserVertexCount(); ++u) {
        cloth->attachToPosition(u, cloth->getPosition(u));
    }
    cloth->putToSleep();
    cloth->addRadialForceAtPosition(cloth->getPosition(4), 5.0f, 10.0f, kClothVelocityChange);
    for (const ClothParticle& p : cloth->particles) {
        EXPECT_EQ(p.velocity.x, 0.0f);
    }
    EXPECT_TRUE(cloth->isSleeping());
}

TEST_F(ClothInterfaceTest, ParameterRulesAndTheDescriptorCopy) {
    registry = nullptr;
    CoreCloth* cloth = makeSheet([](CoreClothDescriptor& d) { d.sleepLinearVelocity = -1.0f; });
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->sleepSpeedLimit, registry->getDefaultSleepSpeed());
    cloth->setThickness(0.2f);
    cloth->setThickness(-1.0f);
    EXPECT_FLOAT_EQ(cloth->getThickness(), 0.2f);
    cloth->setFlags(kClothStatic);
    CoreClothDescriptor copy;
    ASSERT_TRUE(cloth->copyDescriptor(copy));
    EXPECT_EQ(copy.flags, kClothStatic);
    EXPECT_FLOAT_EQ(copy.thickness, 0.2f);
    EXPECT_EQ(copy.clothMesh, cloth->meshData);
    EXPECT_EQ(cloth->getTypeCode(), 1u);
    EXPECT_EQ(cloth->getParticleStride(), 128u);
}

} // namespace vireo::physicssdk
