// The skin-attached cloth on the skinned strip of tests/support/SkinnedCharacter.h (eight vertices, no two
// at one position): created in the first pool scene from the renderer's mesh, attached to the renderer,
// with flag 0x4 and one default coefficient record per simulated vertex; the blend of setActive(true, 2)
// from weight 0 to 1 over two seconds of frame time and of setActive(false, 0.5) back to 0 (disabled in the
// frame that reaches it), with `first` of every record the SDK cloth holds scaled by the weight each
// frame, and setActive(false, 0) disabling the component (detached, paused) in
// the post-update that takes the weight to 0; the hand-over of skinned vertices (the SDK positions set at
// the first one, the targets at each, the streams remembered) and the write-back turned into the root's
// orientation, normals only when a normals stream is given; a renderer whose mesh changed re-creates the
// cloth at the next hand-over on the main thread, while a hand-over from another thread only marks the
// cloth, writes nothing back and leaves the re-creation and the hand-over to the main thread's pass; the
// world-motion acceleration (a root at constant velocity v gives the drag -v|v| times the factor and no
// inertia term); setVertexCoefficients copying as many records as the cloth holds; the pool scenes released
// with the main scene's re-creation take the cloths from their components first.
#include "physics/SkinAttachedCloth.h"

#include "core/threads/Thread.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/objects/ClothObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/ClothScenePool.h"
#include "physics/PhysicsTestWorld.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "support/ReportCapture.h"
#include "support/SkinnedCharacter.h"
#include "world/ComponentUpdateList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

void skinClothTestClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerSkinningRendererClassCallbacks();
    registerClothComponentCallbacks();
    registerSkinAttachedClothClass();
}

void skinClothTestHandlers() {
    registerRendererMessageHandlers();
    registerSkinningRendererMessageHandlers();
}

// One skinned vertex of the hand-over streams: position and normal, as the skinned copy interleaves them.
struct SkinnedVertex {
    Vector3 position;
    Vector3 normal;
};
constexpr uint32_t kSkinnedVertexStride = sizeof(SkinnedVertex);

// The rotation by a quarter turn about a unit axis.
Quaternion skinClothQuarterTurn(const Vector3& axis) {
    const float half = std::sqrt(0.5f);
    return {axis.x * half, axis.y * half, axis.z * half, half};
}

void expectNearVector(const Vector3& got, const Vector3& want, float tolerance, const char* what, int index) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what << " " << index;
    EXPECT_NEAR(got.y, want.y, tolerance) << what << " " << index;
    EXPECT_NEAR(got.z, want.z, tolerance) << what << " " << index;
}

class SkinAttachedClothTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        extraClasses = skinClothTestClasses;
        extraMessageHandlers = skinClothTestHandlers;
        installSkinningJobRoutine();
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        PhysicsTestWorld::SetUp();
        createComponentUpdateLists();
    }
    void TearDown() override {
        destroyComponentUpdateLists();
        PhysicsTestWorld::TearDown();
        setGraphicsDevice(nullptr);
        delete device;
        extraClasses = nullptr;
        extraMessageHandlers = nullptr;
    }

    NullGraphicsDevice* device = nullptr;

    // The cloth on the character's entity, created by its awake.
    static SkinAttachedCloth* addCloth(SkinnedCharacter& character) {
        return add<SkinAttachedCloth>(character.entity);
    }
    // One frame's post-update list.
    static void postUpdate() { getPostUpdateComponentList()->update(); }
    // The coefficient records and the target positions the SDK cloth holds, one per simulated vertex.
    // They live in the simulation's particle graph, by particle; the cloth's vertex v is particle
    // externalToInternal[v].
    static const physicssdk::CoreCloth* sdkCoreOf(const SkinAttachedCloth& cloth) {
        return cloth.getCloth() != nullptr
                   ? static_cast<physicssdk::ClothObject*>(cloth.getCloth())->getCore()
                   : nullptr;
    }
    static std::vector<SkinVertexCoefficients> sdkCoefficientsOf(const SkinAttachedCloth& cloth) {
        std::vector<SkinVertexCoefficients> out;
        const physicssdk::CoreCloth* core = sdkCoreOf(cloth);
        if (core == nullptr || core->particleGraph.attachments.size() == 0) {
            return out;
        }
        for (uint32_t v = 0; v < core->getUserVertexCount(); ++v) {
            const physicssdk::ClothAttachmentEntry& entry =
                core->particleGraph.attachments[core->externalToInternal[v]];
            out.push_back(
                {entry.maxDistance, entry.distanceBias, entry.backstopRadius, entry.backstopDistance});
        }
        return out;
    }
    static std::vector<Vector3> sdkTargetsOf(const SkinAttachedCloth& cloth) {
        std::vector<Vector3> out;
        const physicssdk::CoreCloth* core = sdkCoreOf(cloth);
        if (core == nullptr || core->particleGraph.anchorPositions.size() == 0) {
            return out;
        }
        for (uint32_t v = 0; v < core->getUserVertexCount(); ++v) {
            out.push_back(fromSdkVector(core->particleGraph.anchorPositions[core->externalToInternal[v]]));
        }
        return out;
    }
    // The pool entries that hold a scene.
    static size_t clothSceneCount() {
        size_t count = 0;
        for (physicssdk::PhysicsScene* scene : getClothScenePool()) {
            count += scene != nullptr ? 1 : 0;
        }
        return count;
    }

    // The character's rest pose as hand-over streams, each vertex moved by offset.
    static std::vector<SkinnedVertex> restStreams(const Vector3& offset = {0.0f, 0.0f, 0.0f}) {
        std::vector<SkinnedVertex> out(kSkinnedCharacterVertices);
        for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
            out[v].position = skinnedCharacterRestPosition(v) + offset;
            out[v].normal = {0.0f, 0.0f, 1.0f};
        }
        return out;
    }
    static const float* positionsOf(std::vector<SkinnedVertex>& streams) { return &streams[0].position.x; }
    static const float* normalsOf(std::vector<SkinnedVertex>& streams) { return &streams[0].normal.x; }
};

