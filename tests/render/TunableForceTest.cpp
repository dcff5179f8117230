// Tunable force components and gradient noise: the list follows activation (a listed component inserted
// again moves to the front, once), the sum of no component is zero, directional forces point along the
// owner's +z whatever the distance, spherical ones fade to nothing at the radius and point away from the
// owner, and the noise is zero at integer pairs and mirrored about the axes.
#include "render/TunableForce.h"

#include "support/EntityTestWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {

namespace {

void tunableTestRegisterClasses() {
    registerEnableableComponentClass();
    registerTunableComponentClassCallbacks();
}

// The sum of the listed forces with the wave taken out: x, y, z and w divided by the pulse of the box.
float tunablePulse(const CenterExtentBox& box, float time, const TunableComponent& component) {
    const float px = box.center.x, pz = box.center.z;
    const float phase =
        px * kWavePositionScale + pz * kWavePositionScale + time * component.waveRate * kWaveTimeScale;
    const float wave =
        (std::cos(phase * kWaveFrequencyA) + std::cos(phase) + std::cos(phase * kWaveFrequencyB)) *
        kWaveSumScale;
    return wave * component.waveAmplitude + kWaveBias;
}

} // namespace

class TunableForceTest : public testing::Test {
protected:
    void SetUp() override { startEntityTestWorld(tunableTestRegisterClasses, nullptr); }
    void TearDown() override { stopEntityTestWorld(); }

    TunableComponent* makeSource(const Vector3& position, int32_t mode) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        transform->setLocalPosition(position);
        entity->attachComponent(transform);
        auto* component = static_cast<TunableComponent*>(
            produceObject(TunableComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->mode = mode;
        entity->attachComponent(component);
        entity->activate();
        return component;
    }
};

TEST_F(TunableForceTest, ActiveComponentsAreListedOnceFrontFirst) {
    const CenterExtentBox box{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    const Vector4 none = sumTunableForces(getTunableComponentList(), box);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 0.0f);
    TunableComponent* first = makeSource({0.0f, 0.0f, 0.0f}, 0);
    TunableComponent* second = makeSource({0.0f, 0.0f, 0.0f}, 0);
    ASSERT_TRUE(first->isListed());
    EXPECT_EQ(getTunableComponentList().next, &second->listNode);
    first->insertIntoList();
    first->insertIntoList();
    EXPECT_EQ(getTunableComponentList().next, &first->listNode);
    EXPECT_EQ(first->listNode.next, &second->listNode);
    EXPECT_EQ(second->listNode.next, &getTunableComponentList());
    first->setEnabled(false);
    EXPECT_FALSE(first->isListed());
}

TEST_F(TunableForceTest, DirectionalForcesIgnoreDistanceAndSphericalOnesFadeAtTheRadius) {
    TunableComponent* wind = makeSource({0.0f, 0.0f, 0.0f}, 0);
    wind->directionalStrength = 2.0f;
    wind->scalarStrength = 3.0f;
    for (const float distance : {1.0f, 100.0f}) {
        const CenterExtentBox box{{distance, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        const Vector4 force = wind->computeForce(box, 0.5f);
        const float pulse = tunablePulse(box, 0.5f, *wind);
        EXPECT_NEAR(force.x, 0.0f, 1e-6f);
        EXPECT_NEAR(force.z, 2.0f * pulse, 1e-5f);
        EXPECT_NEAR(force.w, 3.0f * pulse, 1e-5f);
    }
    TunableComponent* blast = makeSource({10.0f, 0.0f, 0.0f}, 1);
    blast->radius = 4.0f;
    const CenterExtentBox far{{15.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}};
    const Vector4 nothing = blast->computeForce(far, 0.0f);
    EXPECT_EQ(nothing.x, 0.0f);
    EXPECT_EQ(nothing.w, 0.0f);
    // A box containing the owner: falloff 1, pointing from the owner to the sample point above it.
    const CenterExtentBox around{{10.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    const Vector4 inside = blast->computeForce(around, 0.0f);
    const float pulse = tunablePulse(around, 0.0f, *blast);
    EXPECT_NEAR(inside.y, pulse, 1e-5f);
    EXPECT_NEAR(inside.w, pulse, 1e-5f);
}

TEST(GradientNoiseTest, ZeroAtIntegersAndMirroredAboutTheAxes) {
    for (int x = -3; x <= 3; ++x) {
        for (int y = -3; y <= 3; ++y) {
            EXPECT_EQ(gradientNoise2D(static_cast<float>(x), static_cast<float>(y)), 0.0f);
        }
    }
    bool varies = false;
    for (float x = 0.1f; x < 5.0f; x += 0.37f) {
        const float value = gradientNoise2D(x, 1.7f);
        EXPECT_EQ(value, gradientNoise2D(-x, 1.7f));
        EXPECT_EQ(value, gradientNoise2D(x, -1.7f));
        EXPECT_LE(std::fabs(value), 2.0f);
        varies = varies || std::fabs(value) > 0.01f;
    }
    EXPECT_TRUE(varies);
}

} // namespace vireo
