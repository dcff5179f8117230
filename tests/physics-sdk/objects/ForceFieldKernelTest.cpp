// The linear force-field kernel made through a scene: its evaluation against an independent binary32
// rendering (force_field_kernel_reference.py) over every coordinate kind, falloff and noise, with the
// random word before and after; a negative falloff given at creation is stored as 1 (the force stays
// finite); the falloff setters' rule; the noise word advancing with zero noise and giving different forces
// on repeated input; copyInto copying nothing while the counts agree; a clone one change behind its
// kernel; a negative torus radius refused with code 1; each scene's own noise word; the kernel's name
// leaving the name table with it.

#include "physics-sdk/objects/ForceFieldKernel.h"
#include "ForceFieldKernelReferenceTable.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SceneForceFields.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {
namespace {

using kernel_reference::KernelCase;
using kernel_reference::kKernelCases;

ForceFieldKernelDescriptor kernelDescriptorOf(const KernelCase& row) {
    ForceFieldKernelDescriptor d;
    d.constant.set(row.constant[0], row.constant[1], row.constant[2]);
    std::memcpy(d.positionMultiplier.m, row.positionMultiplier, sizeof(row.positionMultiplier));
    d.positionTarget.set(row.positionTarget[0], row.positionTarget[1], row.positionTarget[2]);
    std::memcpy(d.velocityMultiplier.m, row.velocityMultiplier, sizeof(row.velocityMultiplier));
    d.velocityTarget.set(row.velocityTarget[0], row.velocityTarget[1], row.velocityTarget[2]);
    d.torusRadius = row.torusRadius;
    d.falloffLinear.set(row.falloffLinear[0], row.falloffLinear[1], row.falloffLinear[2]);
    d.falloffQuadratic.set(row.falloffQuadratic[0], row.falloffQuadratic[1], row.falloffQuadratic[2]);
    d.noise.set(row.noise[0], row.noise[1], row.noise[2]);
    return d;
}

// Agreement within the rounding of a few dozen binary32 operations, relative to the force's size.
void expectForceNear(const Vector3& got, const float (&want)[3], const char* name) {
    const float size =
        std::fmax(1.0f, std::fmax(std::fabs(want[0]), std::fmax(std::fabs(want[1]), std::fabs(want[2]))));
    EXPECT_NEAR(got.x, want[0], 2e-5f * size) << name;
    EXPECT_NEAR(got.y, want[1], 2e-5f * size) << name;
    EXPECT_NEAR(got.z, want[2], 2e-5f * size) << name;
}

class ForceFieldKernelTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        scene = createScene(SceneDescriptor{});
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->getForceFields(), nullptr);
    }
    LinearForceFieldKernelImpl* make(const ForceFieldKernelDescriptor& d) {
        return static_cast<LinearForceFieldKernelImpl*>(scene->createForceFieldKernel(d));
    }
    Vector3 evaluate(ForceFieldKernel& kernel, const Vector3& p, const Vector3& v) {
        Vector3 force;
        Vector3 torque;
        EXPECT_TRUE(kernel.evaluate(force, torque, p, v));
        EXPECT_TRUE(torque.isZero());
        return force;
    }

    SdkScene* scene = nullptr;
};

TEST_F(ForceFieldKernelTest, EvaluationAgreesWithTheReferenceRendering) {
    for (const KernelCase& row : kKernelCases) {
        LinearForceFieldKernelImpl* kernel = make(kernelDescriptorOf(row));
        ASSERT_NE(kernel, nullptr) << row.name;
        kernel->setCoordinateKind(row.kind);
        scene->getForceFields()->setRandomState(row.randomBefore);
        const Vector3 force = evaluate(*kernel, Vector3{row.position[0], row.position[1], row.position[2]},
                                       Vector3{row.velocity[0], row.velocity[1], row.velocity[2]});
        expectForceNear(force, row.force, row.name);
        EXPECT_EQ(scene->getForceFields()->randomState(), row.randomAfter) << row.name;
        scene->releaseForceFieldKernel(kernel);
    }
}

