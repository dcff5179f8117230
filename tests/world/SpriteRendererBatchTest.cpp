// Sprite renderers drawn through the streaming buffer: one alone in the device's world matrix, and runs of
// them in one draw each, carried into world space by their records' matrices, with their tints, split where
// a run would pass the batch's index cap; the render batch hands runs of sprite renderers to that draw; the
// transform step keeps the whole matrix and reports a non-uniform scale for any scale, a mirroring one too.
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "render/RenderBatch.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/RecordingGraphicsDevice.h"
#include "ui/SpriteComponent.h"
#include "world/AnimationBindingRegistry.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Handed to startEntityTestWorld in SetUp, which takes it as the world's class registration.
// Sprite, Texture2D and SpriteComponent are later made through produceObject by class id, so a
// class that a new test produces that way needs its registration here too.
void spriteBatchTestRegisterClasses() {
    registerEnableableComponentClass();
    registerRendererClass();
    registerSpriteClass();
    registerTexture2DClass();
    registerSpriteComponentClass();
}

// The layout of a drawn sprite vertex of channels 13: position, colour, texture coordinate.
struct SpriteBatchTestVertex {
    float position[3];
    uint8_t color[4];
    float uv[2];
};
// vertexOf steps through the recorded bytes by the size of this struct, so it has to match the
// stride of the stream: 12 bytes of position, 4 of colour and 8 of texture coordinate make 24.
// Padding or a further channel would shift each vertex after the first.
static_assert(sizeof(SpriteBatchTestVertex) == 24);

} // namespace

class SpriteRendererBatchTest : public testing::Test {
protected:
    void SetUp() override {
        recorder = createRecordingGraphicsDevice();
        // The device is installed before the world starts and outlives it in TearDown, so world
        // code can reach a device throughout. The fixture doesn't delete the recorder itself; it
        // lets go of it through destroyGraphicsDevice.
        setGraphicsDevice(recorder);
        startEntityTestWorld(spriteBatchTestRegisterClasses, registerRendererMessageHandlers);
        // These are the channels of the expected mask: bits 0, 2 and 3 give 1 + 4 + 8 = 13.
        // Binding another channel here would mean changing SpriteBatchTestVertex and the mask
        // check with it.
        for (int32_t channel : {0, 2, 3}) {
            pass.bind(channel, vertexInputDefaultSlot(channel));
        }
    }
    void TearDown() override {
        stopEntityTestWorld();
        destroyGraphicsDevice();
    }

