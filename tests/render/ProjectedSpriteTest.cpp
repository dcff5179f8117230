// Projected sprite sets: the cell rectangles of the three kinds of layout (a table, with the half-texel
// inset); the manager's records (a freed slot handed out again restarts its fade on every camera); the
// per-camera fades (speed in, half speed out, never past the target; a source exactly on the screen edge
// or behind the camera is off screen; a source on one of its own ignored layers keeps its fade; speed 0 never
// moves; a directional source has no far clip and is tested, drawn and ray-cast towards minus its vector; a
// collider on the ray hides the source); the draw read back from the recording device (each element's centre
// on the line through the view axis, its size and colour from the brightness and fade, its cell's texture
// rectangle, the pass prepared once per texture, the view matrix set to identity and restored; nothing
// for a texture-less asset or a camera without an enabled layer); and the stored forms (round trips, the
// type tree of the elements, an old layer mask widened).
#include "render/SpriteTestWorld.h"

#include "math/PhysicsQueryInterface.h"
#include "serialize/PagedSources.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

struct SpriteCellCase {
    int32_t layout;
    int32_t index;
    SpriteCellRect want;
};

// A physics query that answers every ray with the same result and keeps the last ray.
class SpriteTestPhysics : public PhysicsQueryInterface {
public:
    bool raycastClosest(const Vector3& from, const Vector3& along, float distance, uint32_t layers,
                        PhysicsRayHit&) override {
        ++rays;
        origin = from;
        direction = along;
        length = distance;
        mask = layers;
        return hits;
    }

    bool hits = false;
    int rays = 0;
    Vector3 origin{0.0f, 0.0f, 0.0f};
    Vector3 direction{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
    uint32_t mask = 0;
};

constexpr uint32_t kSpriteTestLayerZero = 1u;
constexpr Vector3 kSpriteTestAhead = {0.0f, 0.0f, -10.0f};
constexpr Vector3 kSpriteTestBehind = {0.0f, 0.0f, 10.0f};
constexpr ColorRGBA kSpriteTestWhite = {1.0f, 1.0f, 1.0f, 1.0f};

Vector3 spriteTestCentre(const std::vector<ColoredSpriteVertex>& vertices, size_t first) {
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (size_t i = first; i < first + 4; ++i) {
        sum = sum + Vector3{vertices[i].x, vertices[i].y, vertices[i].z};
    }
    return sum / 4.0f;
}

} // namespace

class ProjectedSpriteTest : public SpriteTestWorld {
protected:
    // A camera at the origin looking down world -z that sees projected sprites, current in the registry.
    Camera* makeSpriteCamera(const char* name = "camera") {
        Camera* camera = makeCamera(name);
        camera->getEntity()->attachComponent(makeObject<ProjectedSpriteLayer>());
        getQueuedRenderableRegistry()->setCurrentCamera(camera);
        return camera;
    }
    // A record of the manager at position, on layer 0 with layers 1 and 2 ignored.
    static int32_t addSource(const Vector3& position, float fadeSpeed, bool directional = false) {
        ProjectedSpriteManager& manager = getProjectedSpriteManager();
        const int32_t index = manager.addRecord();
        manager.setRecord(index, nullptr, position, directional, 1.0f, kSpriteTestWhite, fadeSpeed,
                          kSpriteTestLayerZero, kProjectedSpriteDefaultIgnoreLayers);
        return index;
    }
    static void moveSource(int32_t index, const Vector3& position, float fadeSpeed,
                           uint32_t layerBit = kSpriteTestLayerZero, bool directional = false) {
        getProjectedSpriteManager().setRecord(index, nullptr, position, directional, 1.0f, kSpriteTestWhite,
                                              fadeSpeed, layerBit, kProjectedSpriteDefaultIgnoreLayers);
    }
    static float fadeOf(Camera* camera, int32_t index) {
        const ProjectedSpriteFades* fades = getProjectedSpriteManager().findFades(camera);
        return fades != nullptr && static_cast<size_t>(index) < fades->size() ? (*fades)[index] : -1.0f;
    }
    // Updates the fades of the current camera once and answers the record's fade.
    static float stepFade(Camera* camera, int32_t index) {
        getProjectedSpriteManager().updateFades();
        return fadeOf(camera, index);
    }

