// The converting read of meshes stored by earlier versions of the format. Each case lays out a stored
// mesh of one version field by field (its type tree and its bytes, written here): a quad of four vertices
// with a strip sub-mesh and a triangle sub-mesh, in the channel arrays, face lists, tangent-space records
// and sub-mesh records of that version. Every version must read as the same triangle-list mesh.
#include "gfx/mesh/Mesh.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Lays out a stored object twice through the same calls: once declaring its type tree, once writing its
// bytes. A vector declares its element once and writes every element.
class StoredLayout {
public:
    // The builder selects the pass: non-null declares the tree and bytes may be null, null writes
    // and bytes must be set. Neither is owned, so both must outlive the layout.
    StoredLayout(TypeTreeBuilder* builder, DynamicArray<uint8_t>* bytes) : builder(builder), bytes(bytes) {}

    bool declaring() const { return builder != nullptr; }

    // Adds one byte with no padding. Callers follow a group of these with align() where the stored
    // format pads.
    void u8(const char* name, const char* type, uint8_t value) {
        if (declaring()) {
            builder->addLeaf(name, type, nullptr, 1, 0);
        } else {
            bytes->pushBack(value);
        }
    }
    void u16(const char* name, uint16_t value) { leaf(name, kTypeNameUInt16, &value, 2); }
    void u32(const char* name, uint32_t value) { leaf(name, kTypeNameUInt32, &value, 4); }
    void s32(const char* name, int32_t value) { leaf(name, kTypeNameSInt32, &value, 4); }
    void f32(const char* name, float value) { leaf(name, kTypeNameFloat, &value, 4); }
    // The names decide how many floats are read, so values must point at no fewer floats than
    // there are names.
    void floats(std::initializer_list<const char*> names, const float* values) {
        for (const char* name : names) {
            f32(name, *values++);
        }
    }

    // The version of the node being declared.
    void version(int32_t value) {
        // Versions exist only in the type tree, so the write pass adds nothing. The call has to
        // come inside the node it describes, before that node is ended.
        if (declaring()) {
            builder->setVersion(value);
        }
    }

    void align() {
        if (declaring()) {
            builder->align();
        } else {
            // Pads to a multiple of four counted from the start of the whole stored object, not of
            // the current field: 18 bytes become 20, and 20 stay 20.
            while (bytes->size() % 4 != 0) {
                bytes->pushBack(0);
            }
        }
    }

    template <typename Body> void record(const char* name, const char* type, Body&& body) {
        if (declaring()) {
            builder->beginNode(name, type, nullptr, 0);
        }
        // The body runs in both passes, which keeps tree and bytes in the same field order. A
        // record adds no bytes of its own.
        body();
        if (declaring()) {
            builder->endNode();
        }
    }

    // element(k) lays out element k; records wrap it in an element node of elementType.
    template <typename Element>
    void vector(const char* name, const char* elementType, bool isRecord, uint32_t count, Element&& element) {
        // Declaring runs element(0) once even when count is 0, because the tree must describe the
        // element type of an empty array too. Element callbacks therefore have to accept k = 0
        // whatever the count.
        if (declaring()) {
            builder->beginNode(name, kVectorTypeName, nullptr, 0);
            builder->beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
            // For plain values the callback declares the element leaf itself, under
            // kArrayElementName, so no node is wrapped around it.
            if (isRecord) {
                builder->beginNode(kArrayElementName, elementType, nullptr, 0);
            }
            element(0);
            if (isRecord) {
                builder->endNode();
            }
            builder->endNodeVariableSize();
            builder->endNode();
            return;
        }
        // The bytes are a 32-bit count followed by the elements without padding. Any alignment
        // after the array is up to the caller.
        leafBytes(&count, 4);
        for (uint32_t k = 0; k < count; ++k) {
            element(k);
        }
    }

