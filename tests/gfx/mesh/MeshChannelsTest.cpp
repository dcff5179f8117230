// Vertex data and the channel setters: layouts, the vertex limit, shrinking under existing indices, new
// vertices' defaults, channel arrays whose length does not match the vertex count, colour byte orders and
// conversions, bone weights with bone indices outside the bind poses, and the resize rules.
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// x counts up with the vertex while y and z are constant, so a vertex can be recognised by its x,
// and the extent along x follows from the count: 5 vertices span 0 to 4.
std::vector<Vector3> meshChannelsTestPositions(uint32_t count) {
    std::vector<Vector3> positions;
    for (uint32_t i = 0; i < count; ++i) {
        positions.push_back({static_cast<float>(i), 1.0f, -2.0f});
    }
    return positions;
}

} // namespace

TEST(VertexDataTest, LayoutPlacesChannelsInTheirStreamsAtAlignedOffsets) {
    VertexData data;
    // The masks assign channels to streams by bit: 0x23 is bits 0, 1 and 5, and 0x1C is bits 2, 3
    // and 4. The channels asked for below, 0x2F, leave out bit 4, so the second stream names a
    // channel that is not present.
    const uint32_t streams[4] = {0x23, 0x1C, 0, 0};
    // Pairs of format and dimension, one pair for each channel in bit order.
    const uint8_t formats[12] = {0, 3, 0, 3, 2, 4, 0, 2, 0, 2, 0, 4};
    data.resize(3, 0x2F, streams, formats);
    // Two vectors of three floats and one of four: 12 + 12 + 16 = 40 bytes, which also puts the
    // tangent at 24.
    EXPECT_EQ(data.streams[0].stride, 40);
    EXPECT_EQ(data.streams[0].channelMask, 0x23u);
    EXPECT_EQ(data.streams[1].offset, 128u); // 3 x 40 = 120, up to a multiple of 16
    // Four colour bytes followed by two floats make 12. The absent channel takes no room although
    // the stream's mask names it.
    EXPECT_EQ(data.streams[1].stride, 12);
    EXPECT_EQ(data.channels[kVertexChannelTangent].offset, 24);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord0].offset, 4);
    // The last stream is not padded at its end: 3 x 12 = 36 bytes follow directly after offset
    // 128.
    EXPECT_EQ(data.dataSize, 128u + 36u);
    EXPECT_EQ(data.channels[kVertexChannelTexCoord1].dimension, 0);
    EXPECT_TRUE(data.isLayoutConsistent());
}

// The vertex count and channels stay the same across the second resize and only the formats
// change, so the values have to be converted and not just copied.
TEST(VertexDataTest, ResizeConvertsHalfAndByteChannelsToFloats) {
    VertexData data;
    const uint32_t streams[4] = {0x3F, 0, 0, 0};
    const uint8_t compact[12] = {0, 3, 1, 3, 2, 4, 2, 2, 0, 0, 0, 0};
    data.resize(1, 0x0B, streams, compact);
    uint8_t* normal = data.getChannelBegin(kVertexChannelNormal).pointer;
    const uint16_t halves[3] = {0x3C00, 0xC000, 0x3800}; // 1, -2, 0.5
    std::memcpy(normal, halves, 6);
    uint8_t* uv = data.getChannelBegin(kVertexChannelTexCoord0).pointer;
    // Bytes are read as fractions of 255, so 255 becomes 1.0 and 0 stays 0.0.
    uv[0] = 255;
    uv[1] = 0;
    const uint8_t floats[12] = {0, 3, 0, 3, 2, 4, 0, 2, 0, 2, 0, 4};
    data.resize(1, 0x0B, streams, floats);
    // Fetched anew, since the resize changes both the format and the place of the channel.
    const auto* n = reinterpret_cast<const float*>(data.getChannelBegin(kVertexChannelNormal).pointer);
    EXPECT_FLOAT_EQ(n[0], 1.0f);
    EXPECT_FLOAT_EQ(n[1], -2.0f);
    EXPECT_FLOAT_EQ(n[2], 0.5f);
    const auto* u = reinterpret_cast<const float*>(data.getChannelBegin(kVertexChannelTexCoord0).pointer);
    EXPECT_FLOAT_EQ(u[0], 1.0f);
    EXPECT_FLOAT_EQ(u[1], 0.0f);
}

// Tries the first count that is too large and then the last one allowed. The refusal reports once
// and leaves the mesh empty, and it does not stop the next call from succeeding.
TEST(MeshChannelsTest, TheVertexLimitIs65535) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const std::vector<Vector3> positions = meshChannelsTestPositions(65536);
    ReportCapture reports;
    EXPECT_FALSE(mesh.setVertices(positions.data(), 65536));
    EXPECT_EQ(mesh.getVertexCount(), 0u);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(mesh.setVertices(positions.data(), 65535));
    EXPECT_EQ(mesh.getVertexCount(), 65535u);
}