TEST_F(ForceFieldKernelTest, ANegativeFalloffAtCreationIsStoredAsOneAndTheForceStaysFinite) {
    ForceFieldKernelDescriptor d;
    d.constant.set(3.0f, 0.0f, 0.0f);
    d.positionTarget.set(1.0f, 0.0f, 0.0f);
    d.falloffLinear.set(-1.0f, 0.0f, 0.0f);
    d.falloffQuadratic.set(0.0f, -0.5f, 0.0f);
    LinearForceFieldKernelImpl* kernel = make(d);
    ASSERT_NE(kernel, nullptr);
    Vector3 stored;
    EXPECT_EQ(kernel->getFalloffLinear(stored).x, 1.0f);
    EXPECT_EQ(kernel->getFalloffQuadratic(stored).y, 1.0f);
    // |e| = 1: the force is the constant over 1 + 1 + 1.
    const Vector3 force = evaluate(*kernel, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(force.x, 1.0f);
}

TEST_F(ForceFieldKernelTest, TheFalloffSettersStoreANegativeComponentAsOne) {
    LinearForceFieldKernelImpl* kernel = make(ForceFieldKernelDescriptor{});
    ASSERT_NE(kernel, nullptr);
    kernel->setFalloffLinear(Vector3{-2.0f, 0.5f, 0.0f});
    kernel->setFalloffQuadratic(Vector3{0.0f, 0.0f, -0.1f});
    Vector3 stored;
    kernel->getFalloffLinear(stored);
    EXPECT_EQ(stored.x, 1.0f);
    EXPECT_EQ(stored.y, 0.5f);
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_EQ(kernel->getFalloffQuadratic(stored).z, 1.0f);
    EXPECT_EQ(kernel->getChangeCount(), 2u);
}

TEST_F(ForceFieldKernelTest, ZeroNoiseStillAdvancesTheWordAndNoiseChangesRepeatedForces) {
    ForceFieldKernelDescriptor d;
    d.constant.set(5.0f, 5.0f, 5.0f);
    LinearForceFieldKernelImpl* kernel = make(d);
    ASSERT_NE(kernel, nullptr);
    SceneForceFields& fields = *scene->getForceFields();
    fields.setRandomState(1);
    const Vector3 still = evaluate(*kernel, Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(fields.randomState(), 1u * kForceFieldRandomMultiplier + kForceFieldRandomIncrement);
    EXPECT_EQ(still.x, 5.0f);
    kernel->setNoise(Vector3{0.0f, 0.5f, 0.0f});
    const Vector3 first = evaluate(*kernel, Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 0.0f, 0.0f});
    const Vector3 second = evaluate(*kernel, Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_NE(first.y, second.y);
    EXPECT_EQ(first.x, 5.0f);
    EXPECT_EQ(first.z, 5.0f);
}

TEST_F(ForceFieldKernelTest, CopyIntoCopiesOnlyWhenTheCountsDiffer) {
    ForceFieldKernelDescriptor d;
    d.constant.set(1.0f, 0.0f, 0.0f);
    LinearForceFieldKernelImpl* kernel = make(d);
    ASSERT_NE(kernel, nullptr);
    auto* copy = static_cast<LinearForceFieldKernelImpl*>(kernel->clone());
    ASSERT_NE(copy, nullptr);
    // The clone was brought up to date at once and counts as its kernel does.
    EXPECT_EQ(copy->getChangeCount(), kernel->getChangeCount());
    copy->parameters.constant.set(9.0f, 9.0f, 9.0f);
    kernel->copyInto(*copy);
    EXPECT_EQ(copy->parameters.constant.x, 9.0f) << "equal counts copy nothing";
    kernel->setConstant(Vector3{2.0f, 0.0f, 0.0f});
    kernel->copyInto(*copy);
    EXPECT_EQ(copy->parameters.constant.x, 2.0f);
    EXPECT_EQ(copy->getChangeCount(), kernel->getChangeCount());
    // The frame a field hands its copy counts no change, so a later change of the kernel still reaches it.
    copy->useCoordinateKind(kForceFieldCoordinatesCylindrical);
    kernel->setConstant(Vector3{3.0f, 0.0f, 0.0f});
    kernel->copyInto(*copy);
    EXPECT_EQ(copy->parameters.constant.x, 3.0f);
    copy->~LinearForceFieldKernelImpl();
    physicsFree(copy);
}

TEST_F(ForceFieldKernelTest, ANegativeTorusRadiusIsRefusedWithCodeOne) {
    ForceFieldKernelDescriptor d;
    d.torusRadius = -0.5f;
    EXPECT_EQ(scene->createForceFieldKernel(d), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(scene->getForceFields()->getKernelCount(), 0u);
}

TEST_F(ForceFieldKernelTest, EachSceneAdvancesItsOwnNoiseWord) {
    SdkScene* other = createScene(SceneDescriptor{});
    ASSERT_NE(other, nullptr);
    ForceFieldKernelDescriptor d;
    d.constant.set(1.0f, 1.0f, 1.0f);
    d.noise.set(1.0f, 1.0f, 1.0f);
    LinearForceFieldKernelImpl* here = make(d);
    ASSERT_NE(here, nullptr);
    const uint32_t otherBefore = other->getForceFields()->randomState();
    for (int i = 0; i < 10; ++i) {
        evaluate(*here, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 0.0f, 0.0f});
    }
    EXPECT_EQ(other->getForceFields()->randomState(), otherBefore);
    EXPECT_NE(scene->getForceFields()->randomState(), kForceFieldRandomSeed);
}

TEST_F(ForceFieldKernelTest, TheNameGoesIntoTheNameTableAndLeavesWithTheKernel) {
    ForceFieldKernelDescriptor d;
    d.name = "wind";
    LinearForceFieldKernelImpl* kernel = make(d);
    ASSERT_NE(kernel, nullptr);
    const void* address = kernel;
    EXPECT_STREQ(kernel->getName(), "wind");
    ForceFieldKernelDescriptor out;
    kernel->writeDescriptor(out);
    EXPECT_STREQ(out.name, "wind");
    scene->releaseForceFieldKernel(kernel);
    EXPECT_EQ(getObjectName(address), nullptr);
}

} // namespace
} // namespace vireo::physicssdk