    void block(const char* name, const std::vector<uint8_t>& data) {
        if (declaring()) {
            // The data is ignored while declaring. The tree records only that a sized block is
            // there, so the size passed is a placeholder.
            uint32_t size = 0;
            builder->transferDataBlockSize(size, name);
            return;
        }
        // Written as a 32-bit size, the bytes, then padding. The size counts the data alone: the
        // 14 index bytes are stored with size 14.
        const auto size = static_cast<uint32_t>(data.size());
        leafBytes(&size, 4);
        for (uint8_t b : data) {
            bytes->pushBack(b);
        }
        align();
    }

private:
    void leaf(const char* name, const char* type, const void* value, int32_t size) {
        if (declaring()) {
            builder->addLeaf(name, type, nullptr, size, 0);
        } else {
            leafBytes(value, static_cast<size_t>(size));
        }
    }
    // Copies the value as it lies in memory, so the stored numbers have the byte order of the
    // machine running the test.
    void leafBytes(const void* value, size_t size) {
        const auto* p = static_cast<const uint8_t*>(value);
        for (size_t i = 0; i < size; ++i) {
            bytes->pushBack(p[i]);
        }
    }

    TypeTreeBuilder* builder;
    DynamicArray<uint8_t>* bytes;
};

// Gives a zero value past the end, so a layout callback can ask for any k without reading outside
// the array.
template <typename T> T storedAt(const std::vector<T>& values, uint32_t k) {
    return k < values.size() ? values[k] : T{};
}

// The UVs equal the x and y of the positions and the four colours all differ, so vertices read in
// the wrong order would show.
const std::vector<Vector3> kQuadPositions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
const std::vector<Vector2> kQuadUVs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
const std::vector<uint32_t> kQuadColors = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80808080u};
const Vector3 kQuadNormal{0, 0, 1};
// The handedness of -1 makes a lost or defaulted w visible.
const Vector4 kQuadTangent{1, 0, 0, -1};
// As a list this strip is the triangles 0, 1, 2 and 2, 1, 3.
const std::vector<uint16_t> kQuadStrip = {0, 1, 2, 3};
const std::vector<uint16_t> kQuadTriangle = {0, 2, 3};

void layOutVector3(StoredLayout& out, const Vector3& v) {
    out.f32("x", v.x);
    out.f32("y", v.y);
    out.f32("z", v.z);
}

void layOutBounds(StoredLayout& out, const CenterExtentBox& box) {
    out.record("localAABB", "AABB", [&] {
        const float values[6] = {box.center.x, box.center.y, box.center.z,
                                 box.extent.x, box.extent.y, box.extent.z};
        out.floats({"centerX", "centerY", "centerZ", "extentX", "extentY", "extentZ"}, values);
    });
}

