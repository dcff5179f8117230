// The cloth renderer on the null device, over a free cloth whose render arrays the test fills: the
// vertex buffer made at the first awake and configured for rewritten data; the interleaved vertices of the
// channels asked for and supplied (white for a mesh without colours, a texture coordinate set the cloth lacks
// reported missing and left out), the index and vertex counts of the draw, no refill without new output
// or a missing channel; the bounds around the cloth's vertices in world space, drawn with
// the identity, and in the owner's space as local bounds; the pause requests of a hidden renderer and the
// switch that turns them off (a request made stays until the renderer is seen again); nothing drawn and
// zero bounds without a free cloth; the stored form in both byte orders and damaged stored forms. With the
// SDK's cloth: a hidden renderer puts its cloth to sleep and a seen one wakes it, unless the cloth is also
// disabled; the render loop's draw of a falling cloth uploads the channels of its mesh and the colour, and
// the bounds are the box around the vertices it drew.
#include "physics/ClothMeshRenderer.h"

#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/mesh/MeshRenderers.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/FreeCloth.h"
#include "physics/PhysicsTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kChannelBitPosition = 1u << kVertexChannelPosition;
constexpr uint32_t kChannelBitNormal = 1u << kVertexChannelNormal;
constexpr uint32_t kChannelBitColor = 1u << kVertexChannelColor;
constexpr uint32_t kChannelBitUv0 = 1u << kVertexChannelTexCoord0;
constexpr uint32_t kChannelBitUv1 = 1u << kVertexChannelTexCoord1;
constexpr uint32_t kChannelBitTangent = 1u << kVertexChannelTangent;

void clothRendererTestClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerClothComponentCallbacks();
    registerFreeClothClass();
    registerClothMeshRendererClass();
}

void clothRendererTestHandlers() {
    registerRendererMessageHandlers();
}

// The interleaved vertex the test expects, built from the channel table alone.
std::vector<uint8_t> clothRendererExpectedVertex(uint32_t channels, const Vector3& position,
                                                 const Vector3& normal, uint32_t color, const Vector2& uv0) {
    std::vector<uint8_t> out;
    const auto put = [&out](const void* value, size_t bytes) {
        const auto* b = static_cast<const uint8_t*>(value);
        out.insert(out.end(), b, b + bytes);
    };
    if ((channels & kChannelBitPosition) != 0) {
        put(&position, 12);
    }
    if ((channels & kChannelBitNormal) != 0) {
        put(&normal, 12);
    }
    if ((channels & kChannelBitColor) != 0) {
        put(&color, 4);
    }
    if ((channels & kChannelBitUv0) != 0) {
        put(&uv0, 8);
    }
    return out;
}

void clothRendererRead(Object& object, DynamicArray<uint8_t>& bytes, bool swapped) {
    ByteArrayPagedInput source(&bytes);
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        object.transferStreamReadSwapped(reader);
    } else {
        StreamReader reader(0);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        object.transferStreamRead(reader);
    }
}

} // namespace

class ClothMeshRendererTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        extraClasses = clothRendererTestClasses;
        extraMessageHandlers = clothRendererTestHandlers;
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        device->beginFrameStats();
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

    // A free cloth without a mesh (so without an SDK cloth) whose render set the test writes: a quad of
    // two triangles, vertex i at (i, 2i, -i) with normal (0, 0, 1) and uv0 (i / 4, 1 - i / 4).
    FreeCloth* makeHandFilledCloth(Entity* entity, bool withUv0) {
        auto* cloth = add<FreeCloth>(entity);
        cloth->simulatedPositions.clear();
        cloth->simulatedNormals.clear();
        cloth->simulatedIndices.clear();
        for (int i = 0; i < 4; ++i) {
            const float f = static_cast<float>(i);
            cloth->simulatedPositions.pushBack({f, 2.0f * f, -f});
            cloth->simulatedNormals.pushBack({0.0f, 0.0f, 1.0f});
            if (withUv0) {
                cloth->uv0.pushBack({f / 4.0f, 1.0f - f / 4.0f});
            }
        }
        for (uint16_t index : {0, 1, 2, 2, 1, 3}) {
            cloth->simulatedIndices.pushBack(index);
        }
        cloth->simulatedVertexCount = cloth->renderVertexCount = 4;
        cloth->simulatedIndexCount = cloth->renderIndexCount = 6;
        cloth->receivedVertexCount = 4;
        return cloth;
    }
    // A flat 3 x 3 grid of unit spacing in the x-z plane with upward normals, one triangle list.
    static Mesh* makeClothTestQuad() {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        std::vector<Vector3> positions;
        std::vector<Vector3> normals;
        for (int z = 0; z < 3; ++z) {
            for (int x = 0; x < 3; ++x) {
                positions.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
                normals.push_back({0.0f, 1.0f, 0.0f});
            }
        }
        std::vector<uint32_t> indices;
        for (uint32_t z = 0; z < 2; ++z) {
            for (uint32_t x = 0; x < 2; ++x) {
                const uint32_t a = z * 3 + x;
                for (uint32_t index : {a, a + 3, a + 1, a + 1, a + 3, a + 4}) {
                    indices.push_back(index);
                }
            }
        }
        EXPECT_TRUE(mesh->setVertices(positions.data(), 9));
        mesh->setNormals(normals.data(), 9);
        mesh->setSubMeshCount(1, false);
        EXPECT_TRUE(mesh->setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                                     kMeshTopologyTriangles, 0));
        return mesh;
    }
    static Vector3 handFilledPosition(int i) {
        const float f = static_cast<float>(i);
        return {f, 2.0f * f, -f};
    }

    // The bytes of the renderer's vertex buffer copy.
    static std::vector<uint8_t> bufferBytes(ClothMeshRenderer& renderer) {
        auto* buffer = static_cast<BufferedVertexBuffer*>(renderer.getVertexBuffer());
        const uint8_t* data = buffer->streamDataPointer(0);
        if (data == nullptr) {
            return {};
        }
        return std::vector<uint8_t>(data, data + buffer->copyStreams[0].stride * buffer->copyVertexCount);
    }
    // The draws counted since the last clearDraws, and their triangles and vertices.
    FrameStats draws() const {
        FrameStats now = device->getFrameStats();
        now.drawCalls -= drawsBefore.drawCalls;
        now.primitives -= drawsBefore.primitives;
        now.vertices -= drawsBefore.vertices;
        return now;
    }
    void clearDraws() { drawsBefore = device->getFrameStats(); }

    NullGraphicsDevice* device = nullptr;
    FrameStats drawsBefore;
};

TEST_F(ClothMeshRendererTest, TheFirstAwakeMakesTheVertexBufferForRewrittenData) {
    Entity* entity = makeEntity();
    auto* renderer = add<ClothMeshRenderer>(entity);
    ASSERT_NE(renderer->getVertexBuffer(), nullptr);
    EXPECT_EQ(renderer->rendererKind, kRendererKindCloth);
    EXPECT_EQ(renderer->getVertexBuffer()->streamMode[0], kVertexStreamVolatile);
    EXPECT_EQ(renderer->getVertexBuffer()->indicesVolatile, 1);
    VertexBuffer* first = renderer->getVertexBuffer();
    renderer->awake(kAwakeDefault);
    EXPECT_EQ(renderer->getVertexBuffer(), first);
}

