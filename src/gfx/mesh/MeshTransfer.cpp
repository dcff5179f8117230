// The stored form of a mesh (transfer version 8) in every transfer kind, the variant of packages written by
// the older release (transfer flag kMeshTransferLegacyLayout), and the load-time checks that refuse stored
// data a renderer or a skinning job would read out of bounds.
#include "gfx/mesh/MeshTransfer.h"
#include "core/log/Log.h"
#include "gfx/mesh/CompressedMeshData.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshStreamValues.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/StringTransfers.h"

#include <cstring>
#include <type_traits>

namespace vireo {

// One bit in the transfer flags selects both the older sub-mesh records and the compact vertices.
// If the constants differed, a package could be read with one of the two and not the other.
static_assert(kVertexDataCompactForm == kMeshTransferLegacyLayout,
              "the older release's packages store their vertices in the compact form");

namespace {

// The kinds that move the mesh's bytes in the exact stored order through readStoredMesh.
// ConvertingReader is left out because Mesh::transfer sends it to readConvertedMesh.
template <typename Kind>
constexpr bool kIsStreamKind = std::is_same_v<Kind, StreamWriter> || std::is_same_v<Kind, StreamReader> ||
                               std::is_same_v<Kind, SwappedStreamReader>;

// ---- records in the stream kinds ----

template <typename Kind> void transferBounds(Kind& kind, CenterExtentBox& box) {
    // Six floats, 24 bytes, center before extent. declareBounds names them in the same order, so
    // the two have to change together.
    meshTransferValue(kind, box.center.x);
    meshTransferValue(kind, box.center.y);
    meshTransferValue(kind, box.center.z);
    meshTransferValue(kind, box.extent.x);
    meshTransferValue(kind, box.extent.y);
    meshTransferValue(kind, box.extent.z);
}

template <typename Kind>
void transferSubMeshes(Kind& kind, DynamicArray<SubMesh>& subMeshes, bool recordVersion1) {
    uint32_t count = static_cast<uint32_t>(subMeshes.size());
    // 44 is the size of a current record: five 4-byte numbers and 24 bytes of bounds. The older
    // record takes 48, so 44 holds as a minimum for both.
    meshTransferCount(kind, count, 44);
    if constexpr (Kind::kIsReading) {
        // Clearing before resizing keeps values of the mesh's former sub-meshes out of the new
        // records.
        subMeshes.clear();
        subMeshes.resize(count);
    }
    for (SubMesh& sub : subMeshes) {
        meshTransferValue(kind, sub.firstByte);
        meshTransferValue(kind, sub.indexCount);
        // The older record has a strip flag where the current one has the topology, followed by a
        // triangle count. The count is written as 0 and dropped on reading, and a flag other than
        // 0 reads as a strip.
        if (recordVersion1) {
            uint32_t isStrip = sub.topology == kMeshTopologyTriangleStrip ? 1 : 0;
            uint32_t triangleCount = 0;
            meshTransferValue(kind, isStrip);
            meshTransferValue(kind, triangleCount);
            sub.topology = isStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
        } else {
            meshTransferValue(kind, sub.topology);
        }
        meshTransferValue(kind, sub.firstVertex);
        meshTransferValue(kind, sub.vertexCount);
        transferBounds(kind, sub.localBounds);
    }
}

template <typename Kind, typename Record, typename Each>
void transferRecords(Kind& kind, DynamicArray<Record>& records, uint32_t recordBytes, Each&& each) {
    // One routine serves both directions. A writer stores the array's size and visits its records;
    // a reader takes the count from the stream, makes that many records and fills them through the
    // same callback. recordBytes matters to readers alone, as the least number of bytes a record
    // takes up.
    uint32_t count = static_cast<uint32_t>(records.size());
    meshTransferCount(kind, count, recordBytes);
    if constexpr (Kind::kIsReading) {
        records.clear();
        records.resize(count);
    }
    for (Record& record : records) {
        each(record);
    }
}

template <typename Kind> void transferMatrices(Kind& kind, DynamicArray<Matrix4x4>& matrices) {
    // 64 is 16 floats of 4 bytes. Going through at(r, c) fixes the stored order as row by row,
    // whatever order the matrix uses in memory, and it matches the names e00, e01 and so on in the
    // type tree.
    transferRecords(kind, matrices, 64, [&](Matrix4x4& m) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                meshTransferValue(kind, m.at(r, c));
            }
        }
    });
}

