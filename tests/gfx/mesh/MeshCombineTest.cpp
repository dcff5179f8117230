// Combining meshes: vertex concatenation with transforms, merged and per-instance sub-meshes, winding under
// mirroring transforms, lightmap remapping of the second UV set, defaults for missing channels, skin data
// with shifted bone indices, strips written as triangle lists, and the refusals that leave the
// destination unchanged.
#include "gfx/mesh/MeshCombine.h"

#include "gfx/mesh/MeshTestMeshes.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {

namespace {

Matrix4x4 translation(float x, float y, float z) {
    Matrix4x4 m;
    m.setIdentity();
    m.setTranslation({x, y, z});
    return m;
}

Matrix4x4 scaling(float x, float y, float z) {
    Matrix4x4 m;
    m.setIdentity();
    m.setScale({x, y, z});
    return m;
}

// Reads the indices back as 32-bit values in mesh-wide vertex numbers, so lists from different
// meshes or sub-meshes can be compared directly.
std::vector<uint32_t> subMeshIndices(const Mesh& mesh, int32_t s) {
    std::vector<uint32_t> out;
    mesh.getSubMeshIndices(out, s);
    return out;
}

// Steps by the channel's stride because a vertex's channels may be interleaved, and copies with
// memcpy so the vertex data needs no particular alignment. The channel must be present and v below
// the vertex count, as neither is checked here.
Vector3 channelVector3(const Mesh& mesh, int channel, uint32_t v) {
    const StridedChannel c = mesh.getChannelBegin(channel);
    Vector3 out;
    std::memcpy(&out, c.pointer + static_cast<size_t>(v) * c.stride, 12);
    return out;
}

// Works like channelVector3 but for the two floats of a UV set. The set has to exist in the mesh,
// so the lightmap test asserts the channel mask before calling this.
Vector2 uvAt(const Mesh& mesh, int set, uint32_t v) {
    const StridedChannel c = mesh.getUVBegin(set);
    Vector2 out;
    std::memcpy(&out, c.pointer + static_cast<size_t>(v) * c.stride, 8);
    return out;
}

} // namespace

// gtest constructs a new fixture for each test, so a test may change the cube or fill the
// destination without affecting the next one.
class MeshCombineTest : public testing::Test {
protected:
    void SetUp() override {
        buildMeshTestCube(cube);
        cube.setName("cube");
        destination.setName("combined");
    }
    // Both entries point at the same cube, so a change made to the cube before combining shows in
    // both instances. The first keeps the default transform, which leaves its vertices in place,
    // and only the second gets the given one.
    std::vector<MeshCombineEntry> twoCubes(const Matrix4x4& second) {
        MeshCombineEntry a;
        a.mesh = &cube;
        MeshCombineEntry b = a;
        b.transform = second;
        return {a, b};
    }

    Mesh cube{kMemLabelMeshData, kCreateRegistered};
    Mesh destination{kMemLabelMeshData, kCreateRegistered};
};

