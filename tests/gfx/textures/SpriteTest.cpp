// Sprites: the quad and its pivot, rectangles outside the texture refused with a report, the tight mesh
// that covers every opaque pixel (and its refusal once the CPU pixels are dropped), UVs from positions and
// their dirty mark, the UV rectangle without a texture, the bounds, the vertex channels; the polygon path
// lists with their default square, index report, count changes and sprite outlines; the sprite's stored
// form through a package in both byte orders, and stored geometry that does not hold together; the flag
// marker component's class and initial bytes.
#include "gfx/textures/Sprite.h"
#include "gfx/textures/FlagMarkerComponent.h"
#include "gfx/textures/PolygonPathList.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"

#include "TexturePackages.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

namespace {

// Builds sprites, polygon path lists and a marker component and checks their geometry, outlines
// and stored form. Sprite::initialize fills the render data with positions and indices, while UVs
// are derived from the positions later by updateUvs and marked by a dirty flag. The stored-form
// tests write a sprite's fields directly, send it through a package and compare what comes back.
// The helpers supply a disc-shaped alpha pattern, a point-in-triangle test and a bitwise
// comparison, and this registration callback runs when the fixture starts its world.
void spriteTestRegisterClasses() {
    registerTextureClasses();
    registerSpriteAndMarkerClasses();
}

// A disc of radius 10 around the middle of a 32 x 32 texture, tested at pixel centres. For pixel
// (6, 16) the offsets are -9.5 and 0.5, so 90.5 is within 100 and the pixel is opaque. For (5, 16)
// the sum is 110.5 and it is transparent.
bool spriteTestInDisc(int32_t x, int32_t y) {
    const float dx = static_cast<float>(x) + 0.5f - 16.0f;
    const float dy = static_cast<float>(y) + 0.5f - 16.0f;
    return dx * dx + dy * dy <= 100.0f;
}

// Takes the side of the point against each edge as the sign of a cross product. The point is
// outside only when the signs disagree, so either winding works and a point exactly on an edge,
// where the product is zero, counts as covered. The z of the corners is ignored.
bool spriteTestInTriangle(const Vector2& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    const float d1 = (p.x - b.x) * (a.y - b.y) - (a.x - b.x) * (p.y - b.y);
    const float d2 = (p.x - c.x) * (b.y - c.y) - (b.x - c.x) * (p.y - c.y);
    const float d3 = (p.x - a.x) * (c.y - a.y) - (c.x - a.x) * (p.y - a.y);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

// Exact equality of value types read back from a package (every float as stored).
template <typename T> bool spriteTestSameWords(const T& a, const T& b) {
    // Compares bytes rather than values, so 0 and -0 differ. T must be a plain type without
    // padding, since padding bytes would be compared too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

// World for the sprite tests: a recording device plus the registered texture, sprite and marker
// classes. Its helpers make registered sprites and textures whose alpha follows a given pattern.
class SpriteTestWorld : public TextureTestWorld {
protected:
    void SetUp() override {
        // The capabilities are shared between tests, so changes left by an earlier one are cleared
        // first.
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(spriteTestRegisterClasses, nullptr);
    }

    Sprite* newSprite() {
        auto* sprite = static_cast<Sprite*>(Sprite::create(kMemLabelDefault, kCreateRegistered));
        registerObjectInstance(sprite);
        return sprite;
    }

    // A w x h texture whose pixel (x, y) is opaque where opaque says so.
    template <typename Opaque> Texture2D* newTexture(int32_t w, int32_t h, Opaque opaque) {
        Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(texture->initTexture(w, h, kTextureFormatR8G8B8A8, 0, 1, nullptr));
        // The cast widens w before the multiplication, so the product is not computed in 32 bits.
        std::vector<ColorRGBA32> pixels(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                // Rows are stored one after another with x running fastest. Only alpha varies; the
                // colour is the same for transparent pixels, so nothing but alpha can shape the
                // mesh.
                pixels[static_cast<size_t>(y) * w + x] =
                    ColorRGBA32{200, 100, 50, opaque(x, y) ? uint8_t{255} : uint8_t{0}};
            }
        }
        // The last argument counts pixels, not bytes.
        texture->setPixels32(0, pixels.data(), w * h);
        return texture;
    }
    Texture2D* newOpaqueTexture(int32_t w, int32_t h) {
        return newTexture(w, h, [](int32_t, int32_t) { return true; });
    }
};

TEST_F(SpriteTestWorld, AQuadSpriteIsCentredOnItsPivotInUnitsWithTheFixedIndexOrder) {
    Texture2D* texture = newOpaqueTexture(64, 32);
    Sprite* sprite = newSprite();
    // At 100 pixels per unit the 64 x 32 rectangle is 0.64 x 0.32 units. A pivot of one half puts
    // the corners at plus and minus 0.32 and 0.16.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 64, 32}, Vector2{0.5f, 0.5f}, 100.0f, 0,
                                   kSpriteMeshQuad, Vector4{0, 0, 0, 0}));
    const SpriteRenderData& data = sprite->getRenderData();
    ASSERT_EQ(data.vertices.size(), 4u);
    // Corner order is upper left, upper right, lower left, lower right. Other tests here rely on
    // it when they pick vertices by index.
    const Vector2 expected[4] = {{-0.32f, 0.16f}, {0.32f, 0.16f}, {-0.32f, -0.16f}, {0.32f, -0.16f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(data.vertices[i].position.x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(data.vertices[i].position.y, expected[i].y, 1e-6f) << i;
        EXPECT_EQ(data.vertices[i].position.z, 0.0f);
    }
    // The two triangles share the edge between vertices 1 and 2 and wind the same way.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(data.indices.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(data.indices[i], indices[i]);
    }
    EXPECT_EQ(data.flags & kSpriteFlagTightMesh, 0u);
    EXPECT_NE(data.flags & kSpriteFlagGeometryGenerated, 0u);

    // UVs come from the positions on use: the whole texture.
    sprite->getRenderData().updateUvs();
    // V grows upwards like the positions, so the upper corners get 1 and the lower ones 0.
    const Vector2 uvs[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(data.vertices[i].uv.x, uvs[i].x, 1e-6f) << i;
        EXPECT_NEAR(data.vertices[i].uv.y, uvs[i].y, 1e-6f) << i;
    }
    EXPECT_EQ(data.uvDirty, 0);
    // The data reference still points into the live sprite, so the mark set from outside shows up
    // through it.
    markAllSpritesDirty();
    EXPECT_EQ(data.uvDirty, 1);
}

TEST_F(SpriteTestWorld, APivotAtTheLowerLeftCornerPutsThatCornerAtTheOrigin) {
    Texture2D* texture = newOpaqueTexture(64, 32);
    Sprite* sprite = newSprite();
    // The 40 x 20 rectangle at 10 pixels per unit is 4 x 2 units. With the pivot at the lower
    // left, vertex 2 sits at the origin and vertex 1 at (4, 2), wherever the rectangle lies in the
    // texture.
    ASSERT_TRUE(sprite->initialize(texture, Rect{8, 4, 40, 20}, Vector2{0, 0}, 10.0f, 0, kSpriteMeshQuad,
                                   Vector4{0, 0, 0, 0}));
    const SpriteRenderData& data = sprite->getRenderData();
    EXPECT_NEAR(data.vertices[2].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(data.vertices[2].position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(data.vertices[1].position.x, 4.0f, 1e-6f);
    EXPECT_NEAR(data.vertices[1].position.y, 2.0f, 1e-6f);
    // The box holds a centre and half sizes: 4 x 2 units from the origin gives centre (2, 1) and
    // an x extent of 2. The flat sprite still gets a depth, taken from a constant.
    const CenterExtentBox box = computeSpriteBounds(*sprite, 0.0f, 0.0f);
    EXPECT_NEAR(box.center.x, 2.0f, 1e-6f);
    EXPECT_NEAR(box.center.y, 1.0f, 1e-6f);
    EXPECT_NEAR(box.extent.x, 2.0f, 1e-6f);
    EXPECT_NEAR(box.extent.z, kSpriteBoundsMaxZ, 1e-6f);
    // A part of the texture: its UV rectangle.
    const Vector4 uv = sprite->getTextureRectUv();
    // The vector holds the minimum corner in x and y and the maximum corner in z and w, so w is (4
    // + 20) / 32 and not the height alone.
    EXPECT_NEAR(uv.x, 8.0f / 64.0f, 1e-6f);
    EXPECT_NEAR(uv.w, 24.0f / 32.0f, 1e-6f);
}

TEST_F(SpriteTestWorld, ARectangleOutsideItsTextureIsReportedAndRefused) {
    Texture2D* texture = newOpaqueTexture(32, 16);
    // A NaN makes each ordered comparison false, so a test for being outside would let it through;
    // the check has to demand that the rectangle is inside.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers both negative origins, both far edges (30 + 4 passes 32, 10 + 8 passes 16), an empty
    // width, a negative height, NaN and a width one pixel too large.
    const Rect refused[] = {{-1, 0, 8, 8}, {0, -0.5f, 8, 8}, {30, 0, 4, 4},  {0, 10, 8, 8},
                            {0, 0, 0, 8},  {0, 0, 8, -2},    {nan, 0, 8, 8}, {0, 0, 33, 16}};
    Sprite* sprite = newSprite();
    // Starts from a valid sprite so that each refusal below can be shown to leave it untouched.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 32, 16}, Vector2{0.5f, 0.5f}, 100.0f, 0,
                                   kSpriteMeshTight, Vector4{0, 0, 0, 0}));
    const size_t vertexCount = sprite->getRenderData().vertices.size();
    for (const Rect& rect : refused) {
        // A new capture for each rectangle, otherwise the first report would satisfy the check for
        // the rest.
        ReportCapture reports;
        EXPECT_FALSE(sprite->initialize(texture, rect, Vector2{0.5f, 0.5f}, 100.0f, 0, kSpriteMeshTight,
                                        Vector4{0, 0, 0, 0}))
            << rect.x << "," << rect.y << "," << rect.width << "," << rect.height;
        EXPECT_TRUE(reports.contains("does not lie inside its 32 x 16 texture")) << rect.x;
        // The sprite keeps what it had.
        EXPECT_EQ(sprite->rect.width, 32.0f);
        EXPECT_EQ(sprite->getRenderData().vertices.size(), vertexCount);
    }
    ReportCapture reports;
    // The rectangle is valid here, so the single report has to come from the scale of zero, which
    // positions cannot be divided by.
    EXPECT_FALSE(sprite->initialize(texture, Rect{0, 0, 8, 8}, Vector2{0, 0}, 0.0f, 0, kSpriteMeshQuad,
                                    Vector4{0, 0, 0, 0}));
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(SpriteTestWorld, ATightMeshCoversEveryOpaquePixelAndItsUvsFollowThePositions) {
    Texture2D* texture = newTexture(32, 32, spriteTestInDisc);
    Sprite* sprite = newSprite();
    // At 16 pixels per unit the texture spans -1 to 1 in both directions around the pivot.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 16.0f, 1,
                                   kSpriteMeshTight, Vector4{0, 0, 0, 0}));
    const SpriteRenderData& data = sprite->getRenderData();
    // Asserted first because a fallback quad would cover each pixel as well and make the coverage
    // loop prove nothing.
    ASSERT_NE(data.flags & kSpriteFlagTightMesh, 0u);
    ASSERT_GE(data.indices.size(), 3u);
    ASSERT_EQ(data.indices.size() % 3, 0u);
    // The tight mesh is smaller than the quad and keeps its triangles within the texture.
    EXPECT_LT(data.textureRect.width, 32.0f);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            // Transparent pixels are skipped: the mesh may cover some of them, but must not miss
            // an opaque one.
            if (!spriteTestInDisc(x, y)) {
                continue;
            }
            // The pixel centre in sprite units (pivot at the centre of the rectangle).
            const Vector2 p{(x + 0.5f - 16.0f) / 16.0f, (y + 0.5f - 16.0f) / 16.0f};
            bool covered = false;
            // Indices are taken three at a time, and the search ends at the first triangle that
            // holds the point.
            for (size_t i = 0; i + 2 < data.indices.size() && !covered; i += 3) {
                covered = spriteTestInTriangle(p, data.vertices[data.indices[i]].position,
                                               data.vertices[data.indices[i + 1]].position,
                                               data.vertices[data.indices[i + 2]].position);
            }
            EXPECT_TRUE(covered) << x << "," << y;
        }
    }
    sprite->getRenderData().updateUvs();
    for (const SpriteVertex& v : data.vertices) {
        // Turns a position back into pixels and divides by the texture size: x = 0.5 gives (8 +
        // 16) / 32 = 0.75. UVs stay relative to the whole texture, although the mesh covers only
        // part of it.
        EXPECT_NEAR(v.uv.x, (v.position.x * 16.0f + 16.0f) / 32.0f, 1e-5f);
        EXPECT_NEAR(v.uv.y, (v.position.y * 16.0f + 16.0f) / 32.0f, 1e-5f);
    }
}