// ---- creation ----

TEST_F(SkinAttachedClothTest, ItIsBuiltInThePoolFromTheRenderersMeshAndDrivesTheRenderer) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_NE(cloth->getCloth(), nullptr);
    ASSERT_FALSE(getClothScenePool().empty());
    EXPECT_EQ(cloth->getClothScene(), getClothScenePool()[0]);
    EXPECT_NE(cloth->getClothScene(), getMainPhysicsScene());
    EXPECT_EQ(character.renderer->attachedCloth, cloth);
    EXPECT_EQ(cloth->mesh.instanceId, character.mesh->getInstanceId());
    EXPECT_NE(cloth->getCloth()->getFlags() & kClothFlagPausedSecond, 0u);
    EXPECT_EQ(cloth->simulatedVertexCount, static_cast<uint32_t>(kSkinnedCharacterVertices));
    EXPECT_EQ(cloth->vertexRemap.size(), static_cast<size_t>(kSkinnedCharacterVertices));
    ASSERT_EQ(cloth->getVertexCoefficients().size(), static_cast<size_t>(kSkinnedCharacterVertices));
    const SkinVertexCoefficients& record = cloth->getVertexCoefficients()[3];
    EXPECT_EQ(record.first, kSkinCoefficientDefault);
    EXPECT_EQ(record.second, 0.0f);
    EXPECT_EQ(record.third, kClothDefaultA);
    EXPECT_EQ(record.fourth, 0.0f);
    // Destroyed, it releases the cloth and lets the renderer skin normally.
    cloth->destroyCloth();
    EXPECT_EQ(cloth->getCloth(), nullptr);
    EXPECT_EQ(character.renderer->attachedCloth, nullptr);
}

TEST_F(SkinAttachedClothTest, ReleasingThePoolScenesTakesTheClothFromItsComponentFirst) {
    SkinnedCharacter character;
    physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
    const uint32_t clothMeshes = sdk->getClothMeshCount();
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_EQ(sdk->getClothMeshCount(), clothMeshes + 1);
    // The main scene is made anew (it holds nothing), and the pool scenes go with the old one.
    recreatePhysicsScene(*manager);
    EXPECT_EQ(clothSceneCount(), 0u);
    EXPECT_EQ(cloth->getCloth(), nullptr);
    EXPECT_EQ(sdk->getClothMeshCount(), clothMeshes);
    EXPECT_EQ(character.renderer->attachedCloth, nullptr);
    // Destroying the component afterwards touches nothing of the released scene.
    cloth->destroyCloth();
}

// ---- the blend ----