TEST(MeshChannelsTest, ShrinkingBelowAnIndexIsRefusedUntilTheIndicesAreCleared) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const std::vector<Vector3> positions = meshChannelsTestPositions(4);
    ASSERT_TRUE(mesh.setVertices(positions.data(), 4));
    // Index 3 needs four vertices. With three, the valid indices end at 2, so the shrink below
    // would leave this one pointing past the data.
    const uint16_t indices[3] = {1, 2, 3};
    ASSERT_TRUE(mesh.setIndices(indices, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    ReportCapture reports;
    EXPECT_FALSE(mesh.setVertices(positions.data(), 3));
    EXPECT_EQ(mesh.getVertexCount(), 4u);
    // No indices and a count of zero clear the sub-mesh, and after that nothing holds the vertex
    // count up.
    ASSERT_TRUE(mesh.setIndices(nullptr, 0, 0, kMeshTopologyTriangles, kIndices16Bit));
    EXPECT_TRUE(mesh.setVertices(positions.data(), 3));
    // The single report belongs to the refused shrink; clearing and shrinking afterwards add none.
    EXPECT_EQ(reports.count(), 1u);
}

TEST(MeshChannelsTest, GrowingGivesNewVerticesDefaultsAndKeepsTheOldValues) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const std::vector<Vector3> positions = meshChannelsTestPositions(5);
    ASSERT_TRUE(mesh.setVertices(positions.data(), 3));
    const Vector3 normals[3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    ASSERT_TRUE(mesh.setNormals(normals, 3));
    const uint32_t colors[3] = {0x11223344u, 0x55667788u, 0x99AABBCCu};
    ASSERT_TRUE(mesh.setColors32(colors, 3));
    ASSERT_TRUE(mesh.setVertices(positions.data(), 5));
    const StridedChannel n = mesh.getChannelBegin(kVertexChannelNormal);
    // Vertex 2 existed before the growth and keeps its normal (0, 0, 1). Vertex 4 is new and gets
    // a zero normal, not an up vector.
    EXPECT_EQ(reinterpret_cast<const float*>(n.pointer + 2 * n.stride)[2], 1.0f);
    EXPECT_EQ(reinterpret_cast<const float*>(n.pointer + 4 * n.stride)[1], 0.0f);
    // One entry per vertex after the growth: the call is given no length, so the array must be
    // large enough. New vertices read back as opaque white.
    uint32_t read[5] = {};
    mesh.getColors32(read);
    EXPECT_EQ(read[1], 0x55667788u);
    EXPECT_EQ(read[3], 0xFFFFFFFFu);
    // Setting the vertices also refreshed the bounds: x now runs from 0 to 4, half of which is 2.
    EXPECT_FLOAT_EQ(mesh.localBounds.extent.x, 2.0f);
}

TEST(MeshChannelsTest, ChannelArraysOfTheWrongLengthAreRefusedAndNullRemovesTheChannel) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const std::vector<Vector3> positions = meshChannelsTestPositions(3);
    ASSERT_TRUE(mesh.setVertices(positions.data(), 3));
    const Vector3 normals[3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh.setNormals(normals, 3));
    const Vector2 uvs[2] = {{0, 0}, {1, 1}};
    const Vector4 tangents[2] = {};
    const uint32_t colors[4] = {};
    ReportCapture reports;
    // An existing channel with a wrong length is refused and not removed. Only a null array with a
    // count of zero takes a channel away.
    EXPECT_FALSE(mesh.setNormals(normals, 2));
    EXPECT_FALSE(mesh.setUVs(0, uvs, 2));
    EXPECT_FALSE(mesh.setUVs(1, uvs, 2));
    EXPECT_FALSE(mesh.setTangents(tangents, 2));
    EXPECT_FALSE(mesh.setColors32(colors, 4));
    EXPECT_EQ(reports.count(), 5u);
    // Messages 1 and 2 come from the two texture coordinate sets, and their text must tell the
    // sets apart.
    EXPECT_NE(reports.messages[1], reports.messages[2]);
    EXPECT_EQ(mesh.getChannelMask(), kChannelMaskPosition | kChannelMaskNormal);
    EXPECT_TRUE(mesh.setNormals(nullptr, 0));
    EXPECT_EQ(mesh.getChannelMask(), kChannelMaskPosition);
    // An absent channel has a null begin and a null end, so a loop from one to the other does
    // nothing.
    EXPECT_EQ(mesh.getChannelBegin(kVertexChannelTangent).pointer, nullptr);
    EXPECT_EQ(mesh.getChannelEnd(kVertexChannelTangent).pointer, nullptr);
}