TEST_F(MeshCombineTest, MergingTwoCubesGivesOneSubMeshWithTheSecondOffsetByItsVertices) {
    ASSERT_TRUE(combineMeshes(twoCubes(translation(3, 0, 0)), destination, true, true));
    EXPECT_EQ(destination.getVertexCount(), 48u);
    ASSERT_EQ(destination.getSubMeshCount(), 1);
    const std::vector<uint32_t> indices = subMeshIndices(destination, 0);
    const std::vector<uint32_t> cubeIndices = subMeshIndices(cube, 0);
    ASSERT_EQ(indices.size(), 72u);
    // The cube has 24 vertices and 36 indices. The second instance's indices follow the first's
    // and are raised by 24, so indices[36] is cubeIndices[0] + 24.
    for (size_t k = 0; k < 36; ++k) {
        EXPECT_EQ(indices[k], cubeIndices[k]);
        EXPECT_EQ(indices[36 + k], cubeIndices[k] + 24);
    }
    // Vertex 24 of the result is vertex 0 of the second instance.
    const Vector3 moved = channelVector3(destination, kVertexChannelPosition, 24);
    const Vector3 original = channelVector3(cube, kVertexChannelPosition, 0);
    EXPECT_FLOAT_EQ(moved.x, original.x + 3.0f);
    // The bounds must cover both cubes after the transform. The cube spans -0.5 to 0.5 in x and
    // its moved copy 2.5 to 3.5, so the union runs from -0.5 to 3.5, with centre 1.5 and
    // half-width 2.
    EXPECT_FLOAT_EQ(destination.localBounds.center.x, 1.5f);
    EXPECT_FLOAT_EQ(destination.localBounds.extent.x, 2.0f);
    // Combining replaces the mesh data but keeps the destination's own name and does not take over
    // "cube".
    EXPECT_STREQ(destination.getName(), "combined");
}

TEST_F(MeshCombineTest, WithoutMergingEachInstanceGetsItsOwnSubMesh) {
    ASSERT_TRUE(combineMeshes(twoCubes(translation(3, 0, 0)), destination, false, true));
    ASSERT_EQ(destination.getSubMeshCount(), 2);
    const std::vector<uint32_t> first = subMeshIndices(destination, 0);
    const std::vector<uint32_t> second = subMeshIndices(destination, 1);
    ASSERT_EQ(first.size(), 36u);
    ASSERT_EQ(second.size(), 36u);
    for (size_t k = 0; k < 36; ++k) {
        // Both sub-meshes index one shared vertex buffer, so the second still needs the shift by
        // 24 even though it has its own index range.
        EXPECT_EQ(second[k], first[k] + 24);
    }
}

TEST_F(MeshCombineTest, WithoutTransformsPositionsAreCopied) {
    // With the last argument false the translation by 3 is ignored. Were it applied, vertex 24
    // would have x = original.x + 3.
    ASSERT_TRUE(combineMeshes(twoCubes(translation(3, 0, 0)), destination, true, false));
    const Vector3 copied = channelVector3(destination, kVertexChannelPosition, 24);
    const Vector3 original = channelVector3(cube, kVertexChannelPosition, 0);
    EXPECT_FLOAT_EQ(copied.x, original.x);
}

TEST_F(MeshCombineTest, AMirroringTransformReversesTheWindingOfItsTriangles) {
    ASSERT_TRUE(combineMeshes(twoCubes(scaling(-1, 1, 1)), destination, true, true));
    const std::vector<uint32_t> indices = subMeshIndices(destination, 0);
    ASSERT_EQ(indices.size(), 72u);
    // The instance's whole index list is reversed, which flips each triangle and also puts the
    // triangles in reverse order. Triangle 0 of the cube lands in slot 11, so indices[69] is
    // kept[2] + 24 and indices[71] is kept[0] + 24.
    for (uint32_t t = 0; t < 12; ++t) {
        const uint32_t* kept = &indices[3 * t];
        const uint32_t* mirrored = &indices[36 + 3 * (11 - t)];
        EXPECT_EQ(mirrored[0], kept[2] + 24);
        EXPECT_EQ(mirrored[1], kept[1] + 24);
        EXPECT_EQ(mirrored[2], kept[0] + 24);
    }
    // The mirrored normals still point out of the faces: x flips with the positions.
    EXPECT_FLOAT_EQ(channelVector3(destination, kVertexChannelNormal, 24).x, -1.0f);
}