    // An asset of a 4 x 4 texture with the elements.
    SpriteSetAsset* makeAsset(std::initializer_list<SpriteSetElement> elements, Texture* texture) {
        auto* asset = makeObject<SpriteSetAsset>();
        asset->awake(0);
        asset->elements.clear();
        for (const SpriteSetElement& element : elements) {
            asset->elements.pushBack(element);
        }
        asset->setTexture(texture);
        return asset;
    }
    ProjectedSpriteSet* makeSet(const Vector3& position, SpriteSetAsset* asset, float fadeSpeed) {
        Entity* entity = makeEntity("source", position);
        auto* set = makeObject<ProjectedSpriteSet>();
        set->setAsset(asset);
        set->setFadeSpeed(fadeSpeed);
        entity->attachComponent(set);
        return set;
    }
};

TEST_F(ProjectedSpriteTest, CellRectanglesFollowTheLayoutAndTheirInset) {
    const Vector2 inset{0.01f, 0.02f};
    const SpriteCellCase cases[] = {
        {0, 0, {0.01f, 0.02f, 0.99f, 0.48f}},
        {0, 1, {0.01f, 0.52f, 0.49f, 0.73f}},
        {0, 4, {0.51f, 0.77f, 0.99f, 0.98f}},
        // Past the four small cells: below the image.
        {0, 5, {0.01f, 1.02f, 0.49f, 1.23f}},
        {1, 0, {0.01f, 0.02f, 0.99f, 0.48f}},
        // The medium cells keep their lower corner.
        {1, 1, {0.0f, 0.5f, 0.49f, 0.73f}},
        {1, 2, {0.0f, 0.75f, 0.49f, 0.98f}},
        {1, 3, {0.51f, 0.52f, 0.74f, 0.605f}},
        {1, 10, {0.76f, 0.895f, 0.99f, 0.98f}},
        {3, 3, {0.51f, 0.52f, 0.99f, 0.98f}},
        {5, 6, {0.51f, 0.27f, 0.74f, 0.48f}},
        // An index at the end of the range stays finite.
        {3, INT32_MIN, {0.01f, -536870912.0f, 0.49f, -536870912.0f}},
    };
    for (const SpriteCellCase& c : cases) {
        const SpriteCellRect got = computeSpriteCellRect(c.layout, c.index, inset);
        const float tolerance = std::fabs(c.want.vMin) > 10.0f ? 1024.0f : 1e-5f;
        EXPECT_NEAR(got.uMin, c.want.uMin, tolerance) << "layout " << c.layout << " cell " << c.index;
        EXPECT_NEAR(got.vMin, c.want.vMin, tolerance) << "layout " << c.layout << " cell " << c.index;
        EXPECT_NEAR(got.uMax, c.want.uMax, tolerance) << "layout " << c.layout << " cell " << c.index;
        EXPECT_NEAR(got.vMax, c.want.vMax, tolerance) << "layout " << c.layout << " cell " << c.index;
    }
}