TEST_F(ClothMeshRendererTest, TheRequestedChannelsTheClothSuppliesAreInterleavedAndTheOthersReported) {
    struct Case {
        const char* name;
        bool withUv0;
        uint32_t requested;
        uint32_t uploaded;
        uint32_t missing;
    };
    const Case cases[] = {
        {"position and normal", true, kChannelBitPosition | kChannelBitNormal,
         kChannelBitPosition | kChannelBitNormal, 0},
        {"colour without mesh colours is white", false, kChannelBitPosition | kChannelBitColor,
         kChannelBitPosition | kChannelBitColor, 0},
        {"uv0 the cloth has", true, kChannelBitPosition | kChannelBitUv0,
         kChannelBitPosition | kChannelBitUv0, 0},
        {"uv1 and tangents the cloth lacks", true,
         kChannelBitPosition | kChannelBitNormal | kChannelBitUv1 | kChannelBitTangent,
         kChannelBitPosition | kChannelBitNormal, kChannelBitUv1 | kChannelBitTangent},
        {"uv0 the cloth lacks", false, kChannelBitPosition | kChannelBitColor | kChannelBitUv0,
         kChannelBitPosition | kChannelBitColor, kChannelBitUv0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entity* entity = makeEntity();
        FreeCloth* cloth = makeHandFilledCloth(entity, c.withUv0);
        auto* renderer = add<ClothMeshRenderer>(entity);
        clearDraws();
        renderer->draw(makeDefaultMeshBindings(c.requested));
        EXPECT_EQ(renderer->getUploadedChannels(), c.uploaded);
        EXPECT_EQ(renderer->getMissingChannels(), c.missing);
        EXPECT_EQ(cloth->receivedVertexCount, 0u) << "the output is consumed";
        std::vector<uint8_t> want;
        for (int i = 0; i < 4; ++i) {
            const float f = static_cast<float>(i);
            const std::vector<uint8_t> vertex =
                clothRendererExpectedVertex(c.uploaded, handFilledPosition(i), {0.0f, 0.0f, 1.0f},
                                            kClothRendererDefaultColor, {f / 4.0f, 1.0f - f / 4.0f});
            want.insert(want.end(), vertex.begin(), vertex.end());
        }
        EXPECT_EQ(bufferBytes(*renderer), want);
        EXPECT_EQ(draws().drawCalls, 1);
        EXPECT_EQ(draws().primitives, 2) << "the six indices of the two triangles";
        EXPECT_EQ(draws().vertices, 4);
    }
}

TEST_F(ClothMeshRendererTest, ADrawRefillsOnlyForNewOutputOrAMissingChannel) {
    Entity* entity = makeEntity();
    FreeCloth* cloth = makeHandFilledCloth(entity, true);
    auto* renderer = add<ClothMeshRenderer>(entity);
    clearDraws();
    const uint32_t channels = kChannelBitPosition;
    renderer->draw(makeDefaultMeshBindings(channels));
    const std::vector<uint8_t> first = bufferBytes(*renderer);
    // Moved without the SDK saying so: the buffer keeps what it has.
    (*cloth->currentPositions)[0] = {9.0f, 9.0f, 9.0f};
    renderer->draw(makeDefaultMeshBindings(channels));
    EXPECT_EQ(bufferBytes(*renderer), first);
    // New output: refilled.
    cloth->receivedVertexCount = 4;
    renderer->draw(makeDefaultMeshBindings(channels));
    Vector3 moved;
    std::memcpy(&moved, bufferBytes(*renderer).data(), sizeof(moved));
    EXPECT_EQ(moved, (Vector3{9.0f, 9.0f, 9.0f}));
    // A channel the buffer lacks: refilled with it.
    renderer->draw(makeDefaultMeshBindings(channels | kChannelBitNormal));
    EXPECT_EQ(renderer->getUploadedChannels(), channels | kChannelBitNormal);
    EXPECT_EQ(draws().drawCalls, 4);
}

TEST_F(ClothMeshRendererTest, TheBoundsHoldTheClothInWorldSpaceAndInTheOwnersSpaceWithoutScale) {
    Entity* entity = makeEntity({10.0f, 0.0f, 0.0f});
    transformOf(entity)->setLocalScale({3.0f, 3.0f, 3.0f});
    makeHandFilledCloth(entity, false);
    auto* renderer = add<ClothMeshRenderer>(entity);
    renderer->markBoundsDirty();
    const CenterExtentBox& world = renderer->getWorldBounds();
    // Vertices (i, 2i, -i) for i = 0..3.
    EXPECT_EQ(world.center, (Vector3{1.5f, 3.0f, -1.5f}));
    EXPECT_EQ(world.extent, (Vector3{1.5f, 3.0f, 1.5f}));
    EXPECT_TRUE(renderer->worldMatrix.isIdentity(1e-6f));
    EXPECT_EQ(renderer->inverseUniformScale, 1.0f);
    EXPECT_EQ(renderer->transformKind, 0);
    // The owner is moved by 10 along x; its scale is left out.
    EXPECT_EQ(renderer->localBounds.center, (Vector3{-8.5f, 3.0f, -1.5f}));
    EXPECT_EQ(renderer->localBounds.extent, (Vector3{1.5f, 3.0f, 1.5f}));
}

TEST_F(ClothMeshRendererTest, WithoutAFreeClothNothingIsDrawnAndTheBoundsStayZero) {
    Entity* entity = makeEntity({1.0f, 2.0f, 3.0f});
    auto* renderer = add<ClothMeshRenderer>(entity);
    clearDraws();
    renderer->draw(makeDefaultMeshBindings(kChannelBitPosition));
    renderer->drawSubMesh(0);
    EXPECT_EQ(draws().drawCalls, 0);
    renderer->markBoundsDirty();
    const CenterExtentBox& world = renderer->getWorldBounds();
    EXPECT_EQ(world.center, (Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(world.extent, (Vector3{0.0f, 0.0f, 0.0f}));
}

TEST_F(ClothMeshRendererTest, AHiddenRendererHoldsOnePauseRequestUntilItIsSeenAgain) {
    Entity* entity = makeEntity();
    FreeCloth* cloth = makeHandFilledCloth(entity, false);
    auto* renderer = add<ClothMeshRenderer>(entity);
    renderer->onLeaveView();
    renderer->onLeaveView();
    EXPECT_EQ(cloth->pauseCount, 1);
    EXPECT_TRUE(renderer->holdsPauseRequest());
    // Switched off while hidden: the request made stays.
    renderer->setPauseWhileHidden(false);
    EXPECT_EQ(cloth->pauseCount, 1);
    renderer->onEnterView();
    EXPECT_EQ(cloth->pauseCount, 0);
    EXPECT_FALSE(renderer->holdsPauseRequest());
    // Off: hiding asks for nothing.
    renderer->onLeaveView();
    EXPECT_EQ(cloth->pauseCount, 0);
    renderer->onEnterView();
    EXPECT_EQ(cloth->pauseCount, 0);
}

TEST_F(ClothMeshRendererTest, TheStoredFormKeepsTheRendererFieldsAndTheSwitchInBothByteOrders) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        auto* original = static_cast<ClothMeshRenderer*>(
            produceObject(ClothMeshRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        original->reset();
        original->setPauseWhileHidden(false);
        original->castShadows = 0;
        original->setSortingOrder(7);
        DynamicArray<uint8_t> bytes = writeObjectData(*original, swapped);
        auto* read = static_cast<ClothMeshRenderer*>(
            produceObject(ClothMeshRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        EXPECT_TRUE(read->getPauseWhileHidden()) << "the default";
        ReportCapture reports;
        clothRendererRead(*read, bytes, swapped);
        read->validate();
        EXPECT_EQ(reports.count(), 0u);
        EXPECT_FALSE(read->getPauseWhileHidden());
        EXPECT_EQ(read->castShadows, 0);
        EXPECT_EQ(read->getSortingOrder(), 7);
    }
}

TEST_F(ClothMeshRendererTest, DamagedStoredFormsGiveOneClearErrorAndAllocateNothingHuge) {
    Entity* entity = makeEntity();
    auto* original = add<ClothMeshRenderer>(entity);
    original->setMaterialCount(1);
    const DynamicArray<uint8_t> clean = writeObjectStream(*original, 0);
    // The material count follows the component's fields, the enabled byte, the two shadow bytes, the
    // lightmap index and the lightmap scale-offset: find it as the one word 1 before the reference.
    size_t countAt = 0;
    for (size_t at = 0; at + 4 <= clean.size(); at += 4) {
        uint32_t word;
        std::memcpy(&word, clean.data() + at, 4);
        if (word == 1u) {
            countAt = at;
            break;
        }
    }
    ASSERT_NE(countAt, 0u);
    struct Row {
        const char* name;
        uint32_t count;
        bool cut;
    };
    const Row rows[] = {{"a count of 0x10000000", 0x10000000u, false}, {"a count past the end", 5u, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DynamicArray<uint8_t> bytes = clean;
        std::memcpy(bytes.data() + countAt, &row.count, 4);
        if (row.cut) {
            bytes.resize(countAt + 4 + 8);
        }
        auto* read = static_cast<ClothMeshRenderer*>(
            produceObject(ClothMeshRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        ReportCapture reports;
        readObjectStream(*read, bytes);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains("claims"));
        EXPECT_EQ(read->materials.capacity(), 0u);
    }
}

TEST_F(ClothMeshRendererTest, AHiddenRendererPutsItsClothToSleepAndASeenOneWakesItUnlessItIsDisabled) {
    Entity* entity = makeEntity({0.0f, 4.0f, 0.0f});
    Mesh* mesh = makeClothTestQuad();
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    entity->attachComponent(cloth);
    cloth->awake(kAwakeDefault);
    ASSERT_NE(cloth->getCloth(), nullptr);
    auto* renderer = add<ClothMeshRenderer>(entity);
    EXPECT_FALSE(cloth->getCloth()->isSleeping());
    renderer->onLeaveView();
    EXPECT_TRUE(cloth->getCloth()->isSleeping());
    EXPECT_NE(cloth->getCloth()->getFlags() & (kClothFlagPausedFirst | kClothFlagPausedSecond), 0u);
    renderer->onEnterView();
    EXPECT_FALSE(cloth->getCloth()->isSleeping());
    cloth->setEnabled(false);
    renderer->onLeaveView();
    renderer->onEnterView();
    EXPECT_TRUE(cloth->getCloth()->isSleeping()) << "still disabled";
}

TEST_F(ClothMeshRendererTest, TheRenderLoopsDrawShowsTheSimulatedClothWithinItsNewBounds) {
    Entity* entity = makeEntity({0.0f, 4.0f, 0.0f});
    Mesh* mesh = makeClothTestQuad();
    auto* cloth =
        static_cast<FreeCloth*>(produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
    cloth->reset();
    cloth->mesh.instanceId = mesh->getInstanceId();
    entity->attachComponent(cloth);
    cloth->awake(kAwakeDefault);
    ASSERT_NE(cloth->getCloth(), nullptr);
    auto* renderer = add<ClothMeshRenderer>(entity);
    // A few steps of the main scene: the cloth falls.
    for (int step = 0; step < 10; ++step) {
        getFixedStepComponentList()->update();
        getMainPhysicsScene()->simulate(kStep);
        getMainPhysicsScene()->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
    }
    ASSERT_NE(cloth->receivedVertexCount, 0u);
    clearDraws();
    renderer->drawSubMesh(0);
    EXPECT_EQ(draws().drawCalls, 1);
    EXPECT_EQ(draws().primitives, 8) << "the grid's eight triangles";
    // The mesh has positions and normals; the colour comes with every cloth.
    EXPECT_EQ(renderer->getUploadedChannels(), kChannelBitPosition | kChannelBitNormal | kChannelBitColor);
    // The box around the vertices the draw uploaded.
    MinMaxBox box;
    box.min = box.max = (*cloth->currentPositions)[0];
    for (uint32_t i = 1; i < cloth->simulatedVertexCount; ++i) {
        box.encapsulate((*cloth->currentPositions)[i]);
    }
    EXPECT_LT(box.max.y, 4.0f) << "fallen";
    const CenterExtentBox& world = renderer->getWorldBounds();
    EXPECT_EQ(world.center, (box.min + box.max) * 0.5f);
    EXPECT_EQ(world.extent, (box.max - box.min) * 0.5f);
    Vector3 first;
    std::memcpy(&first, bufferBytes(*renderer).data(), sizeof(first));
    EXPECT_EQ(first, (*cloth->currentPositions)[0]);
}

} // namespace vireo