template <typename Kind> void transferBoneWeights(Kind& kind, DynamicArray<BoneWeights4>& weights) {
    // 32 bytes: the four weights come first, then the four bone indices, not pairs of weight and
    // index.
    transferRecords(kind, weights, 32, [&](BoneWeights4& record) {
        for (float& w : record.weight) {
            meshTransferValue(kind, w);
        }
        for (int32_t& bone : record.boneIndex) {
            meshTransferValue(kind, bone);
        }
    });
}

template <typename Kind> void transferFloatRecords(Kind& kind, uint32_t floatsPerRecord) {
    DynamicArray<float> discarded(kMemLabelTemp);
    uint32_t count = 0;
    meshTransferCount(kind, count, 4 * floatsPerRecord);
    // Moves the stream past an array whose values are not kept, so that the next field is read
    // from the right place. With 3 floats per record and a count of 10, it consumes 30 floats, or
    // 120 bytes.
    for (uint32_t i = 0; i < count * floatsPerRecord; ++i) {
        float value = 0.0f;
        meshTransferValue(kind, value);
    }
}

template <typename Kind> void transferBlendShapes(Kind& kind, BlendShapeData& shapes) {
    // 40 bytes: three vectors of 12 bytes and the 4-byte index.
    transferRecords(kind, shapes.vertices, 40, [&](BlendShapeVertex& v) {
        for (Vector3* delta : {&v.position, &v.normal, &v.tangent}) {
            meshTransferValue(kind, delta->x);
            meshTransferValue(kind, delta->y);
            meshTransferValue(kind, delta->z);
        }
        meshTransferValue(kind, v.index);
    });
    transferRecords(kind, shapes.shapes, 12, [&](BlendShapeFrame& frame) {
        meshTransferValue(kind, frame.firstVertex);
        meshTransferValue(kind, frame.vertexCount);
        meshTransferValue(kind, frame.hasNormals);
        meshTransferValue(kind, frame.hasTangents);
        // Two 4-byte numbers and two 1-byte flags make 10 bytes; the padding brings the record to
        // the 12 given above.
        kind.align();
    });
    // The name has no fixed length, so 16 is a minimum: 12 bytes for the three numbers and 4 for
    // the shortest name.
    transferRecords(kind, shapes.channels, 16, [&](BlendShapeChannel& channel) {
        transferStringField(kind, channel.name, "name");
        meshTransferValue(kind, channel.nameHash);
        meshTransferValue(kind, channel.firstFrame);
        meshTransferValue(kind, channel.frameCount);
    });
    meshTransferArray(kind, shapes.fullWeights);
}

template <typename Kind> void transferIndexBytes(Kind& kind, DynamicArray<uint8_t>& bytes) {
    uint32_t size = static_cast<uint32_t>(bytes.size());
    // The size goes ahead of the bytes, which are moved as one block without regard to byte order.
    // A swapping reader therefore gets the indices as stored, and readStoredMesh swaps them
    // afterwards.
    meshTransferBlockSize(kind, size);
    if constexpr (Kind::kIsReading) {
        bytes.clear();
        bytes.resize(size);
    } else if (meshWriterSwaps(kind)) {
        // Swapping is done on a copy, because the mesh being written goes on using its own buffer.
        // The elements are 2-byte indices, so a block of 12 bytes holds 6 of them.
        DynamicArray<uint8_t> swapped(bytes);
        swapElementBytes(swapped.data(), 2, static_cast<int>(size / 2));
        kind.transferDataBlockBytes(size, swapped.data());
        return;
    }
    kind.transferDataBlockBytes(size, bytes.data());
}