TEST_F(SpriteTestWorld, ATightMeshFallsBackToTheQuadOnceTheCpuPixelsAreDropped) {
    Texture2D* texture = newTexture(32, 32, spriteTestInDisc);
    // The second argument drops the CPU copy of the pixels. It has to happen before initialize,
    // which needs readable alpha to build a tight mesh.
    texture->apply(false, true);
    Sprite* sprite = newSprite();
    // Losing the pixels is not an error: initialize still succeeds and gives a usable quad.
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 16.0f, 1,
                                   kSpriteMeshTight, Vector4{0, 0, 0, 0}));
    EXPECT_EQ(sprite->getRenderData().flags & kSpriteFlagTightMesh, 0u);
    EXPECT_EQ(sprite->getRenderData().vertices.size(), 4u);
}

TEST_F(SpriteTestWorld, WithoutATextureTheUvRectanglesAreTheWholeRange) {
    Sprite* sprite = newSprite();
    // The sprite was never initialized, so there is no texture size to divide by and the full
    // range from 0 to 1 stands in.
    const Vector4 uv = sprite->getTextureRectUv();
    const Vector4 inner = sprite->getInnerUv();
    EXPECT_EQ(uv.x, 0.0f);
    EXPECT_EQ(uv.z, 1.0f);
    EXPECT_EQ(inner.y, 0.0f);
    EXPECT_EQ(inner.w, 1.0f);
}