// The sub-mesh records: record version 1 (a strip flag and a triangle count) before format version 6.
// Versions before 5 did not keep correct vertex ranges and bounds: they store nonsense the read replaces.
void layOutSubMeshes(StoredLayout& out, int32_t version) {
    // The two switches overlap in version 5, which has the old record layout but already stores
    // correct ranges and bounds.
    const bool recordVersion1 = version <= 5;
    const bool trusted = version >= 5;
    const CenterExtentBox quad{{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    const CenterExtentBox nonsense{{7.0f, 7.0f, 7.0f}, {0.0f, 0.0f, 0.0f}};
    out.vector("subMeshes", "SubMesh", true, 2, [&](uint32_t k) {
        // This is the version of the sub-mesh record's own node, separate from the mesh version
        // set on the root.
        out.version(recordVersion1 ? 1 : 2);
        const bool strip = k == 0;
        // Byte offsets into the index buffer: the strip's four 16-bit indices take 8 bytes, so the
        // triangle starts at 8.
        out.u32("firstByte", strip ? 0 : 8);
        out.u32("indexCount", strip ? 4 : 3);
        if (recordVersion1) {
            out.u32("isTriangleStrip", strip ? 1 : 0);
            out.u32("triangleCount", strip ? 2 : 1);
        } else {
            out.s32("topology", strip ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles);
        }
        // The quad has only four vertices, so a first vertex and count of 9 cannot pass for a
        // correct range if the read keeps them.
        out.u32("firstVertex", trusted ? 0 : 9);
        out.u32("vertexCount", trusted ? 4 : 9);
        layOutBounds(out, trusted ? quad : nonsense);
    });
}

// Holds the strip and then the triangle, 8 + 6 = 14 bytes. The order must match the firstByte
// values in layOutSubMeshes. Each index is written low byte first.
void layOutIndexBuffer(StoredLayout& out) {
    std::vector<uint8_t> data;
    for (const std::vector<uint16_t>* list : {&kQuadStrip, &kQuadTriangle}) {
        for (uint16_t index : *list) {
            data.push_back(static_cast<uint8_t>(index & 0xFF));
            data.push_back(static_cast<uint8_t>(index >> 8));
        }
    }
    out.block("indexBuffer", data);
}

// The channel arrays of versions 5 and earlier; versions 1 and 2 keep normals and tangents elsewhere.
void layOutSeparateChannels(StoredLayout& out, int32_t version) {
    // In versions 1 and 2 the tangent and normal arrays are still declared but hold no elements,
    // and layOutTangentSpace supplies the values.
    const bool withTangentSpace = version >= 3;
    out.vector("vertices", "Vector3f", true, 4,
               [&](uint32_t k) { layOutVector3(out, storedAt(kQuadPositions, k)); });
    out.vector("UV", "Vector2f", true, 4, [&](uint32_t k) {
        out.f32("x", storedAt(kQuadUVs, k).x);
        out.f32("y", storedAt(kQuadUVs, k).y);
    });
    // Always empty, so the mesh that is read must not end up with a UV1 channel.
    out.vector("UV1", "Vector2f", true, 0, [&](uint32_t) {
        out.f32("x", 0);
        out.f32("y", 0);
    });
    out.vector("tangents", "Vector4f", true, withTangentSpace ? 4 : 0, [&](uint32_t) {
        // Reads the four components through the address of x, which relies on them lying next to
        // each other in Vector4.
        out.floats({"x", "y", "z", "w"}, &kQuadTangent.x);
    });
    out.vector("normals", "Vector3f", true, withTangentSpace ? 4 : 0,
               [&](uint32_t) { layOutVector3(out, kQuadNormal); });
    out.vector("colors", kTypeNameUInt32, false, 4,
               [&](uint32_t k) { out.u32(kArrayElementName, storedAt(kQuadColors, k)); });
}

// Position, normal, colour, UV0 and tangent interleaved in stream 0 (52 bytes a vertex).
void layOutVertexBlock(StoredLayout& out) {
    struct Channel {
        uint8_t offset, format, dimension;
    };
    // Each offset is the sum of the sizes before it: position 12 bytes, normal 12, colour 4, UV0
    // 8, tangent 16, in total 52. Entry 4 has dimension 0 because there is no second UV set.
    const Channel channels[6] = {{0, 0, 3}, {12, 0, 3}, {24, 2, 4}, {28, 0, 2}, {0, 0, 0}, {36, 0, 4}};
    out.record("vertexData", "VertexData", [&] {
        // One bit per channel entry that is present: bits 0 to 3 and bit 5 are set, while bit 4 is
        // clear for the absent entry.
        out.u32("currentChannels", 0x2F);
        out.u32("vertexCount", 4);
        out.vector("channels", "ChannelInfo", true, 6, [&](uint32_t k) {
            const Channel c = k < 6 ? channels[k] : Channel{};
            out.u8("stream", kTypeNameUInt8, 0);
            out.u8("offset", kTypeNameUInt8, c.offset);
            out.u8("format", kTypeNameUInt8, c.format);
            out.u8("dimension", kTypeNameUInt8, c.dimension);
        });
        // Four streams are stored, but only the first has channels and a stride. The other three
        // are written as empty.
        out.vector("streams", "StreamInfo", true, 4, [&](uint32_t k) {
            out.u32("channelMask", k == 0 ? 0x2F : 0);
            out.u32("offset", 0);
            out.u8("stride", kTypeNameUInt8, k == 0 ? 52 : 0);
            out.u8("dividerOp", kTypeNameUInt8, 0);
            out.u16("frequency", 0);
        });
        // The copies below must use the offsets of the channel table; together they fill all 52
        // bytes of each vertex.
        std::vector<uint8_t> data(4 * 52);
        for (uint32_t v = 0; v < 4; ++v) {
            uint8_t* vertex = data.data() + v * 52;
            std::memcpy(vertex, &kQuadPositions[v], 12);
            std::memcpy(vertex + 12, &kQuadNormal, 12);
            std::memcpy(vertex + 24, &kQuadColors[v], 4);
            std::memcpy(vertex + 28, &kQuadUVs[v], 8);
            std::memcpy(vertex + 36, &kQuadTangent, 16);
        }
        out.block("dataSize", data);
    });
    // The data block has already padded the bytes, so this adds none when writing. It only matters
    // to the tree being declared.
    out.align();
}

// Version 1's indices: one level of per-sub-mesh face lists (a strip, then a triangle list).
void layOutFaceLists(StoredLayout& out) {
    out.vector("lodData", "LOD", true, 1, [&](uint32_t) {
        out.vector("faces", "LODFaces", true, 2, [&](uint32_t k) {
            const bool strip = k == 0;
            // Each sub-mesh fills one of the two lists and leaves the other empty: the strip has
            // no faces and the triangle sub-mesh has no strip indices.
            out.vector("triangles", "Face", true, strip ? 0 : 1, [&](uint32_t) {
                out.u16("v1", kQuadTriangle[0]);
                out.u16("v2", kQuadTriangle[1]);
                out.u16("v3", kQuadTriangle[2]);
            });
            // One face is three 16-bit values, 6 bytes, so two padding bytes follow it before the
            // next count.
            out.align();
            out.vector("strips", kTypeNameUInt16, false, strip ? 4 : 0,
                       [&](uint32_t i) { out.u16(kArrayElementName, storedAt(kQuadStrip, i)); });
            out.align();
            out.s32("triangleCount", strip ? 2 : 1);
        });
    });
}

// Versions 1 and 2: normal, tangent and handedness per vertex.
void layOutTangentSpace(StoredLayout& out) {
    out.vector("perVertexData", "TangentSpace", true, 4, [&](uint32_t) {
        out.record("normal", "Vector3f", [&] { layOutVector3(out, kQuadNormal); });
        out.record("tangent", "Vector3f", [&] {
            layOutVector3(out, {kQuadTangent.x, kQuadTangent.y, kQuadTangent.z});
        });
        // The tangent's w is stored as a field of its own here, and the read has to join it to x,
        // y and z again.
        out.f32("handedness", kQuadTangent.w);
    });
}

// Field order matters, since the bytes carry no names and are found only through the tree. Both
// passes must call this with the same version, or tree and bytes would disagree.
void layOutMesh(StoredLayout& out, int32_t version) {
    layOutSubMeshes(out, version);
    out.u8("meshCompression", kTypeNameUInt8, 0);
    out.u8("isReadable", kTypeNameBool, 1);
    // The two single-byte fields above are followed by two bytes of padding.
    out.align();
    if (version >= 2) {
        layOutIndexBuffer(out);
    }
    if (version <= 5) {
        layOutSeparateChannels(out, version);
    } else {
        layOutVertexBlock(out);
    }
    layOutBounds(out, {{0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}});
    // The test expects this 3 in the mesh's collisionShapeFlags after the read.
    out.s32("meshUsageFlags", 3);
    if (version == 1) {
        layOutFaceLists(out);
    }
    if (version <= 2) {
        layOutTangentSpace(out);
    }
}

// Declares the tree for the version, writes matching bytes, then runs the converting read over
// them into the given mesh.
void readStoredVersion(Mesh& mesh, int32_t version) {
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    // The root node is opened by hand so that it can carry the mesh version, which the read can
    // learn only from the tree.
    builder.beginNode(kRootFieldName, Mesh::kClassName, nullptr, 0);
    builder.setVersion(version);
    StoredLayout declare(&builder, nullptr);
    layOutMesh(declare, version);
    builder.endNode();

    DynamicArray<uint8_t> bytes;
    StoredLayout write(nullptr, &bytes);
    layOutMesh(write, version);
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const auto size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, 0).open(&source, 0, size);
    mesh.transferConvertingRead(reader);
    // An expectation rather than an assertion, so a failed read still goes on to close the cursor.
    EXPECT_FALSE(reader.hasFailed());
    reader.cursor.close();
}

std::vector<uint32_t> quadIndicesOf(const Mesh& mesh, int32_t subMesh) {
    std::vector<uint32_t> out;
    mesh.getSubMeshIndices(out, subMesh);
    return out;
}

// An absent channel gives zeros instead of a read through a null pointer. Zeros can equal real
// values, such as the position of vertex 0, so the test checks the channel mask first.
template <typename T> T quadChannelValue(const Mesh& mesh, int channel, uint32_t vertex) {
    const StridedChannel c = mesh.getChannelBegin(channel);
    T value{};
    if (c.pointer != nullptr) {
        std::memcpy(&value, c.pointer + static_cast<size_t>(vertex) * c.stride, sizeof(T));
    }
    return value;
}

} // namespace