// ---- the type tree ----

void declareArray(TypeTreeBuilder& builder, const char* fieldName, const char* elementType,
                  int32_t elementSize, void (*elements)(TypeTreeBuilder&)) {
    // An array is described as a vector node around an array node around one element. Without a
    // callback the element is a single leaf of elementSize bytes; with one, the callback declares
    // the element's fields. The array node is closed as variable in size because its length
    // depends on the stored count.
    builder.beginNode(fieldName, "vector", nullptr, 0);
    builder.beginArrayNode(kTypeNameArray, kTypeNameArray, nullptr, 0);
    if (elements == nullptr) {
        builder.addLeaf(kFieldNameArrayData, elementType, nullptr, elementSize, 0);
    } else {
        builder.beginNode(kFieldNameArrayData, elementType, nullptr, 0);
        elements(builder);
        builder.endNode();
    }
    builder.endNodeVariableSize();
    builder.endNode();
}

void declareFloats(TypeTreeBuilder& builder, const char* const* names, int count) {
    for (int i = 0; i < count; ++i) {
        builder.addLeaf(names[i], kTypeNameFloat, nullptr, 4, 0);
    }
}

void declareBounds(TypeTreeBuilder& builder, const char* fieldName) {
    static const char* const names[6] = {"centerX", "centerY", "centerZ", "extentX", "extentY", "extentZ"};
    builder.beginNode(fieldName, "AABB", nullptr, 0);
    declareFloats(builder, names, 6);
    builder.endNode();
}