TEST_F(SkinAttachedClothTest, SetActiveBlendsTheWeightInAndOutOverTheDurationAndScalesFirst) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    cloth->setEnabled(false);
    std::vector<SkinVertexCoefficients> records(kSkinnedCharacterVertices);
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        records[v] = {0.1f * static_cast<float>(v + 1), 0.5f, 0.25f, 0.125f};
    }
    cloth->setVertexCoefficients(records.data());
    constexpr float kDelta = 0.1f;
    time->activeClock.deltaTime = kDelta;
    time->activeClock.inverseDeltaTime = 1.0f / kDelta;
    cloth->setActive(true, 2.0f);
    EXPECT_TRUE(cloth->isEnabled());
    EXPECT_EQ(cloth->getCoefficientWeight(), 0.0f);
    EXPECT_EQ(character.renderer->attachedCloth, cloth);
    // 20 frames of 0.1 s reach weight 1; each frame the SDK holds `first` times the weight.
    for (int frame = 1; frame <= 22; ++frame) {
        postUpdate();
        const float weight = std::min(static_cast<float>(frame) * kDelta / 2.0f, 1.0f);
        ASSERT_NEAR(cloth->getCoefficientWeight(), weight, 1e-5f) << "frame " << frame;
        const std::vector<SkinVertexCoefficients> held = sdkCoefficientsOf(*cloth);
        ASSERT_EQ(held.size(), records.size());
        for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
            EXPECT_NEAR(held[v].first, records[v].first * weight, 1e-5f)
                << "frame " << frame << " vertex " << v;
            EXPECT_EQ(held[v].second, records[v].second);
        }
    }
    EXPECT_EQ(cloth->getCoefficientWeight(), 1.0f);
    EXPECT_TRUE(cloth->isEnabled());
    // Blended out over half a second in frames of an eighth: four frames down to 0, disabled in the fourth.
    constexpr float kEighth = 0.125f;
    time->activeClock.deltaTime = kEighth;
    time->activeClock.inverseDeltaTime = 1.0f / kEighth;
    cloth->setActive(false, 0.5f);
    for (int frame = 1; frame <= 4; ++frame) {
        postUpdate();
        const float weight = 1.0f - static_cast<float>(frame) * kEighth / 0.5f;
        ASSERT_NEAR(cloth->getCoefficientWeight(), weight, 1e-6f) << "frame " << frame;
        EXPECT_EQ(cloth->isEnabled(), frame < 4) << "frame " << frame;
        if (frame < 4) {
            EXPECT_NEAR(sdkCoefficientsOf(*cloth)[2].first, records[2].first * weight, 1e-5f) << frame;
        }
    }
    EXPECT_EQ(character.renderer->attachedCloth, nullptr);
}

TEST_F(SkinAttachedClothTest, SetActiveFalseWithNoDurationDisablesTheClothInTheNextPostUpdate) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    postUpdate();
    ASSERT_GT(cloth->getCoefficientWeight(), 0.0f);
    cloth->setActive(false, 0.0f);
    EXPECT_TRUE(cloth->isEnabled());
    postUpdate();
    EXPECT_EQ(cloth->getCoefficientWeight(), 0.0f);
    EXPECT_FALSE(cloth->isEnabled());
    EXPECT_EQ(character.renderer->attachedCloth, nullptr);
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_TRUE(cloth->getCloth()->isSleeping()) << "a disabled cloth is paused";
    // Out of the post-update list: nothing changes any more.
    postUpdate();
    EXPECT_FALSE(cloth->isEnabled());
}

TEST_F(SkinAttachedClothTest, ABlendDownFromWeightZeroStillDisablesTheCloth) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_EQ(cloth->getCoefficientWeight(), 0.0f);
    cloth->setActive(false, 1.0f);
    postUpdate();
    EXPECT_FALSE(cloth->isEnabled());
}

TEST_F(SkinAttachedClothTest, ABlendDurationThatIsNoNumberJumps) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    cloth->setActive(true, std::numeric_limits<float>::quiet_NaN());
    postUpdate();
    EXPECT_EQ(cloth->getCoefficientWeight(), 1.0f);
    cloth->setActive(true, -3.0f);
    cloth->setActive(false, -3.0f);
    postUpdate();
    EXPECT_FALSE(cloth->isEnabled());
}

// ---- the hand-over and the write-back ----

