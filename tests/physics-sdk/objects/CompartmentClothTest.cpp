// Cloths step with the scene core they live in: a sheet dropped onto a sphere in a cloth compartment (its
// registry stepped by the compartment's worker inside the scene core's sub-steps) gives particle positions
// bit-equal after every step with one and with four worker threads of the scene, the same as in the primary
// scene stepped through the scene, and the same as the registry stepped by hand on a scene core of its own.
#include "physics-sdk/cloth/ClothTestScene.h"
#include "physics-sdk/objects/Compartment.h"
#include "support/StepComparison.h"

#include <cstring>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kCompartmentClothSteps = 90;

class CompartmentClothTest : public ClothTestScene {
protected:
    // The particle positions after the steps of a sheet over a sphere on the scene core; every particle's
    // position after every step goes to the trace.
    std::vector<Vector3> dropSheet(SceneClothRegistry* registry, SceneCore* core,
                                   const std::function<void()>& stepOnce, testsupport::StepTrace& trace) {
        sceneCore = core;
        addStaticSphere(Vector3{0.0f, 0.0f, 0.0f}, 0.5f);
        const ClothMeshData* mesh = cookClothMesh(clothFlatGrid(8, 8, 0.1f, Vector3{0.1f, 1.0f, 0.05f}));
        EXPECT_NE(mesh, nullptr);
        CoreCloth* cloth = mesh != nullptr ? makeCloth(registry, mesh) : nullptr;
        EXPECT_NE(cloth, nullptr);
        if (cloth == nullptr) {
            return {};
        }
        std::vector<Vector3> positions(cloth->getParticleCount());
        for (uint32_t i = 0; i < kCompartmentClothSteps; ++i) {
            stepOnce();
            cloth->getParticlePositions(positions.data(), sizeof(Vector3));
            testsupport::StepState& state = trace.emplace_back();
            for (uint32_t p = 0; p < positions.size(); ++p) {
                state.addVector(p, "particle position", positions[p]);
            }
        }
        return positions;
    }
};

TEST_F(CompartmentClothTest, ASheetInACompartmentFallsAlikeWithOneAndFourWorkersAndAsSteppedByHand) {
    std::vector<std::vector<Vector3>> runs;
    std::vector<testsupport::StepTrace> traces(4);
    for (const uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kClothTestGravity, 0.0f);
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        CompartmentDescriptor clothCompartment;
        clothCompartment.type = kCompartmentTypeCloth;
        SceneCompartment* compartment = scene->createCompartment(clothCompartment);
        ASSERT_NE(compartment, nullptr);
        registries.push_back(std::make_unique<SceneClothRegistry>(compartment->getLowLevelScene()));
        SceneClothRegistry* registry = registries.back().get();
        runs.push_back(dropSheet(
            registry, compartment->getLowLevelScene(), [&]() { stepScene(scene, kClothTestStep); },
            traces[runs.size()]));
        ASSERT_FALSE(runs.back().empty());
    }
    // In the primary scene: its scene core's step steps the cloths.
    {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kClothTestGravity, 0.0f);
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        registries.push_back(std::make_unique<SceneClothRegistry>(scene->getLowLevelScene()));
        SceneClothRegistry* registry = registries.back().get();
        runs.push_back(dropSheet(
            registry, scene->getLowLevelScene(), [&]() { stepScene(scene, kClothTestStep); },
            traces[runs.size()]));
        ASSERT_FALSE(runs.back().empty());
    }
    // By hand: the registry of a scene core of its own, one step of the scene's sub-step each time.
    SceneClothRegistry* registry = makeClothScene();
    ASSERT_NE(registry, nullptr);
    runs.push_back(dropSheet(
        registry, sceneCore, [&]() { registry->step(kClothTestStep); }, traces[runs.size()]));
    for (size_t r = 1; r < runs.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[r])));
    }
    // It fell from its height and lies on the sphere's top.
    float highest = -1e30f;
    for (const Vector3& p : runs[0]) {
        highest = std::max(highest, p.y);
    }
    EXPECT_LT(highest, 0.9f);
    EXPECT_GT(highest, 0.4f);
}

} // namespace

} // namespace vireo::physicssdk