TEST(MeshChannelsTest, BoneWeightsNeedOneRecordPerVertexAndBonesInsideTheBindPoses) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    const std::vector<Vector3> positions = meshChannelsTestPositions(2);
    ASSERT_TRUE(mesh.setVertices(positions.data(), 2));
    Matrix4x4 poses[2];
    poses[0].setIdentity();
    poses[1].setIdentity();
    mesh.setBindPoses(poses, 2);
    // The second record puts half its weight on bone 2, while two bind poses allow only bones 0
    // and 1. The bind poses therefore have to be set before the weights.
    const BoneWeights4 weights[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}}};
    ReportCapture reports;
    EXPECT_FALSE(mesh.setBoneWeights(weights, 1));
    EXPECT_FALSE(mesh.setBoneWeights(weights, 2)); // bone 2 of two bind poses
    EXPECT_EQ(reports.count(), 2u);
    // A refused array is not kept in part, even though its first record was valid.
    EXPECT_TRUE(mesh.boneWeights.empty());
    const BoneWeights4 good[2] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}}};
    EXPECT_TRUE(mesh.setBoneWeights(good, 2));
    EXPECT_EQ(mesh.boneWeights.size(), 2u);
    // Skinned meshes keep the skinned channels in a stream of their own.
    EXPECT_EQ(mesh.vertexData.streams[0].channelMask, kChannelMaskPosition);
    // Growing the mesh extends the bone weights along with it, and the new records have zero
    // weights.
    ASSERT_TRUE(mesh.setVertices(meshChannelsTestPositions(4).data(), 4));
    EXPECT_EQ(mesh.boneWeights.size(), 4u);
    EXPECT_EQ(mesh.boneWeights[3].weight[0], 0.0f);
    EXPECT_TRUE(mesh.setBoneWeights(nullptr, 0));
    EXPECT_TRUE(mesh.boneWeights.empty());
}

TEST(MeshChannelsTest, ColoursKeepTheirCanonicalOrderAcrossTheDeviceSwap) {
    // The flag is global to the process, so it is cleared again further down. It has to be set
    // before the colours are stored for them to be swapped on the way in.
    getGraphicsCaps().swapsVertexColorRedBlue = 1;
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(mesh.setVertices(meshChannelsTestPositions(1).data(), 1));
    const uint32_t color = 0x44332211u; // bytes 11 22 33 44
    ASSERT_TRUE(mesh.setColors32(&color, 1));
    EXPECT_EQ(mesh.coloursSwizzled, 1);
    // Red and blue change places: 11 22 33 44 is held as 33 22 11 44. Reading through getColors32
    // undoes the swap, so callers see one order whatever the device wants.
    const uint8_t* stored = mesh.getChannelBegin(kVertexChannelColor).pointer;
    EXPECT_EQ(stored[0], 0x33);
    EXPECT_EQ(stored[2], 0x11);
    uint32_t read = 0;
    mesh.getColors32(&read);
    EXPECT_EQ(read, color);
    getGraphicsCaps().swapsVertexColorRedBlue = 0;
    mesh.syncColorByteOrder();
    EXPECT_EQ(mesh.coloursSwizzled, 0);
    // The same pointer is read again on purpose: the bytes are turned round where they lie,
    // without a new allocation.
    EXPECT_EQ(stored[0], 0x11);

    // Float colours are stored as bytes, so values outside 0 to 1 are clamped, and 0.5 x 255 =
    // 127.5 is rounded up to 128.
    const float floats[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    ASSERT_TRUE(mesh.setColors(floats, 1));
    float back[4] = {};
    mesh.getColors(back);
    EXPECT_FLOAT_EQ(back[0], 1.0f);
    EXPECT_FLOAT_EQ(back[1], 0.0f);
    EXPECT_FLOAT_EQ(back[2], 128.0f / 255.0f);
}

TEST(MeshChannelsTest, ResizeVerticesReportsTheAddedChannelsAndKeepsAMatchingLayout) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    ASSERT_TRUE(mesh.setVertices(meshChannelsTestPositions(3).data(), 3));
    const uint8_t* before = mesh.vertexData.data;
    // Nothing to add and the same count: the call returns an empty mask and keeps the very same
    // memory, so pointers into it remain valid.
    EXPECT_EQ(mesh.resizeVerticesWithDefaults(3, kChannelMaskPosition), 0u);
    EXPECT_EQ(mesh.vertexData.data, before);
    // The result holds just the channels that are new: 0x0B without the position bit already
    // present is 0x0A. In the same way 0x1B later yields only 0x10.
    EXPECT_EQ(mesh.resizeVerticesWithDefaults(3, 0x0B), 0x0Au);
    Vector3 positions[3];
    mesh.copyPositions(positions);
    EXPECT_FLOAT_EQ(positions[2].x, 2.0f);
    mesh.initializeVertices(0, 3, kChannelMaskUV0);
    ASSERT_TRUE(mesh.setUVs(0, std::vector<Vector2>{{1, 2}, {3, 4}, {5, 6}}.data(), 3));
    EXPECT_EQ(mesh.resizeVerticesWithDefaults(3, 0x1B), 0x10u);
    // The arguments are a first vertex and a count, so this fills vertices 1 and 2. The second
    // texture coordinate set takes its starting values from the first, which is why vertex 2 reads
    // back 6.
    mesh.initializeVertices(1, 2, kChannelMaskUV1);
    const StridedChannel uv1 = mesh.getUVBegin(1);
    EXPECT_FLOAT_EQ(reinterpret_cast<const float*>(uv1.pointer + 2 * uv1.stride)[1], 6.0f);
}

} // namespace vireo