// The base mask 13 sets bits 0, 2 and 3. Flag 2 adds bit 1, giving 15, and flag 0x20 adds bit 5,
// giving 0x2D; together they give 0x2F. Flag 1 is not a request for a channel and must leave 13
// unchanged.
TEST(SpriteChannelsTest, SpriteGeometryHasPositionColourAndUvWithNormalAndTangentOnRequest) {
    const struct {
        uint32_t flags, mask;
    } cases[] = {{0, 13}, {2, 15}, {0x20, 0x2D}, {0x22, 0x2F}, {0x1, 13}};
    for (const auto& c : cases) {
        EXPECT_EQ(spriteVertexChannelMask(c.flags), c.mask) << c.flags;
    }
}

TEST_F(SpriteTestWorld, APolygonPathListStartsAsTheSquareAndChangesPathByPath) {
    PolygonPathList list;
    ASSERT_EQ(list.getPathCount(), 1u);
    const Vector2 square[4] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    ASSERT_EQ(list.getPath(0).size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.getPath(0)[i].x, square[i].x);
        EXPECT_EQ(list.getPath(0)[i].y, square[i].y);
    }
    // An empty list is allowed; the default square is only the starting state and does not come
    // back.
    list.setPathCount(0);
    EXPECT_EQ(list.getPathCount(), 0u);
    PolygonPathList::Path triangle(kMemLabelPolygonPaths);
    triangle.push_back(Vector2{0, 0});
    triangle.push_back(Vector2{1, 0});
    triangle.push_back(Vector2{0, 1});
    // The list is empty, so index 0 equals the count and the path is added instead of being
    // reported.
    list.setPath(0, triangle);
    ASSERT_EQ(list.getPathCount(), 1u);
    EXPECT_EQ(list.getPath(0).size(), 3u);
    list.setPathCount(2);
    {
        ReportCapture reports;
        // With two paths, index 3 would leave a gap. It is reported, and neither the count nor the
        // empty second path changes.
        list.setPath(3, triangle);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(list.getPathCount(), 2u);
        EXPECT_EQ(list.getPath(1).size(), 0u);
    }
    // Growing adds empty paths at the end and keeps the points already stored in path 0.
    list.setPathCount(3);
    EXPECT_EQ(list.getPathCount(), 3u);
    EXPECT_EQ(list.getPath(0).size(), 3u);
    EXPECT_EQ(list.getPath(2).size(), 0u);
    // Replaces all three paths with one. The count is given separately from the array, so only the
    // first two of the four corners are taken.
    list.setSinglePath(square, 2);
    ASSERT_EQ(list.getPathCount(), 1u);
    EXPECT_EQ(list.getPath(0).size(), 2u);
}