TEST_F(SkinAttachedClothTest, AHandOverSetsTheTargetsAndTheWriteBackTurnsThemIntoTheRootsOrientation) {
    SkinnedCharacter character;
    // The root turned a quarter about y: the write-back turns world-oriented vertices back by -90 degrees.
    character.root->setWorldRotation(skinClothQuarterTurn({0.0f, 1.0f, 0.0f}));
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_NE(cloth->getCloth(), nullptr);
    std::vector<SkinnedVertex> streams = restStreams({0.0f, 1.0f, 0.0f});
    std::vector<SkinnedVertex> given = streams;
    const float* returned =
        cloth->setSkinnedVertices(positionsOf(streams), normalsOf(streams), nullptr, kSkinnedVertexStride);
    EXPECT_EQ(returned, positionsOf(streams));
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        const uint16_t s = cloth->vertexRemap[v];
        expectNearVector(cloth->simulatedPositions[s], given[v].position, 0.0f, "target", v);
        // The first hand-over also places the SDK's particles.
        expectNearVector(fromSdkVector(cloth->getCloth()->getVertexValueA(s)), given[v].position, 1e-6f,
                         "particle", v);
    }
    cloth->writeBackSimulatedVertices();
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        // Turned by -90 degrees about y: (x, y, z) -> (-z, y, x).
        const Vector3 p = given[v].position;
        const Vector3 n = given[v].normal;
        expectNearVector(streams[v].position, {-p.z, p.y, p.x}, 1e-5f, "position", v);
        expectNearVector(streams[v].normal, {-n.z, n.y, n.x}, 1e-5f, "normal", v);
    }
}

TEST_F(SkinAttachedClothTest, WithoutANormalsStreamNoNormalIsWrittenBack) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    std::vector<SkinnedVertex> streams = restStreams();
    for (SkinnedVertex& vertex : streams) {
        vertex.normal = {7.0f, 7.0f, 7.0f};
    }
    cloth->setSkinnedVertices(positionsOf(streams), nullptr, nullptr, kSkinnedVertexStride);
    EXPECT_EQ(cloth->skinNormalsOut, nullptr);
    cloth->writeBackSimulatedVertices();
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        EXPECT_EQ(streams[v].normal, (Vector3{7.0f, 7.0f, 7.0f})) << v;
    }
}

TEST_F(SkinAttachedClothTest, TangentsAreTurnedInPlaceAndTheirWStaysAsItWas) {
    SkinnedCharacter character;
    character.root->setWorldRotation(skinClothQuarterTurn({0.0f, 0.0f, 1.0f}));
    SkinAttachedCloth* cloth = addCloth(character);
    std::vector<SkinnedVertex> streams = restStreams();
    std::vector<Vector4> tangents(kSkinnedCharacterVertices, Vector4{1.0f, 0.0f, 0.0f, -1.0f});
    // The tangents share the positions' stride in the skinned copy; here they are a stream of their own
    // with the same stride.
    std::vector<uint8_t> tangentStream(kSkinnedCharacterVertices * kSkinnedVertexStride);
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        std::memcpy(tangentStream.data() + v * kSkinnedVertexStride, &tangents[v], sizeof(Vector4));
    }
    cloth->setSkinnedVertices(positionsOf(streams), normalsOf(streams), tangentStream.data(),
                              kSkinnedVertexStride);
    cloth->writeBackSimulatedVertices();
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        Vector4 t;
        std::memcpy(&t, tangentStream.data() + v * kSkinnedVertexStride, sizeof(t));
        // -90 degrees about z: (1, 0, 0) -> (0, -1, 0).
        EXPECT_NEAR(t.x, 0.0f, 1e-5f) << v;
        EXPECT_NEAR(t.y, -1.0f, 1e-5f) << v;
        EXPECT_NEAR(t.z, 0.0f, 1e-5f) << v;
        EXPECT_EQ(t.w, -1.0f) << v;
    }
}

TEST_F(SkinAttachedClothTest, ARenderersNewMeshIsFoundAtTheNextHandOverAndTheClothIsMadeAnew) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    // A mesh of the strip's first six vertices (its lower three rows).
    auto* smaller = produceSkinnedCharacterObject<Mesh>();
    std::vector<Vector3> positions;
    for (int v = 0; v < 6; ++v) {
        positions.push_back(skinnedCharacterRestPosition(v));
    }
    const uint16_t indices[12] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    ASSERT_TRUE(smaller->setVertices(positions.data(), 6));
    smaller->setSubMeshCount(1, false);
    ASSERT_TRUE(smaller->setIndices(indices, 12, 0, kMeshTopologyTriangles, kIndices16Bit));
    character.renderer->setMesh(smaller);
    std::vector<SkinnedVertex> streams = restStreams();
    cloth->setSkinnedVertices(positionsOf(streams), normalsOf(streams), nullptr, kSkinnedVertexStride);
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_EQ(cloth->mesh.instanceId, smaller->getInstanceId());
    EXPECT_EQ(cloth->vertexRemap.size(), 6u);
    EXPECT_EQ(cloth->getCloth()->getVertexCount(), 6u);
    EXPECT_EQ(cloth->skinPositionsOut, positionsOf(streams));
}

