// Camera-facing sprites: the manager's keys (growing from the last record, a freed last key handed out
// again, unknown keys changing nothing), its place among the queued renderables from its awake to its
// destruction, a sprite component's record following its enable state and transform; the draw read back
// from the recording device (one strip of 21 vertices per drawn sprite around its camera-space centre, the
// sprites too near, behind the camera or on a layer the camera does not draw left out without vertex
// space, the fade between one and two sizes, at most the first 3120 records considered, the camera-side
// layer changing nothing); and the stored form (the packed colour kept byte for byte in a swapped stream).
#include "render/SpriteTestWorld.h"

#include "serialize/ByteSwap.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"
#include "support/ObjectStreams.h"

#include <cmath>

namespace vireo {

namespace {

struct FacingDepthCase {
    float distance;
    uint32_t layer;
    bool drawn;
    ColorRGBA32 want;
};

constexpr ColorRGBA32 kFacingTestColor = {255, 128, 2, 255};

} // namespace

class CameraFacingSpriteTest : public SpriteTestWorld {
protected:
    void SetUp() override {
        SpriteTestWorld::SetUp();
        manager = makeObject<CameraFacingSpriteManager>();
        setManagerInTable(kManagerSlotCameraFacingSpriteSettings, manager);
        manager->awake(0);
    }

    int32_t addRecord(const Vector3& position, float size, ColorRGBA32 color = kFacingTestColor,
                      uint32_t layerBit = 1) {
        const int32_t key = manager->addSprite();
        manager->updateSprite(key, position, color, size, layerBit);
        return key;
    }
    // The vertices of the one chunk the manager's draw for the current camera produced.
    std::vector<ColoredSpriteVertex> drawOnce() {
        recorder->clearDrawnChunks();
        VisibleSet set;
        manager->draw(set);
        EXPECT_EQ(recorder->getDrawnChunks().size(), 1u);
        if (recorder->getDrawnChunks().empty()) {
            return {};
        }
        const RecordedChunkDraw& chunk = recorder->getDrawnChunks()[0];
        EXPECT_EQ(chunk.channelMask, kSpriteVertexChannels);
        EXPECT_EQ(chunk.topology, static_cast<uint32_t>(kTopologyTriangleStrip));
        return chunkVertices(chunk);
    }
    Camera* makeCurrentCamera() {
        Camera* camera = makeCamera("camera");
        getQueuedRenderableRegistry()->setCurrentCamera(camera);
        return camera;
    }