TEST_F(SpriteTestWorld, ASpritesOutlineFillsThePathListAndAnOffsetMovesEveryPoint) {
    Texture2D* texture = newTexture(32, 32, spriteTestInDisc);
    Sprite* sprite = newSprite();
    ASSERT_TRUE(sprite->initialize(texture, Rect{0, 0, 32, 32}, Vector2{0.5f, 0.5f}, 16.0f, 1,
                                   kSpriteMeshQuad, Vector4{0, 0, 0, 0}));
    PolygonPathList plain;
    // The sprite has a quad mesh on purpose: the outline must come from the alpha, not from the
    // mesh.
    plain.setFromSpriteOutline(*sprite, Vector2{0, 0}, kSpriteAlphaTolerance, 0.0f, false);
    ASSERT_EQ(plain.getPathCount(), 1u);
    ASSERT_GE(plain.getPath(0).size(), 4u);
    // The disc of radius 10 pixels is about 0.6 units across either way.
    for (const Vector2& p : plain.getPath(0)) {
        // The disc reaches about 10 / 16 = 0.625 units and the quad's corners lie at 1, so a bound
        // of 0.8 leaves room for the outline's slack but rejects the quad.
        EXPECT_LT(std::fabs(p.x), 0.8f);
        EXPECT_LT(std::fabs(p.y), 0.8f);
    }
    PolygonPathList moved;
    moved.setFromSpriteOutline(*sprite, Vector2{0.5f, 0}, kSpriteAlphaTolerance, 0.0f, false);
    ASSERT_EQ(moved.getPathCount(), 1u);
    // Both outlines need the same number of points, because the loop below compares them pairwise
    // by index.
    ASSERT_EQ(moved.getPath(0).size(), plain.getPath(0).size());
    for (size_t i = 0; i < plain.getPath(0).size(); ++i) {
        // The offset is in sprite units and is added to the points after scaling; only x moves
        // here.
        EXPECT_FLOAT_EQ(moved.getPath(0)[i].x, plain.getPath(0)[i].x + 0.5f);
        EXPECT_FLOAT_EQ(moved.getPath(0)[i].y, plain.getPath(0)[i].y);
    }
}