// The hand-over of another thread, as the skinning pass may make it.
struct SkinClothWorkerHandOver {
    SkinAttachedCloth* cloth = nullptr;
    const float* positions = nullptr;
    const float* normals = nullptr;
    const float* returned = nullptr;
    bool ranOnMainThread = true;

    static uint32_t run(void* self) {
        auto* handOver = static_cast<SkinClothWorkerHandOver*>(self);
        handOver->ranOnMainThread = isMainThread();
        handOver->returned = handOver->cloth->setSkinnedVertices(handOver->positions, handOver->normals,
                                                                 nullptr, kSkinnedVertexStride);
        return 0;
    }
};

TEST_F(SkinAttachedClothTest, AHandOverFromAnotherThreadLeavesTheNewClothToTheMainThread) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    std::vector<SkinnedVertex> first = restStreams();
    cloth->setSkinnedVertices(positionsOf(first), normalsOf(first), nullptr, kSkinnedVertexStride);
    physicssdk::PhysicsCloth* before = cloth->getCloth();
    const size_t poolScenes = clothSceneCount();
    auto* other = produceSkinnedCharacterObject<Mesh>();
    buildSkinnedCharacterMesh(*other);
    character.renderer->setMesh(other);
    std::vector<SkinnedVertex> streams = restStreams({0.0f, 0.5f, 0.0f});
    SkinClothWorkerHandOver handOver;
    handOver.cloth = cloth;
    handOver.positions = positionsOf(streams);
    handOver.normals = normalsOf(streams);
    Thread worker;
    worker.run(&SkinClothWorkerHandOver::run, &handOver, 0, -1);
    worker.waitForExit(false);
    EXPECT_FALSE(handOver.ranOnMainThread);
    EXPECT_EQ(handOver.returned, positionsOf(streams));
    // Nothing of the SDK was made on the worker, and nothing is written back into the new mesh's streams.
    EXPECT_TRUE(cloth->isRecreationPending());
    EXPECT_EQ(cloth->getCloth(), before);
    EXPECT_EQ(clothSceneCount(), poolScenes);
    EXPECT_EQ(cloth->skinPositionsOut, nullptr);
    const std::vector<SkinnedVertex> untouched = streams;
    cloth->writeBackSimulatedVertices();
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        EXPECT_EQ(streams[v].position, untouched[v].position) << v;
    }
    // The main thread's pass makes the cloth anew on the new mesh and hands the streams over.
    completeSkinnedClothHandOvers();
    EXPECT_FALSE(cloth->isRecreationPending());
    ASSERT_NE(cloth->getCloth(), nullptr);
    EXPECT_EQ(cloth->mesh.instanceId, other->getInstanceId());
    EXPECT_EQ(cloth->skinPositionsOut, positionsOf(streams));
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        expectNearVector(cloth->simulatedPositions[cloth->vertexRemap[v]], streams[v].position, 0.0f,
                         "target", v);
    }
    // A second worker's hand-over after another change goes the same way (the list of waiting cloths
    // outlives the workers that filled it).
    auto* third = produceSkinnedCharacterObject<Mesh>();
    buildSkinnedCharacterMesh(*third);
    character.renderer->setMesh(third);
    Thread second;
    second.run(&SkinClothWorkerHandOver::run, &handOver, 0, -1);
    second.waitForExit(false);
    EXPECT_TRUE(cloth->isRecreationPending());
    completeSkinnedClothHandOvers();
    EXPECT_FALSE(cloth->isRecreationPending());
    EXPECT_EQ(cloth->mesh.instanceId, third->getInstanceId());
    EXPECT_EQ(cloth->skinPositionsOut, positionsOf(streams));
}