    // A renderer of a 4 x 4 pixel quad sprite (4 vertices, 6 indices) tinted by the colour.
    SpriteComponent* makeRenderer(const ColorRGBA& tint) {
        // Each call makes a sprite of its own, with no texture. A test may therefore rewrite one
        // renderer's geometry without touching another's, and two renderers hold different sprite
        // ids.
        auto* sprite =
            static_cast<Sprite*>(produceObject(Sprite::kClassId, 0, kMemLabelObject, kCreateRegistered));
        EXPECT_TRUE(sprite->initialize(nullptr, Rect{0, 0, 4, 4}, Vector2{0.5f, 0.5f}, 100.0f, 0,
                                       kSpriteMeshQuad, Vector4{0, 0, 0, 0}));
        auto* renderer = static_cast<SpriteComponent*>(
            produceObject(SpriteComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The renderer refers to its sprite by instance id, not by pointer; getSprite turns the id
        // back into the object.
        renderer->setSprite(sprite->getInstanceId());
        renderer->color = tint;
        return renderer;
    }
    // A renderer whose sprite has the given number of indices over three vertices.
    SpriteComponent* makeRendererWithIndices(int32_t indexCount) {
        SpriteComponent* renderer = makeRenderer({1, 1, 1, 1});
        SpriteRenderData& data = renderer->getSprite()->renderData;
        // With three vertices per sprite the recorded vertex count tells how many sprites shared a
        // draw: 6 means two, 3 means one alone.
        data.vertices.resize(3);
        data.indices.resize(static_cast<size_t>(indexCount));
        for (int32_t i = 0; i < indexCount; ++i) {
            // Indices cycle through 0, 1, 2, so they stay inside the three vertices however long
            // the list is.
            data.indices[static_cast<size_t>(i)] = static_cast<uint16_t>(i % 3);
        }
        return renderer;
    }
    static BatchRecord at(SpriteComponent* renderer, float x) {
        BatchRecord record;
        record.worldMatrix.setIdentity();
        // Elements 12 to 14 of the matrix hold the translation, so this moves the sprite along x
        // and leaves its size and rotation alone.
        record.worldMatrix.m[12] = x;
        record.renderer = renderer;
        return record;
    }
    std::vector<uint32_t> drawnVertexCounts() const {
        std::vector<uint32_t> counts;
        // One entry per recorded draw, in drawing order. Comparing the whole list checks both the
        // number of draws and how the sprites were shared among them.
        for (const RecordedChunkDraw& chunk : recorder->getDrawnChunks()) {
            counts.push_back(chunk.vertexCount);
        }
        return counts;
    }
    static SpriteBatchTestVertex vertexOf(const RecordedChunkDraw& chunk, size_t index) {
        SpriteBatchTestVertex vertex;
        // The recorder keeps raw bytes, so the vertex is copied out rather than read through a
        // cast pointer. The index isn't checked against the chunk; callers assert the vertex count
        // first.
        std::memcpy(&vertex, chunk.vertices.data() + index * sizeof(vertex), sizeof(vertex));
        return vertex;
    }

    RecordingGraphicsDevice* recorder = nullptr;
    VertexInputBindings pass;
};

// Two quads of 4 vertices must come out as one draw of 8. The second sprite's vertices then start
// at index 4, and its shift of 10 has to be in the vertices already, because one draw can't carry
// two world matrices.
TEST_F(SpriteRendererBatchTest, ARunOfSpritesIsOneDrawInWorldSpaceWithEachTint) {
    SpriteComponent* red = makeRenderer({1, 0, 0, 1});
    SpriteComponent* blue = makeRenderer({0, 0, 1, 0.5f});
    const BatchRecord records[2] = {at(red, 0.0f), at(blue, 10.0f)};
    // Drops whatever was drawn earlier, so the list holds the draws of the next call alone.
    recorder->clearDrawnChunks();
    drawSpriteRendererBatch(records, 2, pass);

    ASSERT_EQ(drawnVertexCounts(), (std::vector<uint32_t>{8}));
    const RecordedChunkDraw& chunk = recorder->getDrawnChunks()[0];
    EXPECT_EQ(chunk.channelMask, 13u);
    const Sprite* sprite = red->getSprite();
    const SpriteBatchTestVertex first = vertexOf(chunk, 0);
    const SpriteBatchTestVertex moved = vertexOf(chunk, 4);
    EXPECT_FLOAT_EQ(first.position[0], sprite->renderData.vertices[0].position.x);
    EXPECT_FLOAT_EQ(moved.position[0], sprite->renderData.vertices[0].position.x + 10.0f);
    // Some devices want blue in the first colour byte. The caps flag says which order was written,
    // so red is looked for in byte 2 when swapped and in byte 0 otherwise; alpha is byte 3 either
    // way.
    const bool swapped = getGraphicsCaps().swapsVertexColorRedBlue != 0;
    EXPECT_EQ(first.color[swapped ? 2 : 0], 255);
    EXPECT_EQ(first.color[swapped ? 0 : 2], 0);
    EXPECT_EQ(moved.color[swapped ? 0 : 2], 255);
    // An alpha of 0.5 is 127.5 on the byte scale and has to round up to 128, not be cut to 127.
    EXPECT_EQ(moved.color[3], 128);
}

TEST_F(SpriteRendererBatchTest, RunsEndBeforeTheIndexCapAndALargeSpriteIsDrawnAlone) {
    struct SplitCase {
        std::vector<int32_t> indexCounts; // 0: a renderer without a sprite
        std::vector<uint32_t> drawnVertices;
    };
    // In the first case 1000 + 1000 indices share a draw and the third sprite would make 3000, so
    // it starts a new one: 6 vertices, then 3. In the second, the sprite of 3000 indices fits with
    // neither neighbour, which leaves three draws of 3 vertices.
    const SplitCase cases[] = {
        {{1000, 1000, 1000}, {6, 3}},
        {{6, 3000, 6}, {3, 3, 3}},
        // A renderer whose sprite is gone adds nothing and does not split the run.
        {{1000, 0, 1000}, {6}},
    };
    for (const SplitCase& c : cases) {
        std::vector<BatchRecord> records;
        for (int32_t indices : c.indexCounts) {
            // Zero is a marker, not a size: that renderer first gets an ordinary sprite of 3
            // indices and then loses the reference below, so it enters the run as a record whose
            // sprite is missing.
            SpriteComponent* renderer = makeRendererWithIndices(indices == 0 ? 3 : indices);
            if (indices == 0) {
                renderer->setSprite(0);
            }
            records.push_back(at(renderer, 0.0f));
        }
        recorder->clearDrawnChunks();
        drawSpriteRendererBatch(records.data(), static_cast<int32_t>(records.size()), pass);
        // The middle count differs from case to case (1000, 3000, 0), so printing it names the
        // case that failed. Each case needs at least two entries for this.
        EXPECT_EQ(drawnVertexCounts(), c.drawnVertices) << c.indexCounts[1];
    }
}

TEST_F(SpriteRendererBatchTest, ASpriteAloneIsDrawnInTheDevicesWorldMatrixAndTheRenderBatchBatchesSprites) {
    SpriteComponent* one = makeRenderer({1, 1, 1, 1});
    recorder->clearDrawnChunks();
    // Drawn on its own, the sprite keeps its local vertex positions, because the device's world
    // matrix does the placing. The position check below would fail if the vertices were
    // transformed here as well.
    one->drawSubMesh(0);
    ASSERT_EQ(drawnVertexCounts(), (std::vector<uint32_t>{4}));
    EXPECT_FLOAT_EQ(vertexOf(recorder->getDrawnChunks()[0], 1).position[0],
                    one->getSprite()->renderData.vertices[1].position.x);

    SpriteComponent* two = makeRenderer({1, 1, 1, 1});
    recorder->clearDrawnChunks();
    RenderBatch batch;
    // Both sprites go in with the same pass and the same remaining arguments, differing in
    // renderer and matrix. The single draw of 8 vertices after the flush shows that the batch
    // joined them instead of drawing 4 and 4.
    EXPECT_NE(batch.add(one, 0, &pass, at(one, 0.0f).worldMatrix, 0), nullptr);
    EXPECT_NE(batch.add(two, 0, &pass, at(two, 5.0f).worldMatrix, 0), nullptr);
    batch.flush();
    EXPECT_EQ(drawnVertexCounts(), (std::vector<uint32_t>{8}));
}

// The sprite's texture reaches the shader through the renderer's property block: its device texture and
// texel size, rewritten when the sprite changes; a sprite of no texture gives zeros.
TEST_F(SpriteRendererBatchTest, TheTransformStepKeepsTheWholeMatrixAndReportsANonUniformScale) {
    // The sprite is 4 pixels at 100 per unit: 0.04 units square about its centre.
    const Vector3 scales[] = {
        {1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, {-1.0f, 1.0f, 1.0f}, {3.0f, 0.5f, 1.0f}};
    for (const Vector3& scale : scales) {
        SCOPED_TRACE(testing::Message() << scale.x << " " << scale.y << " " << scale.z);
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // The transform is reset, attached and given its position and scale before the renderer
        // joins the entity, so the renderer's first bounds are computed from the final placement.
        transform->reset();
        entity->attachComponent(transform);
        transform->setLocalPosition(Vector3{1.0f, 2.0f, 3.0f});
        transform->setLocalScale(scale);
        SpriteComponent* renderer = makeRenderer({1, 1, 1, 1});
        entity->attachComponent(renderer);
        // Asked for before the renderer's fields are read, so the checks below see the transform
        // kind, matrix and local box as they stand after this call.
        const CenterExtentBox bounds = renderer->getWorldBounds();
        // This holds for the uniform scales in the list as well: scale 2 on each axis still
        // reports non-uniform, and the inverse uniform scale stays 1 rather than becoming 0.5.
        EXPECT_EQ(renderer->transformKind & kTransformScaleUniform, 0);
        EXPECT_NE(renderer->transformKind & kTransformScaleNonUniform, 0);
        EXPECT_EQ(renderer->inverseUniformScale, 1.0f);
        // Without rotation the diagonal of the matrix is the scale itself, sign included, so a
        // mirrored sprite must show -1 here.
        EXPECT_FLOAT_EQ(renderer->worldMatrix.m[0], scale.x);
        EXPECT_FLOAT_EQ(renderer->worldMatrix.m[5], scale.y);
        EXPECT_FLOAT_EQ(renderer->worldMatrix.m[12], 1.0f);
        EXPECT_NEAR(bounds.center.x, 1.0f, 1e-6f);
        // Half of 0.04 is 0.02, multiplied by the scale without its sign, since an extent can't be
        // negative. Scale 3 gives 0.06 and scale -1 gives 0.02 again.
        EXPECT_NEAR(bounds.extent.x, 0.02f * std::fabs(scale.x), 1e-6f);
        EXPECT_NEAR(bounds.extent.y, 0.02f * std::fabs(scale.y), 1e-6f);
        // The local bounds stay the sprite's own box.
        EXPECT_NEAR(renderer->localBounds.extent.x, 0.02f, 1e-6f);
    }
}

TEST_F(SpriteRendererBatchTest, TheSpritesTextureGoesIntoThePropertyBlock) {
    auto* texture =
        static_cast<Texture2D*>(produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // The texture is 32 x 16 while the sprite covers only 8 x 8 of it. The texel size must come
    // from the whole texture, and the unequal sides would expose swapped width and height.
    ASSERT_TRUE(texture->initTexture(32, 16, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    auto* sprite =
        static_cast<Sprite*>(produceObject(Sprite::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 8, 8}, Vector2{0.5f, 0.5f}, 100.0f, 0, kSpriteMeshQuad,
                                   Vector4{0, 0, 0, 0}));
    // This renderer starts on a sprite without a texture, so the block already exists and holds
    // zero. The later checks then prove that setSprite replaced the values, not merely that it
    // created them.
    SpriteComponent* renderer = makeRenderer({1, 1, 1, 1});
    ASSERT_NE(renderer->propertyBlock, nullptr) << "a sprite without a texture writes zeros";
    ASSERT_NE(renderer->propertyBlock->findTexture(NameId(kSpriteMainTextureName).id), nullptr);
    EXPECT_EQ(*renderer->propertyBlock->findTexture(NameId(kSpriteMainTextureName).id), 0u);
    renderer->setSprite(sprite->getInstanceId());
    ASSERT_NE(renderer->propertyBlock, nullptr);
    // The entry is looked up afresh after setSprite; a pointer found earlier might no longer point
    // into the current block.
    const uint32_t* main = renderer->propertyBlock->findTexture(NameId(kSpriteMainTextureName).id);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(*main, static_cast<uint32_t>(texture->textureId));
    const float* texel = renderer->propertyBlock->findVector(NameId(kSpriteTexelSizeName).id);
    ASSERT_NE(texel, nullptr);
    // The vector holds one over the width, one over the height, the width and the height, in that
    // order.
    EXPECT_FLOAT_EQ(texel[0], 1.0f / 32.0f);
    EXPECT_FLOAT_EQ(texel[1], 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(texel[2], 32.0f);
    EXPECT_FLOAT_EQ(texel[3], 16.0f);
    EXPECT_NE(renderer->propertyBlockHash, 0u);
    // The helper is also called directly with a null argument on an empty block: the vector must
    // still be written, with zeros, rather than left out.
    MaterialPropertyBlock empty;
    setSpriteTextureProperties(empty, nullptr);
    ASSERT_NE(empty.findVector(NameId(kSpriteTexelSizeName).id), nullptr);
    EXPECT_FLOAT_EQ(empty.findVector(NameId(kSpriteTexelSizeName).id)[2], 0.0f);
}

// The stored form: the sprite reference and the tint after the renderer's fields.
TEST_F(SpriteRendererBatchTest, TheStoredFormKeepsTheSpriteAndTheTint) {
    // The channels differ from each other, so a swapped order would show, and the values are exact
    // in binary.
    SpriteComponent* renderer = makeRenderer({0.25f, 0.5f, 0.75f, 1.0f});
    DynamicArray<uint8_t> bytes = writeObjectStream(*renderer, 0);
    EXPECT_EQ(bytes.size() % 4, 0u);
    auto* read = static_cast<SpriteComponent*>(
        produceObject(SpriteComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(read->sprite.instanceId, renderer->sprite.instanceId);
    EXPECT_FLOAT_EQ(read->color.g, 0.5f);
    EXPECT_FLOAT_EQ(read->color.b, 0.75f);
}

// The custom animation binding drives the sprite field from object-reference curves of its name only,
// carrying the instance id in the value's bits and writing through setSprite (the property block follows).
TEST_F(SpriteRendererBatchTest, AnAnimationCurveOfReferencesDrivesTheSprite) {
    createAnimationBindingRegistry();
    // The binding goes into the registry, so the registry has to be created first. At the end the
    // order is reversed: unregister, check that the lookup finds nothing, then destroy the
    // registry.
    registerSpriteAnimationBinding();
    AnimationBindingHandler* handler = getAnimationBindingRegistry()->findCustomBinding(
        SpriteComponent::kClassId, kSpriteAnimationBindingKind);
    ASSERT_NE(handler, nullptr);
    uint32_t attribute = 7;
    EXPECT_FALSE(handler->parseAttributeName("sprite", false, attribute)) << "a float curve";
    EXPECT_FALSE(handler->parseAttributeName("color", true, attribute));
    ASSERT_TRUE(handler->parseAttributeName("sprite", true, attribute));
    SpriteComponent* renderer = makeRenderer({1, 1, 1, 1});
    // Its sprite is a different object with a different id, so the ids can match later only if the
    // value was carried across.
    SpriteComponent* other = makeRenderer({1, 1, 1, 1});
    int32_t index = -1;
    // The result names the class of the object the curve refers to. The index starts at -1, so the
    // 0 checked next must have been written by this call.
    EXPECT_EQ(handler->bindAttribute(*renderer, attribute, index), Sprite::kClassId);
    EXPECT_EQ(index, 0);
    const AnimationBoundAttribute binding{renderer, index};
    const AnimationBoundAttribute source{other, index};
    // The value read from one renderer goes straight into the other. An id altered on the way
    // through the value's bits would fail the comparison below.
    handler->setValue(binding, handler->getValue(source));
    EXPECT_EQ(renderer->sprite.instanceId, other->sprite.instanceId);
    EXPECT_EQ(handler->getAttributeName(*renderer, 0), String("sprite"));
    unregisterSpriteAnimationBinding();
    EXPECT_EQ(getAnimationBindingRegistry()->findCustomBinding(SpriteComponent::kClassId,
                                                               kSpriteAnimationBindingKind),
              nullptr);
    destroyAnimationBindingRegistry();
}

} // namespace vireo