TEST_F(MeshCombineTest, NormalsStayUnitUnderUniformAndNonUniformScale) {
    // Either scale would change the length of normals if they were only multiplied by it; a
    // uniform scale of 2 would give length 2. Each pass combines into the same destination and
    // replaces the previous result.
    for (const Matrix4x4& second : {scaling(2, 2, 2), scaling(1, 4, 0.5f)}) {
        ASSERT_TRUE(combineMeshes(twoCubes(second), destination, true, true));
        // Only the second instance is scaled, so the check starts at its first vertex.
        for (uint32_t v = 24; v < 48; ++v) {
            const Vector3 n = channelVector3(destination, kVertexChannelNormal, v);
            EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f) << v;
            const Vector3 original = channelVector3(cube, kVertexChannelNormal, v - 24);
            // Two unit vectors with a dot product above 0.99 point in nearly the same direction,
            // so this catches normals that are unit length but turned or flipped.
            EXPECT_GT(n.x * original.x + n.y * original.y + n.z * original.z, 0.99f) << v;
        }
    }
}

TEST_F(MeshCombineTest, ALightmapScaleOffsetRemapsTheSecondUVSet) {
    std::vector<MeshCombineEntry> instances = twoCubes(translation(0, 0, 0));
    // The first two numbers scale u and v, the last two are added. UV (1, 1) becomes (1 * 0.5 +
    // 0.5, 1 * 0.5 + 0) = (1, 0.5).
    instances[1].lightmapScaleOffset = {0.5f, 0.5f, 0.5f, 0.0f};
    ASSERT_TRUE(combineMeshes(instances, destination, true, true));
    // The second set is created because an instance asks for a remap. In the next test no instance
    // does, and the expected mask there has no UV1.
    ASSERT_NE(destination.getChannelMask() & kChannelMaskUV1, 0u);
    // Corner 2 of the first face has UV (1, 1); the cube has no second set, so its first is remapped.
    EXPECT_FLOAT_EQ(uvAt(destination, 1, 24 + 2).x, 1.0f);
    EXPECT_FLOAT_EQ(uvAt(destination, 1, 24 + 2).y, 0.5f);
    // The first instance has the default scale and offset, so its UV reaches the second set
    // unchanged.
    EXPECT_FLOAT_EQ(uvAt(destination, 1, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(uvAt(destination, 1, 2).y, 1.0f);
}

TEST_F(MeshCombineTest, ChannelsASourceLacksGetTheirDefaults) {
    Mesh bare(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestCube(bare, false);
    const uint32_t red[24] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu,
                              0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu,
                              0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu,
                              0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    ASSERT_TRUE(cube.setColors32(red, 24));
    // This tangent differs from the default (1, 0, 0, 1) in x, z and w, so a default written over
    // real data would be noticed.
    std::vector<Vector4> tangents(24, Vector4{0.0f, 0.0f, 1.0f, -1.0f});
    ASSERT_TRUE(cube.setTangents(tangents.data(), 24));
    MeshCombineEntry a;
    a.mesh = &cube;
    MeshCombineEntry b;
    b.mesh = &bare;
    ASSERT_TRUE(combineMeshes({a, b}, destination, true, true));
    // The result has the union of the sources' channels. Colours and tangents are there because
    // the first cube has them, even though the second does not.
    EXPECT_EQ(destination.getChannelMask(), kChannelMaskPosition | kChannelMaskNormal | kChannelMaskColor |
                                                kChannelMaskUV0 | kChannelMaskTangent);
    std::vector<uint32_t> colors(48);
    destination.getColors32(colors.data());
    EXPECT_EQ(colors[0], 0xFF0000FFu);
    // Vertex 30 is vertex 6 of the bare cube (24 + 6), so this and the following checks see
    // defaults: white, normal (0, 1, 0) and tangent (1, 0, 0, 1).
    EXPECT_EQ(colors[30], 0xFFFFFFFFu);
    const Vector3 normal = channelVector3(destination, kVertexChannelNormal, 30);
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.x, 0.0f);
    const StridedChannel t = destination.getChannelBegin(kVertexChannelTangent);
    Vector4 tangent;
    std::memcpy(&tangent, t.pointer + 30u * t.stride, 16);
    EXPECT_EQ(tangent.x, 1.0f);
    EXPECT_EQ(tangent.w, 1.0f);
    // Vertex 3 belongs to the first cube and must keep its own tangent.
    std::memcpy(&tangent, t.pointer + 3u * t.stride, 16);
    EXPECT_EQ(tangent.z, 1.0f);
    EXPECT_EQ(tangent.w, -1.0f);
}

TEST_F(MeshCombineTest, SkinDataAreConcatenatedWithBoneIndicesShiftedPastEarlierBindPoses) {
    Mesh twoBones(kMemLabelMeshData, kCreateRegistered), threeBones(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestCube(twoBones);
    buildMeshTestCube(threeBones);
    Matrix4x4 poses[3];
    for (int i = 0; i < 3; ++i) {
        poses[i] = translation(static_cast<float>(i), 0, 0);
    }
    // The first mesh takes only poses 0 and 1, the second all three, so the combined list is 0, 1,
    // 0, 1, 2.
    twoBones.setBindPoses(poses, 2);
    threeBones.setBindPoses(poses, 3);
    std::vector<BoneWeights4> weights(24, BoneWeights4{{0.75f, 0.25f, 0, 0}, {1, 0, 0, 0}});
    ASSERT_TRUE(twoBones.setBoneWeights(weights.data(), 24));
    // The weights are reused with bone indices 2 and 1. Index 2 is valid only in the mesh with
    // three bind poses, so this must come after the first mesh has taken its weights.
    for (BoneWeights4& w : weights) {
        w.boneIndex[0] = 2;
        w.boneIndex[1] = 1;
    }
    ASSERT_TRUE(threeBones.setBoneWeights(weights.data(), 24));
    // Only the second mesh has bone ids. The result still needs one per bind pose, so the first
    // mesh's two slots are filled with 0 and the id 7 lands at index 2.
    threeBones.boneIds.pushBack(7);
    threeBones.boneIds.pushBack(8);
    threeBones.boneIds.pushBack(9);
    twoBones.extraBoneId = 41;
    MeshCombineEntry a;
    a.mesh = &twoBones;
    MeshCombineEntry b;
    b.mesh = &threeBones;
    ASSERT_TRUE(combineMeshes({a, b}, destination, true, true));
    ASSERT_EQ(destination.bindPoses.size(), 5u);
    // The last pose is the second mesh's pose 2, a translation by 2 in x, and element 12 of the
    // matrix holds that x.
    EXPECT_EQ(destination.bindPoses[4].m[12], 2.0f);
    ASSERT_EQ(destination.boneWeights.size(), 48u);
    EXPECT_EQ(destination.boneWeights[0].boneIndex[0], 1);
    // The first mesh has two bind poses, so the second's bone indices move up by two: 2 becomes 4
    // and 1 becomes 3. The weights themselves do not change.
    EXPECT_EQ(destination.boneWeights[24].boneIndex[0], 4);
    EXPECT_EQ(destination.boneWeights[24].boneIndex[1], 3);
    EXPECT_EQ(destination.boneWeights[24].weight[0], 0.75f);
    ASSERT_EQ(destination.boneIds.size(), 5u);
    EXPECT_EQ(destination.boneIds[0], 0u);
    EXPECT_EQ(destination.boneIds[2], 7u);
    EXPECT_EQ(destination.extraBoneId, 41u);
    EXPECT_TRUE(destination.validateLoadedData());
}

TEST_F(MeshCombineTest, StripsAreWrittenAsTheirLongerTriangleLists) {
    Mesh strip(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestCube(strip);
    // Six strip indices with no repeated neighbours give four triangles, hence 12 list indices per
    // instance and 24 in the result.
    const uint16_t indices[6] = {0, 1, 3, 2, 4, 5};
    ASSERT_TRUE(strip.setIndices(indices, 6, 0, kMeshTopologyTriangleStrip, kIndices16Bit));
    MeshCombineEntry a;
    a.mesh = &strip;
    MeshCombineEntry b = a;
    ASSERT_TRUE(combineMeshes({a, b}, destination, true, true));
    // The expected list comes from the source mesh's own strip expansion, so the test requires the
    // two to agree on winding and order.
    std::vector<uint32_t> triangles;
    strip.getSubMeshTriangles(triangles, 0);
    ASSERT_EQ(triangles.size(), 12u);
    const std::vector<uint32_t> combined = subMeshIndices(destination, 0);
    ASSERT_EQ(combined.size(), 24u);
    for (size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(combined[12 + k], triangles[k] + 24);
    }
}

TEST_F(MeshCombineTest, NullMeshesAndSubMeshesOutOfRangeAreWarnedAboutAndSkipped) {
    std::vector<MeshCombineEntry> instances = twoCubes(translation(3, 0, 0));
    MeshCombineEntry none;
    MeshCombineEntry pastEnd;
    pastEnd.mesh = &cube;
    pastEnd.subMeshIndex = 1;
    // The list is now cube, null, out of range, cube. Reports number entries by their place in
    // this list, so the null mesh is instance 1. The last cube must still combine as if the two
    // entries between were absent.
    instances.insert(instances.begin() + 1, {none, pastEnd});
    ReportCapture reports;
    ASSERT_TRUE(combineMeshes(instances, destination, true, true));
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_TRUE(reports.contains("instance 1"));
    EXPECT_TRUE(reports.contains("sub-mesh index 1"));
    EXPECT_EQ(destination.getVertexCount(), 48u);
    EXPECT_EQ(subMeshIndices(destination, 0).size(), 72u);
}

// Every refusal is reported once and leaves the destination as it was.
TEST_F(MeshCombineTest, RefusedCombinationsLeaveTheDestinationUnchanged) {
    // The destination starts with known contents, so each refusal can be checked against the
    // cube's 24 vertices and its indices.
    buildMeshTestCube(destination);
    Mesh unreadable(kMemLabelMeshData, kCreateRegistered);
    buildMeshTestCube(unreadable);
    unreadable.isReadable = 0;
    // One large source would still fit 16-bit indices (24 + 40000 = 40024), but the list below
    // uses it twice, and 24 + 80000 = 80024 does not.
    std::vector<Vector3> many(40000, Vector3{0, 0, 0});
    Mesh large(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(large.setVertices(many.data(), 40000));
    struct Refusal {
        Mesh* source;
        const char* fragment;
    };
    for (const Refusal& refusal : {Refusal{&destination, "cannot also be a source"},
                                   Refusal{&unreadable, "not readable"}, Refusal{&large, "16-bit"}}) {
        MeshCombineEntry a;
        a.mesh = &cube;
        MeshCombineEntry b;
        b.mesh = refusal.source;
        // The offending source appears twice, yet only one report is expected per refusal.
        MeshCombineEntry c = b;
        // Declared inside the loop so the count starts at zero for each case.
        ReportCapture reports;
        EXPECT_FALSE(combineMeshes({a, b, c}, destination, true, true));
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains(refusal.fragment)) << refusal.fragment;
        EXPECT_EQ(destination.getVertexCount(), 24u);
        EXPECT_EQ(subMeshIndices(destination, 0), subMeshIndices(cube, 0));
    }
    // Done after the loop because it changes the destination for the rest of the test. Inside the
    // loop it would give every case a second reason to be refused.
    destination.isReadable = 0;
    ReportCapture reports;
    EXPECT_FALSE(combineMeshes(twoCubes(translation(1, 0, 0)), destination, true, true));
    // The message names the destination by the name SetUp gave it, which filling it with the cube
    // did not change.
    EXPECT_TRUE(reports.contains("'combined' is not readable"));
    EXPECT_EQ(destination.getVertexCount(), 24u);
}

} // namespace vireo