TEST_F(ProjectedSpriteTest, AReenabledSetMayTakeAFreedSlotWhoseFadeRestartsOnEveryCamera) {
    Camera* first = makeSpriteCamera("first");
    Camera* second = makeSpriteCamera("second");
    ProjectedSpriteSet* old = makeSet(kSpriteTestAhead, nullptr, 1.0f);
    ASSERT_EQ(old->recordIndex, 0);
    for (Camera* camera : {first, second}) {
        getQueuedRenderableRegistry()->setCurrentCamera(camera);
        EXPECT_EQ(stepFade(camera, 0), 1.0f);
    }
    old->setEnabled(false);
    EXPECT_EQ(old->recordIndex, -1);
    EXPECT_FALSE(getProjectedSpriteManager().getRecords()[0].active);
    // The freed slot keeps its data and its fades until it is handed out again.
    EXPECT_EQ(fadeOf(first, 0), 1.0f);
    ProjectedSpriteSet* next = makeSet({3.0f, 0.0f, -10.0f}, nullptr, 1.0f);
    EXPECT_EQ(next->recordIndex, 0);
    EXPECT_EQ(getProjectedSpriteManager().getRecords().size(), 1u);
    EXPECT_EQ(fadeOf(first, 0), 0.0f);
    EXPECT_EQ(fadeOf(second, 0), 0.0f);
    EXPECT_EQ(getProjectedSpriteManager().getRecords()[0].position.x, 3.0f);
    // A camera that gets its layer later starts with a fade for every record.
    Camera* third = makeSpriteCamera("third");
    ASSERT_NE(getProjectedSpriteManager().findFades(third), nullptr);
    EXPECT_EQ(getProjectedSpriteManager().findFades(third)->size(), 1u);
    // The record follows the transform.
    transformOf(next->getEntity())->setLocalPosition({-4.0f, 0.0f, -10.0f});
    EXPECT_EQ(getProjectedSpriteManager().getRecords()[0].position.x, -4.0f);
    // Disabling the camera's layer drops its fades.
    static_cast<ProjectedSpriteLayer*>(
        third->getEntity()->findComponentByClassId(ProjectedSpriteLayer::kClassId))
        ->setEnabled(false);
    EXPECT_EQ(getProjectedSpriteManager().findFades(third), nullptr);
}

TEST_F(ProjectedSpriteTest, FadesMoveInByTheirSpeedOutAtHalfOfItAndNeverPastTheirTarget) {
    Camera* camera = makeSpriteCamera();
    const int32_t index = addSource(kSpriteTestAhead, 0.4f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 0.4f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 0.8f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 1.0f);
    moveSource(index, kSpriteTestBehind, 1.5f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 0.25f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 0.0f);
    EXPECT_FLOAT_EQ(stepFade(camera, index), 0.0f);
    // Speed 0: neither in nor out.
    const int32_t still = addSource(kSpriteTestAhead, 0.0f);
    EXPECT_EQ(stepFade(camera, still), 0.0f);
    // A source on one of its own ignored layers is not updated at all: it keeps its fade.
    const int32_t ignored = addSource(kSpriteTestAhead, 1.0f);
    EXPECT_EQ(stepFade(camera, ignored), 1.0f);
    moveSource(ignored, kSpriteTestBehind, 1.0f, 1u << 2);
    EXPECT_EQ(stepFade(camera, ignored), 1.0f);
}

TEST_F(ProjectedSpriteTest, ASourceExactlyOnTheScreenEdgeIsOffScreen) {
    Camera* camera = makeSpriteCamera();
    camera->setOrthographic(true);
    camera->setOrthographicHalfHeight(5.0f);
    camera->setAspect(1.0f);
    const struct {
        Vector3 position;
        float want;
    } cases[] = {
        {{5.0f, 0.0f, -10.0f}, 0.0f},  {{-5.0f, 0.0f, -10.0f}, 0.0f}, {{0.0f, 5.0f, -10.0f}, 0.0f},
        {{0.0f, -5.0f, -10.0f}, 0.0f}, {{4.9f, 4.9f, -10.0f}, 1.0f},  {{-4.9f, -4.9f, -10.0f}, 1.0f},
    };
    for (const auto& c : cases) {
        const Vector3 viewport = camera->convertWorldToViewport(c.position);
        const int32_t index = addSource(c.position, 1.0f);
        EXPECT_EQ(stepFade(camera, index), c.want)
            << "at " << c.position.x << ", " << c.position.y << " (viewport " << viewport.x << ", "
            << viewport.y << ")";
    }
}