TEST_F(SpriteTestWorld, EveryStoredFieldOfASpriteRoundTripsThroughAPackageInBothByteOrders) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        Sprite* original = newSprite();
        original->setName("leaf");
        // The fields are set directly, without initialize, so no texture is involved and each
        // value is known. Components within a field differ from one another, so a swapped order
        // would show.
        original->rect = Rect{3.0f, 4.0f, 20.0f, 12.0f};
        original->pivotOffset = Vector2{-2.5f, 1.25f};
        original->border = Vector4{1.0f, 2.0f, 3.0f, 4.0f};
        original->pixelsPerUnit = 32.0f;
        original->extrude = 5;
        SpriteRenderData& data = original->getRenderData();
        const Vector3 positions[4] = {
            {-0.5f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}, {-0.5f, -0.25f, 0.0f}, {0.75f, -0.125f, 0.0f}};
        for (const Vector3& position : positions) {
            data.vertices.push_back(SpriteVertex{position, Vector2{0.0f, 0.0f}});
        }
        // Three triangles: an odd count of 16-bit indices is followed by two bytes of padding.
        const uint16_t indices[9] = {0, 1, 2, 2, 1, 3, 3, 1, 0};
        for (const uint16_t index : indices) {
            data.indices.push_back(index);
        }
        data.textureRect = Rect{2.0f, 3.0f, 22.0f, 14.0f};
        data.textureRectOffset = Vector2{-1.0f, -1.0f};
        data.flags = kSpriteFlagTightMesh | kSpriteFlagGeometryGenerated;
        data.uvTransform = Vector4{32.0f, 13.0f, 32.0f, 10.0f};
        // Cleared on purpose: the mark found after reading must then come from the read and not
        // from the stored sprite.
        data.uvDirty = 0;

        const DynamicArray<uint8_t> bytes = writeTexturePackage(*original, bigEndian);
        ReportCapture reports;
        Object* object = readTexturePackageObject(bytes, 1, 31);
        // The checks below use the object, so the test has to stop here if the package gave none.
        ASSERT_NE(object, nullptr);
        // The first message is read only when there is one, because the failure text must not
        // index an empty list.
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        ASSERT_EQ(object->getClassId(), Sprite::kClassId);
        auto* read = static_cast<Sprite*>(object);
        EXPECT_STREQ(read->getName(), "leaf");
        // Compared bit for bit, since a float whose bytes were swapped wrongly or rounded on the
        // way could still look close.
        EXPECT_TRUE(spriteTestSameWords(read->rect, original->rect));
        EXPECT_TRUE(spriteTestSameWords(read->pivotOffset, original->pivotOffset));
        EXPECT_TRUE(spriteTestSameWords(read->border, original->border));
        EXPECT_EQ(read->pixelsPerUnit, 32.0f);
        EXPECT_EQ(read->extrude, 5u);
        const SpriteRenderData& got = read->getRenderData();
        // No texture was assigned, so the reference has to come back null rather than point at
        // some object.
        EXPECT_TRUE(got.texture.isNull());
        ASSERT_EQ(got.vertices.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(got.vertices[i].position, positions[i]) << i;
        }
        ASSERT_EQ(got.indices.size(), 9u);
        for (size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(got.indices[i], indices[i]) << i;
        }
        EXPECT_TRUE(spriteTestSameWords(got.textureRect, data.textureRect));
        EXPECT_TRUE(spriteTestSameWords(got.textureRectOffset, data.textureRectOffset));
        EXPECT_EQ(got.flags, data.flags);
        EXPECT_TRUE(spriteTestSameWords(got.uvTransform, data.uvTransform));
        // UVs are not stored: the read sprite recomputes them before use.
        EXPECT_EQ(got.uvDirty, 1);
        deleteObjectWithoutUnregister(object);
        // The original lives until here because data refers into it during the comparisons above.
        destroyObject(original);
    }
}