// The parameter is the format version of the stored mesh.
class MeshConvertingReadTest : public testing::TestWithParam<int32_t> {};

TEST_P(MeshConvertingReadTest, AnOlderStoredMeshReadsAsTheSameTriangleListMesh) {
    const int32_t version = GetParam();
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    // Set up before the read so it catches whatever the conversion reports. None is expected, even
    // for versions whose sub-mesh ranges are nonsense.
    ReportCapture reports;
    readStoredVersion(mesh, version);
    EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");

    ASSERT_EQ(mesh.getVertexCount(), 4u);
    EXPECT_EQ(mesh.getChannelMask(), kChannelMaskPosition | kChannelMaskNormal | kChannelMaskColor |
                                         kChannelMaskUV0 | kChannelMaskTangent);
    for (uint32_t v = 0; v < 4; ++v) {
        const auto p = quadChannelValue<Vector3>(mesh, kVertexChannelPosition, v);
        EXPECT_EQ(p.x, kQuadPositions[v].x) << v;
        EXPECT_EQ(p.y, kQuadPositions[v].y) << v;
        EXPECT_EQ(quadChannelValue<Vector3>(mesh, kVertexChannelNormal, v).z, 1.0f) << v;
        EXPECT_EQ(quadChannelValue<Vector4>(mesh, kVertexChannelTangent, v).w, -1.0f) << v;
        EXPECT_EQ(quadChannelValue<Vector2>(mesh, kVertexChannelTexCoord0, v).y, kQuadUVs[v].y) << v;
        EXPECT_EQ(quadChannelValue<uint32_t>(mesh, kVertexChannelColor, v), kQuadColors[v]) << v;
    }

    ASSERT_EQ(mesh.getSubMeshCount(), 2);
    // The second triangle of a strip has its first two corners swapped to keep the winding, so 1,
    // 2, 3 is read as 2, 1, 3.
    EXPECT_EQ(quadIndicesOf(mesh, 0), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(quadIndicesOf(mesh, 1), (std::vector<uint32_t>{0, 2, 3}));
    for (int s = 0; s < 2; ++s) {
        const SubMesh& sub = mesh.subMeshes[static_cast<size_t>(s)];
        EXPECT_EQ(sub.topology, kMeshTopologyTriangles) << s;
        EXPECT_EQ(sub.firstVertex, 0u) << s;
        // The triangle sub-mesh uses only vertices 0, 2 and 3, but its range runs from 0 to 3 and
        // so counts four.
        EXPECT_EQ(sub.vertexCount, 4u) << s;
        // Vertices 0, 2 and 3 already span 0 to 1 in x and y, so both sub-meshes have the same
        // bounds. For versions 1 to 4 these values replace the stored centre of 7.
        EXPECT_FLOAT_EQ(sub.localBounds.center.x, 0.5f) << s;
        EXPECT_FLOAT_EQ(sub.localBounds.extent.y, 0.5f) << s;
        EXPECT_FLOAT_EQ(sub.localBounds.center.z, 0.0f) << s;
    }
    // The strip's 4 indices became 6, so the first sub-mesh grew from 8 to 12 bytes and the second
    // one's stored offset of 8 had to move.
    EXPECT_EQ(mesh.subMeshes[1].firstByte, 12u);
    EXPECT_EQ(mesh.collisionShapeFlags, 3);
}

// The end of the range is exclusive, so versions 1 to 7 run. Versions 6 and 7 take the same
// branches in every layout function and differ only in the number on the root node.
INSTANTIATE_TEST_SUITE_P(StoredVersions, MeshConvertingReadTest, testing::Range(1, 8));

} // namespace vireo
