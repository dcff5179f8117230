// The skinning pass's hand-over to the cloth that drives a skinned renderer, through the physics module
// interface (a recording stand-in here): the cloth pass skins a renderer with a cloth pointer into its copy
// and hands the cloth the copy's positions and normals (no tangents for a mesh without them) at the
// stream's stride, the skinned pose in world orientation; what the cloth writes back through those streams
// is what the upload puts into the renderer's vertex buffer. The ordinary pass hands nothing over, and
// without a physics module the cloth pass still skins and uploads.
#include "core/jobs/JobQueue.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "support/EntityTestWorld.h"
#include "support/SkinnedCharacter.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

struct RecordedHandOver {
    void* cloth = nullptr;
    const float* positions = nullptr;
    const float* normals = nullptr;
    void* tangents = nullptr;
    uint32_t stride = 0;
};

class HandOverRecordingPhysics final : public PhysicsModuleInterface {
public:
    Vector3 getGravity() const override { return {0.0f, 0.0f, 0.0f}; }
    const float* setSkinnedClothVertices(void* cloth, const float* positions, const float* normals,
                                         void* tangents, uint32_t strideBytes) override {
        handOvers.push_back({cloth, positions, normals, tangents, strideBytes});
        return positions;
    }
    std::vector<RecordedHandOver> handOvers;
};

void handOverRegisterClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
}

void handOverRegisterHandlers() {
    registerRendererMessageHandlers();
    registerSkinningRendererMessageHandlers();
}

Vector3 handOverVectorAt(const float* stream, int v, uint32_t stride) {
    Vector3 out;
    std::memcpy(&out, reinterpret_cast<const uint8_t*>(stream) + static_cast<size_t>(v) * stride,
                sizeof(out));
    return out;
}

class SkinningClothHandOverTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(handOverRegisterClasses, handOverRegisterHandlers);
        installSkinningJobRoutine();
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        ASSERT_NE(createJobQueue(), nullptr);
        setPhysicsModuleInterface(&physics);
        setGameRunning(true);
    }
    void TearDown() override {
        setGameRunning(false);
        setPhysicsModuleInterface(nullptr);
        stopEntityTestWorld();
        destroyJobQueue();
        setGraphicsDevice(nullptr);
        delete device;
    }

    NullGraphicsDevice* device = nullptr;
    HandOverRecordingPhysics physics;
    // What the renderers' cloth pointers point at: the pass only passes it on.
    int clothMarker = 0;
};

TEST_F(SkinningClothHandOverTest, TheClothPassHandsTheSkinnedCopyToTheClothAndUploadsWhatComesBack) {
    SkinnedCharacter character;
    character.renderer->attachedCloth = &clothMarker;
    character.renderer->onEnterView();
    character.moveBone(2, {0.0f, 0.5f, 0.25f});
    DynamicArray<SkinningRenderer*> processed;
    skinVisibleRenderers(true, &processed);
    ASSERT_EQ(processed.size(), 1u);
    ASSERT_EQ(physics.handOvers.size(), 1u);
    const RecordedHandOver& handOver = physics.handOvers[0];
    EXPECT_EQ(handOver.cloth, &clothMarker);
    EXPECT_EQ(handOver.tangents, nullptr) << "the character's mesh has no tangents";
    ASSERT_NE(handOver.normals, nullptr);
    const VertexData& vertices = character.mesh->vertexData;
    EXPECT_EQ(handOver.stride, vertices.streams[0].stride);
    const uint8_t* copy = character.renderer->skinnedVertexCopy.data();
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(handOver.positions),
              copy + vertices.channels[kVertexChannelPosition].offset);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(handOver.normals),
              copy + vertices.channels[kVertexChannelNormal].offset);
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        const Vector3 got = handOverVectorAt(handOver.positions, v, handOver.stride);
        const Vector3 want = character.expectedPosition(v);
        EXPECT_NEAR(got.x, want.x, 1e-5f) << v;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << v;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << v;
    }
    // The cloth's write-back goes through the streams it was given; the upload carries it to the buffer.
    const Vector3 simulated{3.0f, -2.0f, 1.0f};
    auto* position = const_cast<float*>(handOver.positions) + handOver.stride / sizeof(float) * 5;
    std::memcpy(position, &simulated, sizeof(simulated));
    uploadSkinnedVertexCopies(processed);
    auto* buffer = static_cast<BufferedVertexBuffer*>(character.renderer->vertexBuffer);
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->streamDataPointer(0), nullptr);
    Vector3 uploaded;
    std::memcpy(&uploaded,
                buffer->streamDataPointer(0) + 5 * buffer->copyStreams[0].stride +
                    vertices.channels[kVertexChannelPosition].offset,
                sizeof(uploaded));
    EXPECT_EQ(uploaded, simulated);
}

TEST_F(SkinningClothHandOverTest, TheOrdinaryPassAndRenderersWithoutClothHandNothingOver) {
    SkinnedCharacter driven;
    SkinnedCharacter plain;
    driven.renderer->attachedCloth = &clothMarker;
    driven.renderer->onEnterView();
    plain.renderer->onEnterView();
    DynamicArray<SkinningRenderer*> processed;
    skinVisibleRenderers(false, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], plain.renderer);
    EXPECT_TRUE(physics.handOvers.empty());
    skinVisibleRenderers(true, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], driven.renderer);
    ASSERT_EQ(physics.handOvers.size(), 1u);
    EXPECT_EQ(physics.handOvers[0].cloth, &clothMarker);
}

TEST_F(SkinningClothHandOverTest, WithoutAPhysicsModuleTheClothPassStillSkinsAndUploads) {
    setPhysicsModuleInterface(nullptr);
    SkinnedCharacter character;
    character.renderer->attachedCloth = &clothMarker;
    character.renderer->onEnterView();
    DynamicArray<SkinningRenderer*> processed;
    skinVisibleRenderers(true, &processed);
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_FALSE(character.renderer->skinnedVertexCopy.empty());
    uploadSkinnedVertexCopies(processed);
    EXPECT_TRUE(physics.handOvers.empty());
}

} // namespace
} // namespace vireo