    CameraFacingSpriteManager* manager = nullptr;
};

TEST_F(CameraFacingSpriteTest, KeysGrowFromTheLastRecordAndUnknownKeysChangeNothing) {
    EXPECT_EQ(manager->addSprite(), 1);
    EXPECT_EQ(manager->addSprite(), 2);
    EXPECT_EQ(manager->addSprite(), 3);
    manager->removeSprite(2);
    EXPECT_EQ(manager->addSprite(), 4);
    manager->removeSprite(4);
    // The freed last key is handed out again.
    EXPECT_EQ(manager->addSprite(), 4);
    manager->removeSprite(99);
    manager->updateSprite(99, {1.0f, 1.0f, 1.0f}, kFacingTestColor, 5.0f, 8);
    ASSERT_EQ(manager->getSprites().size(), 3u);
    const int32_t keys[] = {1, 3, 4};
    for (size_t i = 0; i < 3; ++i) {
        const CameraFacingSpriteRecord& record = manager->getSprites()[i];
        EXPECT_EQ(record.key, keys[i]);
        EXPECT_EQ(record.size, 1.0f);
        EXPECT_EQ(record.color.toWord(), (ColorRGBA32{0, 0, 0, 255}.toWord()));
        EXPECT_EQ(record.layerBit, 1u);
    }
}

TEST_F(CameraFacingSpriteTest, TheManagerDrawsAtItsQueueFromItsAwakeUntilItIsDestroyed) {
    const auto entriesOf = [](const QueuedRenderable* object) {
        std::vector<int32_t> queues;
        for (const auto& [queue, entry] : getQueuedRenderableRegistry()->getQueuedRenderables()) {
            if (entry == object) {
                queues.push_back(queue);
            }
        }
        return queues;
    };
    manager->awake(0);
    EXPECT_EQ(entriesOf(manager), std::vector<int32_t>{kCameraFacingSpriteQueue});
    EXPECT_EQ(getCameraFacingSpriteManager(), manager);
    const QueuedRenderable* renderable = manager;
    deleteObject(manager);
    manager = nullptr;
    EXPECT_TRUE(entriesOf(renderable).empty());
    EXPECT_EQ(getCameraFacingSpriteManager(), nullptr);
    // A sprite enabled without a manager has no record.
    Entity* entity = makeEntity("sprite", {0.0f, 0.0f, -5.0f});
    auto* sprite = makeObject<CameraFacingSprite>();
    entity->attachComponent(sprite);
    EXPECT_EQ(sprite->spriteKey, 0);
}

TEST_F(CameraFacingSpriteTest, ASpriteHoldsARecordWhileActiveThatFollowsItsTransform) {
    Entity* entity = makeEntity("sprite", {1.0f, 2.0f, 3.0f}, 4);
    auto* sprite = makeObject<CameraFacingSprite>();
    EXPECT_EQ(sprite->color.toWord(), kCameraFacingSpriteDefaultColor.toWord());
    sprite->size = 2.5f;
    entity->attachComponent(sprite);
    ASSERT_EQ(sprite->spriteKey, 1);
    ASSERT_EQ(manager->getSprites().size(), 1u);
    const CameraFacingSpriteRecord& record = manager->getSprites()[0];
    EXPECT_EQ(record.position, (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(record.color.toWord(), kCameraFacingSpriteDefaultColor.toWord());
    EXPECT_EQ(record.size, 2.5f);
    EXPECT_EQ(record.layerBit, 1u << 4);
    transformOf(entity)->setLocalPosition({-1.0f, 0.0f, 0.0f});
    EXPECT_EQ(manager->getSprites()[0].position, (Vector3{-1.0f, 0.0f, 0.0f}));
    sprite->setEnabled(false);
    EXPECT_EQ(sprite->spriteKey, 0);
    EXPECT_TRUE(manager->getSprites().empty());
    sprite->setEnabled(true);
    EXPECT_EQ(sprite->spriteKey, 1);
    EXPECT_EQ(manager->getSprites()[0].position, (Vector3{-1.0f, 0.0f, 0.0f}));
}

TEST_F(CameraFacingSpriteTest, SpritesFadeInBetweenOneAndTwoSizesAndTheRestAreLeftOutWithoutVertexSpace) {
    Camera* camera = makeCurrentCamera();
    camera->setVisibleLayers(~(1u << 3));
    const FacingDepthCase cases[] = {
        {-5.0f, 0, false, {}},
        {0.5f, 0, false, {}},
        // One size in front: level 0, every channel times 1/256.
        {1.0f, 0, true, {0, 0, 0, 0}},
        // Level 128 (127.5 rounded up): times 129/256.
        {1.5f, 0, true, {128, 64, 1, 128}},
        {2.0f, 0, true, kFacingTestColor},
        {30.0f, 0, true, kFacingTestColor},
        {30.0f, 3, false, {}},
    };
    const Matrix4x4& view = camera->getWorldToCameraMatrix();
    for (const FacingDepthCase& c : cases) {
        const Vector3 position{0.0f, 0.0f, -c.distance};
        ASSERT_FLOAT_EQ(view.multiplyPoint3(position).z, -c.distance);
        addRecord(position, 1.0f, kFacingTestColor, 1u << c.layer);
    }
    const std::vector<ColoredSpriteVertex> vertices = drawOnce();
    size_t drawn = 0;
    for (const FacingDepthCase& c : cases) {
        if (!c.drawn) {
            continue;
        }
        ASSERT_GE(vertices.size(), (drawn + 1) * kCameraFacingSpriteStripVertices);
        const ColoredSpriteVertex& rim = vertices[drawn * kCameraFacingSpriteStripVertices + 2];
        EXPECT_EQ(rim.color.toWord(), c.want.toWord()) << "at distance " << c.distance;
        EXPECT_FLOAT_EQ(rim.z, -c.distance);
        ++drawn;
    }
    EXPECT_EQ(vertices.size(), drawn * kCameraFacingSpriteStripVertices);
}

TEST_F(CameraFacingSpriteTest, EachSpriteIsAFanOfEightTrianglesAroundItsCentreJoinedByRepeatedCentres) {
    Camera* camera = makeCurrentCamera();
    addRecord({2.0f, 1.0f, -10.0f}, 0.5f);
    const Vector3 p = camera->getWorldToCameraMatrix().multiplyPoint3({2.0f, 1.0f, -10.0f});
    const std::vector<ColoredSpriteVertex> vertices = drawOnce();
    ASSERT_EQ(vertices.size(), 21u);
    // Offsets of the rim points in units of the size, with their texture coordinates: W, SW, S, SE, E, NE, N,
    // NW and W again.
    const float rim[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0},  {0, -1, 0.5f, 0},
                             {1, -1, 1, 0},    {1, 0, 1, 0.5f}, {1, 1, 1, 1},
                             {0, 1, 0.5f, 1},  {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    const float centreZ = p.z + 0.5f * kCameraFacingSpriteCentreDepthScale;
    for (size_t i : {size_t{0}, size_t{1}, size_t{3}, size_t{19}, size_t{20}}) {
        EXPECT_FLOAT_EQ(vertices[i].x, p.x) << "vertex " << i;
        EXPECT_FLOAT_EQ(vertices[i].y, p.y) << "vertex " << i;
        EXPECT_FLOAT_EQ(vertices[i].z, centreZ) << "vertex " << i;
        EXPECT_EQ(vertices[i].u, 0.5f);
        EXPECT_EQ(vertices[i].v, 0.5f);
    }
    for (size_t k = 0; k < 9; ++k) {
        const ColoredSpriteVertex& vertex = vertices[2 + 2 * k];
        EXPECT_FLOAT_EQ(vertex.x, p.x + 0.5f * rim[k][0]) << "rim point " << k;
        EXPECT_FLOAT_EQ(vertex.y, p.y + 0.5f * rim[k][1]) << "rim point " << k;
        EXPECT_FLOAT_EQ(vertex.z, p.z);
        EXPECT_EQ(vertex.u, rim[k][2]);
        EXPECT_EQ(vertex.v, rim[k][3]);
        EXPECT_EQ(vertex.color.toWord(), kFacingTestColor.toWord());
    }
}

TEST_F(CameraFacingSpriteTest, OnlyTheFirst3120RecordsAreConsideredAndTheCameraLayerChangesNothing) {
    Camera* camera = makeCurrentCamera();
    // The first record is behind the camera: it is culled, and the one past the cap stays undrawn.
    addRecord({0.0f, 0.0f, 5.0f}, 1.0f);
    for (int32_t i = 1; i < kCameraFacingSpriteMaxCount + 5; ++i) {
        addRecord({0.0f, 0.0f, -10.0f - static_cast<float>(i) * 0.001f}, 1.0f);
    }
    const std::vector<ColoredSpriteVertex> capped = drawOnce();
    EXPECT_EQ(capped.size(),
              static_cast<size_t>(kCameraFacingSpriteMaxCount - 1) * kCameraFacingSpriteStripVertices);

    auto* layer = makeObject<CameraFacingSpriteLayer>();
    camera->getEntity()->attachComponent(layer);
    const std::vector<ColoredSpriteVertex> withLayer = drawOnce();
    layer->setEnabled(false);
    const std::vector<ColoredSpriteVertex> withoutLayer = drawOnce();
    ASSERT_EQ(withLayer.size(), capped.size());
    ASSERT_EQ(withoutLayer.size(), capped.size());
    EXPECT_EQ(std::memcmp(withLayer.data(), capped.data(), capped.size() * sizeof(ColoredSpriteVertex)), 0);
    EXPECT_EQ(std::memcmp(withoutLayer.data(), capped.data(), capped.size() * sizeof(ColoredSpriteVertex)),
              0);
}

TEST_F(CameraFacingSpriteTest, TheCameraDrawsTheSpritesInItsTransparentRangeInCameraSpace) {
    Camera* camera = makeCamera("camera");
    Entity* entity = makeEntity("sprite", {0.0f, 0.0f, -10.0f});
    entity->attachComponent(makeObject<CameraFacingSprite>());
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    ASSERT_EQ(recorder->getDrawnChunks().size(), 1u);
    const RecordedChunkDraw& chunk = recorder->getDrawnChunks()[0];
    EXPECT_EQ(chunk.vertexCount, static_cast<uint32_t>(kCameraFacingSpriteStripVertices));
    Matrix4x4 identity;
    identity.setIdentity();
    const std::vector<std::string> texts = recorder->getRecordedTexts();
    ASSERT_GE(chunk.callsBefore, 1u);
    ASSERT_LT(chunk.callsBefore + 1, texts.size());
    // The identity view is set before the pass and the draw; the view and then the world come back after.
    EXPECT_NE(std::find(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(chunk.callsBefore),
                        "setViewMatrix(" + formatRecordedMatrix(identity) + ")"),
              texts.begin() + static_cast<std::ptrdiff_t>(chunk.callsBefore));
    EXPECT_EQ(recorder->getRecordedNames()[chunk.callsBefore], "setViewMatrix");
    EXPECT_EQ(recorder->getRecordedNames()[chunk.callsBefore + 1], "setWorldMatrix");
    // Without the shader nothing is drawn.
    setShaderByNameLookup(nullptr);
    resetCameraFacingSpriteMaterial();
    recorder->clearDrawnChunks();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    EXPECT_TRUE(recorder->getDrawnChunks().empty());
}

TEST_F(CameraFacingSpriteTest, TheStoredColourKeepsItsBytesInASwappedStreamWhileTheSizeIsSwapped) {
    auto* sprite = makeObject<CameraFacingSprite>();
    sprite->color = {1, 2, 3, 4};
    sprite->size = 3.5f;
    DynamicArray<uint8_t> bytes = writeObjectStream(*sprite, 0);
    ASSERT_GE(bytes.size(), 8u);
    // The last two words: the colour's bytes in order, then the size.
    const uint8_t* tail = bytes.data() + bytes.size() - 8;
    EXPECT_EQ(tail[0], 1);
    EXPECT_EQ(tail[3], 4);
    float size = 0.0f;
    std::memcpy(&size, tail + 4, 4);
    EXPECT_EQ(size, 3.5f);

    auto* copy = makeObject<CameraFacingSprite>();
    ASSERT_TRUE(readObjectStream(*copy, bytes));
    EXPECT_EQ(copy->color.toWord(), sprite->color.toWord());
    EXPECT_EQ(copy->size, 3.5f);

    // The same object stored by a machine of the other byte order: every word swapped but the colour (the
    // base's words here are zero or a byte flag, which swapping leaves as read).
    DynamicArray<uint8_t> swapped = bytes;
    uint32_t word = 0;
    std::memcpy(&word, swapped.data() + swapped.size() - 4, 4);
    word = byteSwap32(word);
    std::memcpy(swapped.data() + swapped.size() - 4, &word, 4);
    auto* other = makeObject<CameraFacingSprite>();
    ByteArrayPagedInput input(&swapped);
    SwappedStreamReader reader;
    reader.cursor.open(&input, 0, static_cast<uint32_t>(swapped.size()));
    other->transferStreamReadSwapped(reader);
    EXPECT_FALSE(reader.cursor.hasFailed());
    EXPECT_EQ(other->color.toWord(), sprite->color.toWord());
    EXPECT_EQ(other->size, 3.5f);

    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, sprite, sizeof(CameraFacingSprite));
    sprite->transferTypeTree(builder);
    const TypeTreeNode* color = findTypeTreeNodeByPath(tree, "color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->typeName, String(kColorTypeName));
    EXPECT_EQ(color->version, 2);
    EXPECT_EQ(color->metaFlags & 0x800u, 0x800u);
    ASSERT_EQ(color->childCount, 1u);
    EXPECT_EQ(color->firstChild()->byteSize, 4);
    EXPECT_EQ(color->firstChild()->metaFlags & 1u, 1u);
}

} // namespace vireo