TEST_F(SkinAttachedClothTest, TheClothPassFeedsTheClothTheSkinnedPoseAndUploadsTheSimulatedOne) {
    SkinnedCharacter character;
    character.root->setWorldPosition({0.0f, 3.0f, 0.0f});
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_NE(cloth->getCloth(), nullptr);
    character.renderer->onEnterView();
    character.moveBone(2, {0.0f, 0.0f, 0.5f});
    postUpdate();
    manager->beginClothPass();
    manager->endClothPass();
    // The pass handed the skinned copy over, in world orientation relative to the root.
    const uint8_t* copy = character.renderer->skinnedVertexCopy.data();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(cloth->skinPositionsOut), copy);
    const std::vector<Vector3> targets = sdkTargetsOf(*cloth);
    ASSERT_EQ(targets.size(), static_cast<size_t>(kSkinnedCharacterVertices));
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        expectNearVector(targets[cloth->vertexRemap[v]],
                         character.expectedPosition(v) - Vector3{0.0f, 3.0f, 0.0f}, 1e-5f, "target", v);
    }
    // The job wrote the simulated vertices back into the copy, which the upload put into the buffer.
    auto* buffer = static_cast<BufferedVertexBuffer*>(character.renderer->vertexBuffer);
    ASSERT_NE(buffer, nullptr);
    const uint8_t* uploaded = buffer->streamDataPointer(0);
    ASSERT_NE(uploaded, nullptr);
    const uint32_t stride = buffer->copyStreams[0].stride;
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        Vector3 got;
        std::memcpy(&got, uploaded + static_cast<size_t>(v) * stride, sizeof(got));
        expectNearVector(got, cloth->simulatedPositions[cloth->vertexRemap[v]], 0.0f, "uploaded", v);
    }
}

TEST_F(SkinAttachedClothTest, ThePhysicsModuleInterfaceHandsTheSkinnedVerticesToTheCloth) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    std::vector<SkinnedVertex> streams = restStreams({0.25f, 0.0f, 0.0f});
    PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->setSkinnedClothVertices(cloth, positionsOf(streams), normalsOf(streams), nullptr,
                                               kSkinnedVertexStride),
              positionsOf(streams));
    EXPECT_EQ(cloth->skinPositionsOut, positionsOf(streams));
    EXPECT_EQ(cloth->outputStride, kSkinnedVertexStride);
    EXPECT_EQ(physics->setSkinnedClothVertices(nullptr, positionsOf(streams), nullptr, nullptr, 0),
              positionsOf(streams));
}

// ---- the world motion ----

TEST_F(SkinAttachedClothTest, ARootAtConstantVelocityGivesTheQuadraticDragAndNoInertia) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    ASSERT_NE(cloth->getCloth(), nullptr);
    constexpr float kDelta = 0.05f;
    time->activeClock.deltaTime = kDelta;
    time->activeClock.inverseDeltaTime = 1.0f / kDelta;
    cloth->setWorldMotionVelocityFactor(0.5f);
    cloth->setWorldMotionAccelerationFactor(2.0f);
    const Vector3 velocity{2.0f, 0.0f, -1.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
    // The first frame still sees the root start to move (the inertia of going from rest to v).
    for (int frame = 0; frame < 4; ++frame) {
        position = position + velocity * kDelta;
        character.root->setWorldPosition(position);
        postUpdate();
    }
    const float speed = std::sqrt(5.0f);
    const Vector3 drag = velocity * (-speed * 0.5f);
    expectNearVector(fromSdkVector(cloth->getCloth()->getAcceleration()), drag, 1e-3f, "acceleration", 0);
    // The constant part comes on top.
    cloth->setConstantAcceleration({0.0f, -9.0f, 0.0f});
    position = position + velocity * kDelta;
    character.root->setWorldPosition(position);
    postUpdate();
    expectNearVector(fromSdkVector(cloth->getCloth()->getAcceleration()), drag + Vector3{0.0f, -9.0f, 0.0f},
                     1e-3f, "acceleration", 1);
}

// ---- coefficients ----

TEST_F(SkinAttachedClothTest, SetVertexCoefficientsCopiesAsManyRecordsAsTheClothHolds) {
    SkinnedCharacter character;
    SkinAttachedCloth* cloth = addCloth(character);
    std::vector<SkinVertexCoefficients> records(kSkinnedCharacterVertices + 3);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i] = {static_cast<float>(i), 1.0f, 2.0f, 3.0f};
    }
    cloth->setVertexCoefficients(records.data());
    ASSERT_EQ(cloth->getVertexCoefficients().size(), static_cast<size_t>(kSkinnedCharacterVertices));
    EXPECT_EQ(cloth->getVertexCoefficients()[kSkinnedCharacterVertices - 1].first,
              static_cast<float>(kSkinnedCharacterVertices - 1));
}

} // namespace
} // namespace vireo