TEST_F(SpriteTestWorld, StoredTrianglesThatDoNotFitTheVerticesAreReportedAndDropped) {
    struct Case {
        const char* what;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {"an index past the vertices", {0, 1, 3}},
        {"a partial triangle", {0, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* original = newSprite();
        SpriteRenderData& data = original->getRenderData();
        for (int i = 0; i < 3; ++i) {
            data.vertices.push_back(SpriteVertex{Vector3{static_cast<float>(i), 0.0f, 0.0f}, Vector2{}});
        }
        for (const uint16_t index : c.indices) {
            data.indices.push_back(index);
        }
        // Set before writing, so that finding it cleared after the read shows that the bad
        // geometry was really given up.
        data.flags = kSpriteFlagGeometryGenerated;
        const DynamicArray<uint8_t> bytes = writeTexturePackage(*original);
        ReportCapture reports;
        Object* object = readTexturePackageObject(bytes, 1, 33);
        // Bad geometry does not cost the sprite itself: the object is still made, with a report.
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(reports.contains("do not fit")) << c.what;
        const SpriteRenderData& got = static_cast<Sprite*>(object)->getRenderData();
        // The vertices go together with the indices, though they were sound by themselves, so no
        // half of a mesh remains.
        EXPECT_TRUE(got.vertices.empty());
        EXPECT_TRUE(got.indices.empty());
        EXPECT_EQ(got.flags & kSpriteFlagGeometryGenerated, 0u);
        deleteObjectWithoutUnregister(object);
        destroyObject(original);
    }
}

TEST_F(SpriteTestWorld, TheFlagMarkerIsAnEnabledInactiveComponentOfItsOwnClass) {
    const ClassRecord* record = findClassRecord(FlagMarkerComponent::kClassId);
    ASSERT_NE(record, nullptr);
    // Made through the registry by class id, which tests the registered factory and not just the
    // constructor.
    Object* object = produceObject(FlagMarkerComponent::kClassId, 0, kMemLabelDefault, kCreateRegistered);
    ASSERT_NE(object, nullptr);
    auto* marker = static_cast<FlagMarkerComponent*>(object);
    // The number is written out so that a change to the class constant fails here.
    EXPECT_EQ(marker->getClassId(), 220);
    // Enabled is the component's own starting value. Active is separate and stays false for this
    // marker, which is attached to nothing.
    EXPECT_TRUE(marker->isEnabled());
    EXPECT_FALSE(marker->isActive());
    EXPECT_TRUE(isDerivedFrom(FlagMarkerComponent::kClassId, EnableableComponent::kClassId));
    destroyObject(object);
}

} // namespace vireo
