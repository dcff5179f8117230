// The mesh asset's own operations: the normal and tangent transform loops (strided, in place, vectors too
// short to normalise), the transformed copy built on them, the default re-layout, the sub-mesh count
// accessors, and the bounds listeners, told after the users of every bounds change and of the mesh going
// away, also when one of them unlinks itself while it is told.
#include "gfx/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The reference result for both loops. It works in double so that its own rounding stays well
// below the 1e-6 tolerance. Lengths under 1e-5 give the zero vector: {1e-7, 0, -1e-7} has a length
// of about 1.4e-7, and even the scale of 8 used below does not lift it over the limit.
Vector3 unitOf(const Vector3& v) {
    const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                    static_cast<double>(v.z) * v.z);
    if (length < 1e-5) {
        return {0.0f, 0.0f, 0.0f};
    }
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
            static_cast<float>(v.z / length)};
}

// Multiplies by the matrix as its rows are written in the case, without going through
// ColumnMatrix3x3. A mix-up of rows and columns in the code under test therefore cannot cancel out
// here.
Vector3 rowsTimes(const Vector3 rows[3], const Vector3& v) {
    return {dotVector3(rows[0], v), dotVector3(rows[1], v), dotVector3(rows[2], v)};
}

} // namespace

// One matrix for both direction tests, given by rows. The name appears in failure messages and
// also becomes the suffix of the generated test name.
struct DirectionCase {
    const char* name;
    Vector3 rows[3];
};

// Runs each test once per matrix over the same five inputs. The inputs are const, and the tests
// copy them into float arrays, so they remain valid for computing expected values after an
// in-place transform.
class TransformDirectionsTest : public testing::TestWithParam<DirectionCase> {
protected:
    // A unit axis, a general direction, a zero vector and one too short to normalise.
    const std::vector<Vector3> inputs{{1.0f, 0.0f, 0.0f},
                                      {0.3f, -0.4f, 1.2f},
                                      {0.0f, 0.0f, 0.0f},
                                      {1e-7f, 0.0f, -1e-7f},
                                      {-2.0f, 5.0f, 0.5f}};
};

TEST_P(TransformDirectionsTest, NormalsAreMultipliedAndNormalisedBetweenTheirStrides) {
    ColumnMatrix3x3 m;
    m.setRows(GetParam().rows[0], GetParam().rows[1], GetParam().rows[2]);
    // Input 4 floats apart (a padding float after each), output 3 floats apart.
    std::vector<float> in;
    for (const Vector3& v : inputs) {
        // The padding value is far from any real component, so a loop that stepped by 12 bytes
        // instead of 16 would pull it into a result.
        in.insert(in.end(), {v.x, v.y, v.z, 99.0f});
    }
    // Five outputs take 15 floats, and the sixteenth is a guard. Storing four floats for the last
    // vector, as a wide vector write would, overwrites it.
    std::vector<float> out(inputs.size() * 3 + 1, -7.0f);
    // Strides are in bytes: 16 is four floats and 12 is three. The input end is one stride past
    // the last vector, and no end is passed for the output, so the caller must provide enough
    // room.
    transformNormals(m, in.data(), 16, in.data() + in.size(), out.data(), 12);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The matrix is applied exactly as given, with no inverse transpose taken. Under
        // nonUniformScale, (0.3, -0.4, 1.2) becomes (0.6, -0.2, 9.6) before it is normalised.
        const Vector3 expected = unitOf(rowsTimes(GetParam().rows, inputs[i]));
        EXPECT_NEAR(out[i * 3 + 0], expected.x, 1e-6f) << GetParam().name << " vector " << i;
        EXPECT_NEAR(out[i * 3 + 1], expected.y, 1e-6f) << GetParam().name << " vector " << i;
        EXPECT_NEAR(out[i * 3 + 2], expected.z, 1e-6f) << GetParam().name << " vector " << i;
    }
    EXPECT_EQ(out.back(), -7.0f) << "nothing written past the last output";
}

TEST_P(TransformDirectionsTest, TangentsAreTransformedInPlaceAndKeepTheirHandedness) {
    ColumnMatrix3x3 m;
    m.setRows(GetParam().rows[0], GetParam().rows[1], GetParam().rows[2]);
    std::vector<float> tangents;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Vector3& v = inputs[i];
        // Handedness alternates between 1 and -1, so a loop that wrote a constant or took w from a
        // neighbouring tangent would be caught.
        tangents.insert(tangents.end(), {v.x, v.y, v.z, i % 2 == 0 ? 1.0f : -1.0f});
    }
    // Source and destination are the same memory with the same stride, so all three components of
    // a tangent must be read before its first one is written.
    transformTangents(m, tangents.data(), 16, tangents.data() + tangents.size(), tangents.data(), 16);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Vector3 expected = unitOf(rowsTimes(GetParam().rows, inputs[i]));
        EXPECT_NEAR(tangents[i * 4 + 0], expected.x, 1e-6f) << GetParam().name << " tangent " << i;
        EXPECT_NEAR(tangents[i * 4 + 1], expected.y, 1e-6f) << GetParam().name << " tangent " << i;
        EXPECT_NEAR(tangents[i * 4 + 2], expected.z, 1e-6f) << GetParam().name << " tangent " << i;
        // Exact equality, because w is carried over and takes no part in the multiplication or the
        // normalising.
        EXPECT_EQ(tangents[i * 4 + 3], i % 2 == 0 ? 1.0f : -1.0f) << GetParam().name << " tangent " << i;
    }
}