void declareMeshFields(TypeTreeBuilder& builder) {
    // The fields below stand in the order in which readStoredMesh moves them, alignment included.
    // A field added, removed or moved in one place needs the same change in the other, or the tree
    // no longer describes the bytes. The older release's layout is not described here.
    builder.setVersion(Mesh::kTransferVersion);
    declareArray(builder, "subMeshes", "SubMesh", 44, [](TypeTreeBuilder& b) {
        b.setVersion(2);
        b.addLeaf("firstByte", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("indexCount", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("topology", kTypeNameSInt32, nullptr, 4, 0);
        b.addLeaf("firstVertex", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("vertexCount", kTypeNameUInt32, nullptr, 4, 0);
        declareBounds(b, "localAABB");
    });
    builder.beginNode("shapes", "BlendShapeData", nullptr, 0);
    declareArray(builder, "vertices", "BlendShapeVertex", 40, [](TypeTreeBuilder& b) {
        static const char* const names[9] = {"vertexX", "vertexY",  "vertexZ",  "normalX", "normalY",
                                             "normalZ", "tangentX", "tangentY", "tangentZ"};
        declareFloats(b, names, 9);
        b.addLeaf("index", kTypeNameUInt32, nullptr, 4, 0);
    });
    declareArray(builder, "shapes", "BlendShape", 12, [](TypeTreeBuilder& b) {
        b.addLeaf("firstVertex", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("vertexCount", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("hasNormals", kTypeNameBool, nullptr, 1, 0);
        b.addLeaf("hasTangents", kTypeNameBool, nullptr, 1, 0);
        b.align();
    });
    // The size is -1 because the name makes each channel's length vary.
    declareArray(builder, "channels", "BlendShapeChannel", -1, [](TypeTreeBuilder& b) {
        // The string only gives the shared helper something to work on, so that the name is
        // declared by the same code that transfers it.
        String name;
        transferStringField(b, name, "name");
        b.addLeaf("nameHash", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("frameIndex", kTypeNameSInt32, nullptr, 4, 0);
        b.addLeaf("frameCount", kTypeNameSInt32, nullptr, 4, 0);
    });
    declareArray(builder, "fullWeights", kTypeNameFloat, 4, nullptr);
    builder.endNode();
    declareArray(builder, "bindPose", "Matrix4x4f", 64, [](TypeTreeBuilder& b) {
        static const char* const names[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                              "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        declareFloats(b, names, 16);
    });
    declareArray(builder, "boneNameHashes", kTypeNameUInt32, 4, nullptr);
    builder.addLeaf("rootBoneNameHash", kTypeNameUInt32, nullptr, 4, 0);
    builder.addLeaf("meshCompression", kTypeNameUInt8, nullptr, 1, 0);
    builder.addLeaf("streamCompression", kTypeNameUInt8, nullptr, 1, 0);
    builder.addLeaf("isReadable", kTypeNameBool, nullptr, 1, 0);
    builder.addLeaf("keepVertices", kTypeNameBool, nullptr, 1, 0);
    builder.addLeaf("keepIndices", kTypeNameBool, nullptr, 1, 0);
    // Pads the five 1-byte fields above, as the align call after keepIndices does in
    // readStoredMesh.
    builder.align();
    // Only the shape of a data block is declared, so one zero size serves for both the index and
    // the vertex block.
    uint32_t zero = 0;
    builder.transferDataBlockSize(zero, "indexBuffer");
    declareArray(builder, "skin", "BoneInfluence", 32, [](TypeTreeBuilder& b) {
        static const char* const names[4] = {"weight0", "weight1", "weight2", "weight3"};
        declareFloats(b, names, 4);
        for (const char* index : {"boneIndex0", "boneIndex1", "boneIndex2", "boneIndex3"}) {
            b.addLeaf(index, kTypeNameSInt32, nullptr, 4, 0);
        }
    });
    builder.beginNode("vertexData", "VertexData", nullptr, 0);
    builder.addLeaf("currentChannels", kTypeNameUInt32, nullptr, 4, 0);
    builder.addLeaf("vertexCount", kTypeNameUInt32, nullptr, 4, 0);
    declareArray(builder, "channels", "ChannelInfo", 4, [](TypeTreeBuilder& b) {
        for (const char* name : {"stream", "offset", "format", "dimension"}) {
            b.addLeaf(name, kTypeNameUInt8, nullptr, 1, 0);
        }
    });
    declareArray(builder, "streams", "StreamInfo", 12, [](TypeTreeBuilder& b) {
        b.addLeaf("channelMask", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("offset", kTypeNameUInt32, nullptr, 4, 0);
        b.addLeaf("stride", kTypeNameUInt8, nullptr, 1, 0);
        b.addLeaf("dividerOp", kTypeNameUInt8, nullptr, 1, 0);
        b.addLeaf("frequency", kTypeNameUInt16, nullptr, 2, 0);
    });
    builder.transferDataBlockSize(zero, "dataSize");
    builder.endNode();
    builder.align();
    builder.beginNode("compressedMesh", "CompressedMesh", nullptr, 0);
    declareQuantizedFloatArray(builder, "vertices");
    declareQuantizedFloatArray(builder, "UV");
    declareQuantizedFloatArray(builder, "bindPoses");
    declareQuantizedFloatArray(builder, "normals");
    declareQuantizedFloatArray(builder, "tangents");
    declareBitPackedIntArray(builder, "weights");
    declareBitPackedIntArray(builder, "normalSigns");
    declareBitPackedIntArray(builder, "tangentSigns");
    declareBitPackedIntArray(builder, "boneIndices");
    declareBitPackedIntArray(builder, "triangles");
    declareBitPackedIntArray(builder, "colors");
    builder.endNode();
    declareBounds(builder, "localAABB");
    builder.addLeaf("meshUsageFlags", kTypeNameSInt32, nullptr, 4, 0);
}

} // namespace

// ---- the stream kinds ----

template <typename Kind> void Mesh::readStoredMesh(Kind& kind) {
    // Despite its name this also writes: the same sequence runs for the writer and the readers,
    // which keeps the two sides in step. A StreamReader with the legacy flag does not get here, as
    // transfer sends it to transferStreamReadLegacy.
    const bool legacy = (kind.getFlags() & kMeshTransferLegacyLayout) != 0;
    transferSubMeshes(kind, subMeshes, legacy);
    transferBlendShapes(kind, blendShapeData);
    transferMatrices(kind, bindPoses);
    meshTransferArray(kind, boneIds);
    meshTransferValue(kind, extraBoneId);
    meshTransferValue(kind, compressionLevel);
    meshTransferValue(kind, streamLayout);
    meshTransferValue(kind, isReadable);
    meshTransferValue(kind, keepVertices);
    meshTransferValue(kind, keepIndices);
    kind.align();
    // Decides which of two forms carries the geometry. An in-memory copy uses the raw arrays even
    // when a compression level is set, so it avoids the compression round trip. The level has to
    // be transferred before this point, since a reader reaches the same decision from the value it
    // has just read.
    const bool raw = compressionLevel == 0 || (kind.getFlags() & kTransferInMemoryCopy) != 0;
    if constexpr (Kind::kIsWriting) {
        if (raw) {
            transferIndexBytes(kind, indexBuffer);
            transferBoneWeights(kind, boneWeights);
            transferVertexData(kind, vertexData);
        } else {
            // The layout has a place for both forms, so the one not in use is written empty
            // instead of being left out. Here the raw arrays are empty; with raw data, the
            // compressed block further down is.
            DynamicArray<uint8_t> noIndices(kMemLabelTemp);
            DynamicArray<BoneWeights4> noWeights(kMemLabelTemp);
            VertexData noVertices;
            transferIndexBytes(kind, noIndices);
            transferBoneWeights(kind, noWeights);
            transferVertexData(kind, noVertices);
        }
        kind.align();
        CompressedMeshData compressed;
        if (!raw) {
            compressed.compress(*this, compressionLevel);
        }
        transferCompressedMeshData(kind, compressed);
    } else {
        if (raw) {
            transferIndexBytes(kind, indexBuffer);
            transferBoneWeights(kind, boneWeights);
            transferVertexData(kind, vertexData);
            if constexpr (Kind::kSwapsBytes) {
                // The index block arrived as plain bytes in the other byte order, so it is put
                // right once it is in the mesh.
                swapIndexBytes();
            }
        } else {
            // The raw fields are still in the stream and have to be consumed, but they go into
            // temporaries. The mesh's own arrays get their contents from decompress below.
            DynamicArray<uint8_t> discardedIndices(kMemLabelTemp);
            DynamicArray<BoneWeights4> discardedWeights(kMemLabelTemp);
            VertexData discardedVertices;
            transferIndexBytes(kind, discardedIndices);
            transferBoneWeights(kind, discardedWeights);
            transferVertexData(kind, discardedVertices);
        }
        kind.align();
        CompressedMeshData compressed;
        transferCompressedMeshData(kind, compressed);
        // The compressed block is read in both cases to keep the position in the stream, but it is
        // unpacked only when it holds the geometry.
        if (!raw) {
            compressed.decompress(*this);
        }
    }
    // Comes after decompress, so the stored box is the one that stays.
    transferBounds(kind, localBounds);
    meshTransferValue(kind, collisionShapeFlags);
}

void Mesh::transferStreamReadLegacy(StreamReader& reader) {
    // The older layout has no blend shapes, bone ids or readability flags, so those members are
    // not touched on this path. Its sub-meshes are in the older record form.
    transferSubMeshes(reader, subMeshes, true);
    reader.transfer(compressionLevel);
    reader.align();
    if (compressionLevel != 0) {
        // With compression on, the raw arrays are passed over in stored order: the indices,
        // records of 3 floats, the weights, then records of 2, 2, 4, 3 and 1 floats. The bind
        // poses lie between them and are read into the mesh. Changing the order of these calls
        // would misread what follows.
        DynamicArray<uint8_t> discardedIndices(kMemLabelTemp);
        DynamicArray<BoneWeights4> discardedWeights(kMemLabelTemp);
        transferIndexBytes(reader, discardedIndices);
        transferFloatRecords(reader, 3);
        transferBoneWeights(reader, discardedWeights);
        transferMatrices(reader, bindPoses);
        transferFloatRecords(reader, 2);
        transferFloatRecords(reader, 2);
        transferFloatRecords(reader, 4);
        transferFloatRecords(reader, 3);
        transferFloatRecords(reader, 1);
    } else {
        transferIndexBytes(reader, indexBuffer);
        transferBoneWeights(reader, boneWeights);
        transferMatrices(reader, bindPoses);
        transferVertexData(reader, vertexData);
    }
    reader.align();
    logPrintf("Reading a mesh stored by the older release\n");
    CompressedMeshData compressed;
    // The block is present with and without compression, so it is always read.
    transferCompressedMeshData(reader, compressed);
    if (compressionLevel != 0) {
        compressed.decompress(*this);
    }
    transferBounds(reader, localBounds);
    reader.transfer(collisionShapeFlags);
    // Has to come last, as it needs the sub-meshes and the index buffer, which with compression on
    // is filled only by decompress.
    convertStripsToLists();
}

void Mesh::convertStripsToLists() {
    if (indexBuffer.empty() || subMeshes.empty()) {
        return;
    }
    for (int32_t s = 0; s < getSubMeshCount(); ++s) {
        // A fresh list for each sub-mesh, since appendSubMeshTriangles adds to what is already
        // there.
        std::vector<uint32_t> indices;
        if (subMeshes[static_cast<size_t>(s)].topology == kMeshTopologyTriangleStrip) {
            // A strip of n indices describes n - 2 triangles: 5 indices give at most 3 triangles,
            // or 9 list indices.
            appendSubMeshTriangles(indices, s);
        } else {
            getSubMeshIndices(indices, s);
        }
        // Sub-meshes that were lists already are written back too, so the whole buffer goes
        // through the same path and ends up with one topology.
        setSubMeshIndicesRaw(s, static_cast<uint32_t>(indices.size()), indices.data(), kMeshTopologyTriangles,
                             0);
    }
}

void Mesh::afterStoredRead() {
    // Caches derived from the former contents no longer match, and the two dirty flags mark both
    // vertices and topology as changed.
    releaseDerivedCaches();
    vertexDataDirty = 1;
    topologyDirty = 1;
    if (!validateLoadedData()) {
        // Refused: nothing of the damaged data may reach a renderer or a skinning job.
        vertexData.clear();
        indexBuffer.clear();
        subMeshes.clear();
        // One default sub-mesh stays, so a refused mesh has a count of 1, not 0, with no vertices
        // or indices behind it.
        subMeshes.pushBack(SubMesh());
        boneWeights.clear();
        blendShapeData.clear();
        localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    }
}

template <typename Kind> void Mesh::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    // The branch is chosen at compile time for each kind: the tree builder only declares fields,
    // the stream and converting kinds move data, and the rest stop after the base class fields.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        declareMeshFields(kind);
    } else if constexpr (kIsStreamKind<Kind> || std::is_same_v<Kind, ConvertingReader>) {
        // Stored colours are in unswizzled byte order, so a mesh that has them exchanged is put
        // back first. The earlier state is remembered because the flag itself is cleared for the
        // transfer.
        const bool wasSwizzled = coloursSwizzled != 0;
        if (wasSwizzled) {
            exchangeColorBytes();
            coloursSwizzled = 0;
        }
        if constexpr (std::is_same_v<Kind, StreamReader>) {
            if ((kind.getFlags() & kMeshTransferLegacyLayout) != 0) {
                transferStreamReadLegacy(kind);
                afterStoredRead();
                return;
            }
        }
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            readConvertedMesh(kind);
        } else {
            readStoredMesh(kind);
        }
        if constexpr (Kind::kIsReading) {
            // Readers finish with the checks and dirty flags; a writer has changed no geometry and
            // skips them.
            afterStoredRead();
        }
        // Returns the colours to the byte order the mesh had on entry. For a writer this leaves
        // the live mesh as it was found; for a reader it brings the newly read colours into that
        // order.
        if (wasSwizzled) {
            exchangeColorBytes();
            coloursSwizzled = 1;
        }
    } else {
        // A mesh holds no object references.
        (void)kind;
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Mesh, Mesh::kClassName);

} // namespace vireo