TEST_F(ProjectedSpriteTest, ADirectionalSourceHasNoFarClipAndLiesTowardsMinusItsVector) {
    Camera* camera = makeSpriteCamera();
    camera->setFarClip(5.0f);
    const int32_t far = addSource(kSpriteTestAhead, 1.0f);
    // Light travelling towards the camera (along +z) comes from the sun ahead of it.
    const int32_t sun = addSource({0.0f, 0.0f, 1.0f}, 1.0f, true);
    const int32_t behind = addSource({0.0f, 0.0f, -1.0f}, 1.0f, true);
    getProjectedSpriteManager().updateFades();
    EXPECT_EQ(fadeOf(camera, far), 0.0f);
    EXPECT_EQ(fadeOf(camera, sun), 1.0f);
    EXPECT_EQ(fadeOf(camera, behind), 0.0f);
}

TEST_F(ProjectedSpriteTest, AColliderOnTheRayFromTheCameraHidesTheSource) {
    SpriteTestPhysics physics;
    setPhysicsQueryInterface(&physics);
    Camera* camera = makeSpriteCamera();
    transformOf(camera->getEntity())->setLocalPosition({1.0f, 0.0f, 0.0f});
    const int32_t point = addSource({1.0f, 0.0f, -10.0f}, 1.0f);
    physics.hits = true;
    EXPECT_EQ(stepFade(camera, point), 0.0f);
    EXPECT_EQ(physics.rays, 1);
    EXPECT_EQ(physics.origin, (Vector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(physics.direction, (Vector3{0.0f, 0.0f, -1.0f}));
    EXPECT_FLOAT_EQ(physics.length, 10.0f);
    EXPECT_EQ(physics.mask, ~kProjectedSpriteDefaultIgnoreLayers);
    physics.hits = false;
    EXPECT_EQ(stepFade(camera, point), 1.0f);

    moveSource(point, {0.0f, 0.0f, 1.0f}, 1.0f, kSpriteTestLayerZero, true);
    physics.hits = true;
    EXPECT_EQ(stepFade(camera, point), 0.5f);
    EXPECT_EQ(physics.direction, (Vector3{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(physics.length, kDirectionalOcclusionRayLength);
    // Off screen: no ray at all.
    const int rays = physics.rays;
    moveSource(point, kSpriteTestBehind, 1.0f);
    EXPECT_EQ(stepFade(camera, point), 0.0f);
    EXPECT_EQ(physics.rays, rays);
}

TEST_F(ProjectedSpriteTest, EachElementSitsOnTheLineThroughTheAxisWithItsSizeColourAndCell) {
    Camera* camera = makeSpriteCamera();
    Texture2D* texture = makeTexture(4, 4);
    SpriteSetElement atSource;
    atSource.size = 1.0f;
    atSource.color = kSpriteTestWhite;
    atSource.zoom = 0;
    SpriteSetElement onAxis;
    onAxis.imageIndex = 1;
    onAxis.position = 1.0f;
    onAxis.color = {0.5f, 1.0f, 0.0f, 1.0f};
    onAxis.useSourceColor = 0;
    SpriteSetElement mirrored;
    mirrored.position = 2.0f;
    mirrored.rotate = 1;
    SpriteSetAsset* asset = makeAsset({atSource, onAxis, mirrored}, texture);
    ProjectedSpriteSet* set = makeSet({2.0f, 1.0f, -10.0f}, asset, 0.5f);
    set->setColor({1.0f, 0.5f, 0.25f, 1.0f});
    const Vector3 v = camera->getWorldToCameraMatrix().multiplyPoint3({2.0f, 1.0f, -10.0f});
    const Matrix4x4 deviceView = *recorder->getViewMatrix();
    recorder->clearRecordedCalls();
    drawProjectedSpritesForCamera(*camera);

    ASSERT_EQ(recorder->getDrawnChunks().size(), 1u);
    const RecordedChunkDraw& chunk = recorder->getDrawnChunks()[0];
    EXPECT_EQ(chunk.channelMask, kSpriteVertexChannels);
    EXPECT_EQ(chunk.topology, static_cast<uint32_t>(kTopologyQuads));
    const std::vector<ColoredSpriteVertex> vertices = chunkVertices(chunk);
    ASSERT_EQ(vertices.size(), 12u);
    // One draw at fade speed 0.5: brightness 0.5.
    const Vector3 centres[3] = {spriteTestCentre(vertices, 0), spriteTestCentre(vertices, 4),
                                spriteTestCentre(vertices, 8)};
    EXPECT_NEAR(centres[0].x, v.x, 1e-5f);
    EXPECT_NEAR(centres[0].y, v.y, 1e-5f);
    EXPECT_NEAR(centres[1].x, 0.0f, 1e-5f);
    EXPECT_NEAR(centres[1].y, 0.0f, 1e-5f);
    EXPECT_NEAR(centres[2].x, -v.x, 1e-5f);
    EXPECT_NEAR(centres[2].y, -v.y, 1e-5f);
    for (const ColoredSpriteVertex& vertex : vertices) {
        EXPECT_FLOAT_EQ(vertex.z, v.z);
    }
    // Without zoom the half size is the scale times the size and the depth; with it, times the brightness.
    EXPECT_NEAR(std::fabs(vertices[0].x - centres[0].x), kSpriteZoomScale * 1.0f * std::fabs(v.z), 1e-4f);
    EXPECT_NEAR(std::fabs(vertices[4].x - centres[1].x), kSpriteZoomScale * 0.5f * 0.5f * std::fabs(v.z),
                1e-4f);
    // A turned sprite's first corner lies on the line from the source, at the half diagonal.
    const float corner = std::hypot(vertices[8].x - centres[2].x, vertices[8].y - centres[2].y);
    EXPECT_NEAR(corner, kSpriteZoomScale * 0.5f * 0.5f * kSpriteRotatedCornerScale * std::fabs(v.z), 1e-4f);
    EXPECT_NEAR((vertices[8].x - centres[2].x) * v.y - (vertices[8].y - centres[2].y) * v.x, 0.0f, 1e-4f);
    // Source colour times the brightness; the plain colour times the brightness.
    const ColorRGBA32 sourceLit{128, 64, 32, 128};
    const ColorRGBA32 plainLit{64, 128, 0, 128};
    EXPECT_EQ(vertices[0].color.toWord(), sourceLit.toWord());
    EXPECT_EQ(vertices[4].color.toWord(), plainLit.toWord());
    // Half a texel (1/8) inside cell 0, the rows flipped for the device.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.875f);
    EXPECT_FLOAT_EQ(vertices[0].v, 0.875f);
    EXPECT_FLOAT_EQ(vertices[2].u, 0.125f);
    EXPECT_FLOAT_EQ(vertices[2].v, 0.625f);
    // Cell 1 of layout 0: the left of the first small row.
    EXPECT_FLOAT_EQ(vertices[5].u, 0.125f);
    EXPECT_FLOAT_EQ(vertices[5].v, 0.375f);

    // The view matrix is the identity while the sprites draw; view and world come back after.
    const std::vector<std::string> texts = recorder->getRecordedTexts();
    Matrix4x4 identity;
    identity.setIdentity();
    const std::string identityView = "setViewMatrix(" + formatRecordedMatrix(identity) + ")";
    ASSERT_GE(chunk.callsBefore, 1u);
    const auto firstIdentity = std::find(texts.begin(), texts.end(), identityView);
    ASSERT_NE(firstIdentity, texts.end());
    EXPECT_LT(static_cast<size_t>(firstIdentity - texts.begin()), chunk.callsBefore);
    ASSERT_EQ(texts.size(), chunk.callsBefore + 2);
    EXPECT_EQ(texts[chunk.callsBefore], "setViewMatrix(" + formatRecordedMatrix(deviceView) + ")");
    EXPECT_EQ(recorder->getRecordedNames()[chunk.callsBefore + 1], "setWorldMatrix");
}

TEST_F(ProjectedSpriteTest, SourcesSharingATexturePrepareThePassOnceAndTexturelessAssetsAreSkipped) {
    Camera* camera = makeSpriteCamera();
    Texture2D* texture = makeTexture(8, 8);
    SpriteSetAsset* shared = makeAsset({SpriteSetElement()}, texture);
    SpriteSetAsset* other = makeAsset({SpriteSetElement(), SpriteSetElement()}, makeTexture(2, 2));
    SpriteSetAsset* bare = makeAsset({SpriteSetElement()}, nullptr);
    makeSet({1.0f, 0.0f, -10.0f}, shared, 1.0f);
    makeSet({-1.0f, 0.0f, -10.0f}, shared, 1.0f);
    makeSet({0.0f, 1.0f, -10.0f}, bare, 1.0f);
    makeSet({0.0f, -1.0f, -10.0f}, other, 1.0f);
    drawProjectedSpritesForCamera(*camera);
    const std::vector<RecordedChunkDraw>& chunks = recorder->getDrawnChunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].vertexCount, 4u);
    EXPECT_EQ(chunks[1].vertexCount, 4u);
    EXPECT_EQ(chunks[2].vertexCount, 8u);
    EXPECT_EQ(chunks[1].callsBefore, chunks[0].callsBefore);
    EXPECT_GT(chunks[2].callsBefore, chunks[1].callsBefore);

    // Drawn on its own, a texture-less asset has no half texel.
    EXPECT_EQ(bare->cellInset.x, kSpriteCellInsetUnset);
    bare->draw({0.0f, 0.0f, -1.0f}, 1.0f, kSpriteTestWhite, nullptr);
    EXPECT_EQ(bare->cellInset.x, 0.0f);
    EXPECT_EQ(bare->cellInset.y, 0.0f);
}

TEST_F(ProjectedSpriteTest, TheCameraDrawsTheSetsOnlyWhileItsLayerIsEnabled) {
    Camera* camera = makeSpriteCamera();
    makeSet(kSpriteTestAhead, makeAsset({SpriteSetElement()}, makeTexture(4, 4)), 1.0f);
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    EXPECT_EQ(recorder->getDrawnChunks().size(), 1u);
    auto* layer = static_cast<ProjectedSpriteLayer*>(
        camera->getEntity()->findComponentByClassId(ProjectedSpriteLayer::kClassId));
    layer->setEnabled(false);
    recorder->clearDrawnChunks();
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    EXPECT_TRUE(recorder->getDrawnChunks().empty());
    // Without the shader there is no material and nothing is drawn.
    layer->setEnabled(true);
    resetProjectedSpriteManager();
    setShaderByNameLookup(nullptr);
    camera->render(kCameraRenderActivateTarget, nullptr, "");
    EXPECT_TRUE(recorder->getDrawnChunks().empty());
}

// ---- stored forms ----

namespace {

template <typename T> void spriteTestRoundTrip(T& source, T& target) {
    DynamicArray<uint8_t> bytes = writeObjectStream(source, 0);
    ASSERT_TRUE(readObjectStream(target, bytes));
}

} // namespace

TEST_F(ProjectedSpriteTest, AssetsAndSetsComeBackFromTheirStreamsAndEachElementIs32Bytes) {
    Texture2D* texture = makeTexture(4, 4);
    SpriteSetElement first;
    first.imageIndex = 3;
    first.position = -0.5f;
    first.size = 2.0f;
    first.color = {0.1f, 0.2f, 0.3f, 0.4f};
    first.rotate = 1;
    first.fade = 0;
    auto* asset = makeAsset({first, SpriteSetElement()}, texture);
    asset->layout = 4;
    asset->useFog = 0;
    auto* copy = makeObject<SpriteSetAsset>();
    spriteTestRoundTrip(*asset, *copy);
    EXPECT_EQ(copy->texture.instanceId, texture->getInstanceId());
    EXPECT_EQ(copy->layout, 4);
    EXPECT_EQ(copy->useFog, 0);
    ASSERT_EQ(copy->elements.size(), 2u);
    EXPECT_EQ(copy->elements[0].imageIndex, 3);
    EXPECT_EQ(copy->elements[0].position, -0.5f);
    EXPECT_EQ(copy->elements[0].size, 2.0f);
    EXPECT_EQ(copy->elements[0].color.a, 0.4f);
    EXPECT_EQ(copy->elements[0].useSourceColor, 1);
    EXPECT_EQ(copy->elements[0].rotate, 1);
    EXPECT_EQ(copy->elements[0].zoom, 1);
    EXPECT_EQ(copy->elements[0].fade, 0);
    const size_t twoElements = writeObjectStream(*asset, 0).size();
    asset->elements.popBack();
    EXPECT_EQ(twoElements - writeObjectStream(*asset, 0).size(), kStoredSpriteSetElementBytes);

    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, asset, sizeof(SpriteSetAsset));
    asset->transferTypeTree(builder);
    const TypeTreeNode* elements = findTypeTreeNodeByPath(tree, "elements");
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(elements->metaFlags & 0x800u, 0x800u);
    const TypeTreeNode* record = elements->firstChild()->lastChild();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->typeName, String("SpriteSetElement"));
    EXPECT_EQ(record->byteSize, static_cast<int32_t>(kStoredSpriteSetElementBytes));
    ASSERT_EQ(record->childCount, 8u);
    EXPECT_EQ(record->childAt(3)->fieldName, String("color"));

    auto* set = makeObject<ProjectedSpriteSet>();
    set->setAsset(asset);
    set->setColor({0.5f, 0.25f, 1.0f, 0.75f});
    set->setBrightness(2.0f);
    set->setFadeSpeed(7.0f);
    set->ignoreLayers = 0x21;
    set->directional = true;
    auto* setCopy = makeObject<ProjectedSpriteSet>();
    spriteTestRoundTrip(*set, *setCopy);
    EXPECT_EQ(setCopy->asset.instanceId, asset->getInstanceId());
    EXPECT_EQ(setCopy->color.b, 1.0f);
    EXPECT_EQ(setCopy->brightness, 2.0f);
    EXPECT_EQ(setCopy->fadeSpeed, 7.0f);
    EXPECT_EQ(setCopy->ignoreLayers, 0x21u);
    EXPECT_TRUE(setCopy->directional);
    EXPECT_EQ(setCopy->recordIndex, -1);
}

TEST_F(ProjectedSpriteTest, AnOldLayerMaskWithLayerFiveAlsoTakesTheUpperLayersWhenConverted) {
    auto* set = makeObject<ProjectedSpriteSet>();
    set->ignoreLayers = 0x21;
    const DynamicArray<uint8_t> bytes = writeObjectStream(*set, 0);
    for (const int32_t version : {1, 2}) {
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, set, sizeof(ProjectedSpriteSet));
        set->transferTypeTree(builder);
        TypeTreeNode* mask = findTypeTreeNodeByPath(tree, "ignoreLayers");
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->version, 2);
        EXPECT_EQ(mask->firstChild()->metaFlags & 0x400001u, 0x400001u);
        mask->version = version;
        auto* copy = makeObject<ProjectedSpriteSet>();
        readObjectConverting(*copy, tree, bytes);
        EXPECT_EQ(copy->ignoreLayers, version == 1 ? 0xffff0021u : 0x21u) << "version " << version;
    }
}

} // namespace vireo