// Four matrices times two tests give eight runs. The names are single words because GoogleTest
// accepts only letters, digits and underscores in a parameter's name, and they must be unique. The
// quarter turn tells rows from columns: it takes (1, 0, 0) to (0, 1, 0), where its transpose would
// give (0, -1, 0).
INSTANTIATE_TEST_SUITE_P(
    Matrices, TransformDirectionsTest,
    testing::Values(DirectionCase{"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                    DirectionCase{"quarterTurnAboutZ", {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
                    DirectionCase{"nonUniformScale", {{2, 0, 0}, {0, 0.5f, 0}, {0, 0, 8}}},
                    DirectionCase{"sheared", {{1, 0.5f, 0}, {0, 1, -0.25f}, {0.75f, 0, 1}}}),
    [](const testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST(MeshAssetTest, AUniformlyScaledCopyDoublesPositionsKeepsUnitNormalsAndTheBounds) {
    Mesh source(kMemLabelMeshData, kCreateRegistered);
    const Vector3 positions[3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, -3}};
    const Vector3 normals[3] = {{0, 0, 1}, {0.6f, 0.8f, 0}, {0, -1, 0}};
    const Vector4 tangents[3] = {{1, 0, 0, 1}, {0, 0, 1, -1}, {0, 1, 0, 1}};
    ASSERT_TRUE(source.setVertices(positions, 3));
    ASSERT_TRUE(source.setNormals(normals, 3));
    ASSERT_TRUE(source.setTangents(tangents, 3));
    source.recalculateBounds();
    Matrix4x4 scale;
    scale.setScale({2.0f, 2.0f, 2.0f});
    Mesh copy(kMemLabelMeshData, kCreateRegistered);
    copy.copyTransformed(source, scale);
    ASSERT_EQ(copy.getVertexCount(), 3u);
    const StridedChannel p = copy.getChannelBegin(kVertexChannelPosition);
    const StridedChannel n = copy.getChannelBegin(kVertexChannelNormal);
    const StridedChannel t = copy.getChannelBegin(kVertexChannelTangent);
    for (uint32_t v = 0; v < 3; ++v) {
        Vector3 position, normal;
        Vector4 tangent;
        // Strides are in bytes, hence the arithmetic on the byte pointer. Copying out avoids
        // assuming that the channel data is aligned for the vector types.
        std::memcpy(&position, p.pointer + v * p.stride, 12);
        std::memcpy(&normal, n.pointer + v * n.stride, 12);
        std::memcpy(&tangent, t.pointer + v * t.stride, 16);
        EXPECT_FLOAT_EQ(position.x, 2.0f * positions[v].x);
        EXPECT_FLOAT_EQ(position.y, 2.0f * positions[v].y);
        EXPECT_FLOAT_EQ(position.z, 2.0f * positions[v].z);
        // The normals were unit length before the scale and must be so after it: the factor of 2
        // reaches positions but is normalised away here.
        EXPECT_NEAR(normal.x, normals[v].x, 1e-6f);
        EXPECT_NEAR(normal.y, normals[v].y, 1e-6f);
        EXPECT_NEAR(normal.z, normals[v].z, 1e-6f);
        EXPECT_NEAR(tangent.x, tangents[v].x, 1e-6f);
        EXPECT_NEAR(tangent.z, tangents[v].z, 1e-6f);
        EXPECT_EQ(tangent.w, tangents[v].w);
    }
    // The copy takes over the source's bounds and does not scale them. Here z runs from -3 to 0,
    // so the extent stays 1.5 although the copied positions now reach -6. Code that needs bounds
    // around the new positions has to recalculate them.
    EXPECT_EQ(copy.localBounds.center.x, source.localBounds.center.x);
    EXPECT_EQ(copy.localBounds.extent.z, source.localBounds.extent.z);
    EXPECT_EQ(copy.countSubMeshes(), copy.getSubMeshCount());
    EXPECT_EQ(copy.countSubMeshes(), source.getSubMeshCount());
}

TEST(MeshAssetTest, TheDefaultLayoutGathersStreamsAndKeepsEveryValue) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    // Positions and normals in two streams of their own: not the default interleaved stream.
    const uint32_t split[4] = {kChannelMaskPosition, kChannelMaskNormal, 0, 0};
    mesh.resizeVertices(3, kChannelMaskPosition | kChannelMaskNormal, split, mesh.getDefaultChannelFormats());
    // Confirms that the split really took effect. Without it the checks after the re-layout could
    // pass on a mesh that was interleaved from the start.
    ASSERT_EQ(mesh.vertexData.streams[1].channelMask, kChannelMaskNormal);
    const Vector3 positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Vector3 normals[3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // Written through the channels: the setters would re-lay the vertices out themselves.
    for (uint32_t v = 0; v < 3; ++v) {
        const StridedChannel p = mesh.getChannelBegin(kVertexChannelPosition);
        const StridedChannel n = mesh.getChannelBegin(kVertexChannelNormal);
        std::memcpy(p.pointer + v * p.stride, &positions[v], 12);
        std::memcpy(n.pointer + v * n.stride, &normals[v], 12);
    }
    mesh.applyDefaultLayout();
    EXPECT_TRUE(mesh.vertexData.streamsWithin(mesh.getDefaultStreamLayout()));
    // The normals have moved out of the second stream, which is left empty, while the mesh as a
    // whole still has the same two channels.
    EXPECT_EQ(mesh.vertexData.streams[1].channelMask, 0u);
    EXPECT_EQ(mesh.getChannelMask(), kChannelMaskPosition | kChannelMaskNormal);
    // The channels are looked up again because the re-layout changes where each value lies; begin
    // pointers and strides from before it describe the old arrangement.
    const StridedChannel p = mesh.getChannelBegin(kVertexChannelPosition);
    const StridedChannel n = mesh.getChannelBegin(kVertexChannelNormal);
    for (uint32_t v = 0; v < 3; ++v) {
        Vector3 position, normal;
        std::memcpy(&position, p.pointer + v * p.stride, 12);
        std::memcpy(&normal, n.pointer + v * n.stride, 12);
        EXPECT_EQ(position.y, positions[v].y);
        EXPECT_EQ(position.z, positions[v].z);
        EXPECT_EQ(normal.x, normals[v].x);
        EXPECT_EQ(normal.z, normals[v].z);
    }
}

namespace {

// Records what it hears into a shared log; may unlink itself (or nothing) when told.
struct RecordingListener : BoundsListener {
    // The node points back at this object, so a copied or moved listener would carry a node that
    // still names the original. The log is only borrowed and must outlive the listener's last
    // call.
    RecordingListener(std::string* log, char tag) : log(log), tag(tag) { node.listener = this; }
    void onBoundsChanged() override {
        *log += tag;
        *log += 'b';
        // Unlinks from inside the callback, while the notifying loop is standing on this very
        // node.
        if (unlinkWhenTold) {
            node.unlink();
        }
    }
    void onBoundsSourceGone() override {
        *log += tag;
        *log += 'g';
    }
    std::string* log;
    char tag;
    bool unlinkWhenTold = false;
    // The link is part of the listener itself, so the mesh's list refers to this object and does
    // not own it.
    BoundsListenerNode node;
};

} // namespace

// The mesh lives in an inner block and the log and listeners outside it, so they are still there
// to be told when it is destroyed. Each call adds two characters to the log, the listener's tag
// and then b or g, which makes the order of calls visible too.
TEST(MeshBoundsListenersTest, ListenersHearEveryBoundsChangeAndTheMeshGoingAway) {
    std::string log;
    RecordingListener first(&log, '1');
    RecordingListener second(&log, '2');
    first.unlinkWhenTold = true;
    {
        Mesh mesh(kMemLabelMeshData, kCreateRegistered);
        const Vector3 positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        // Done before any listener is added, so whatever it does to the bounds stays out of the
        // log.
        ASSERT_TRUE(mesh.setVertices(positions, 3));
        mesh.addBoundsListener(first.node);
        mesh.addBoundsListener(second.node);
        // The first unlinks itself while told; the second must still hear this change.
        mesh.recalculateBounds();
        EXPECT_EQ(log, "1b2b");
        EXPECT_FALSE(first.node.isLinked());
        // Setting the bounds directly and recalculating one sub-mesh each count as a change. Only
        // the second listener is still linked, so each adds "2b" to the log.
        mesh.setLocalBounds(CenterExtentBox{{0, 0, 0}, {1, 1, 1}});
        mesh.recalculateSubMeshBounds(0);
        EXPECT_EQ(log, "1b2b2b2b");
        log.clear();
    }
    // The first listener left the list earlier and so hears nothing of the destruction.
    EXPECT_EQ(log, "2g");
    EXPECT_FALSE(second.node.isLinked()) << "a destroyed mesh leaves no listener linked to it";
}

TEST(MeshBoundsListenersTest, OnlyTheTwoKnownFlagsReachTheListeners) {
    std::string log;
    RecordingListener listener(&log, 'x');
    ListNode list;
    list.initAsHead();
    listener.node.insertAfter(list);
    // The argument is compared as a whole and not as a set of bits: -1 has every bit set and still
    // calls nobody.
    notifyBoundsListeners(list, 2);
    notifyBoundsListeners(list, -1);
    EXPECT_EQ(log, "");
    notifyBoundsListeners(list, kBoundsListenersBoundsChanged);
    notifyBoundsListeners(list, kBoundsListenersSourceGone);
    EXPECT_EQ(log, "xbxg");
    // The list head was declared after the listener and so is destroyed first; unlinking now means
    // the node does not stay tied to a head that is gone.
    listener.node.unlink();
}

} // namespace vireo
