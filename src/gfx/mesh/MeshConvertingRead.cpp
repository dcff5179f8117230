// The converting read of a mesh: every field by its stored name (a missing one keeps the member), then the
// upgrades of meshes stored by earlier versions of the format: separate channel arrays in place of the
// vertex block (version 5 and earlier), the per-level face lists of version 1, sub-mesh vertex ranges and
// bounds that were not stored before version 5, the tangent-space records of versions 1 and 2, and the
// triangle strips that every version before 8 could store.
#include "core/log/Log.h"
#include "gfx/mesh/CompressedMeshData.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshConvertedFields.h"
#include "gfx/mesh/MeshTransfer.h"
#include "serialize/ConvertingReader.h"
#include "serialize/StringTransfers.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Control starts in Mesh::readConvertedMesh, which reads the fields in sequence through helpers
// that open a nested record, read its members by name and close it again. The compression level
// read along the way decides whether indices, weights and vertices come from the plain fields or
// from the packed record that is decompressed into the mesh. upgradeOlderVersions runs last,
// because its steps work on members that are already filled, and it reads further fields from the
// same reader. The Stored types are temporary shapes for version 1 and 2 records that are turned
// into index and vertex data.
struct StoredFace {
    uint16_t index[3];
};

// Geometry of one sub-mesh in a version 1 level: either separate triangles or a strip. The strip
// is used only when triangles is empty.
struct StoredFaceList {
    DynamicArray<StoredFace> triangles;
    DynamicArray<uint16_t> strip;
    int32_t triangleCount = 0;
};

// One level of detail with one face list per sub-mesh. All stored levels are read, but only the
// first one becomes mesh data.
struct StoredLevel {
    DynamicArray<StoredFaceList> faces;
};

// Normal and tangent of one vertex; readTangentSpace places handedness in the w component of the
// four-component tangent channel.
struct StoredTangentSpace {
    Vector3 normal;
    Vector3 tangent;
    float handedness;
};

// Expects the vector's record to be open already, so it serves both as an array element reader and
// inside readVector3Field.
void readVector3(ConvertingReader& reader, Vector3& v) {
    reader.transferFloat(&v.x, "x");
    reader.transferFloat(&v.y, "y");
    reader.transferFloat(&v.z, "z");
}

// Opens and closes the nested record around readVector3. Without endField, the caller's next field
// name would be looked up inside the vector instead of beside it.
void readVector3Field(ConvertingReader& reader, const char* fieldName, Vector3& v) {
    if (beginConvertedField(reader, fieldName, "Vector3f")) {
        readVector3(reader, v);
        reader.endField();
    }
}

// Serves the box of a sub-mesh and that of the whole mesh. The box is stored flat, as six floats
// in one record, so no nested vectors are opened. A missing record leaves the box untouched.
void readBounds(ConvertingReader& reader, const char* fieldName, CenterExtentBox& box) {
    if (!beginConvertedField(reader, fieldName, "AABB")) {
        return;
    }
    reader.transferFloat(&box.center.x, "centerX");
    reader.transferFloat(&box.center.y, "centerY");
    reader.transferFloat(&box.center.z, "centerZ");
    reader.transferFloat(&box.extent.x, "extentX");
    reader.transferFloat(&box.extent.y, "extentY");
    reader.transferFloat(&box.extent.z, "extentZ");
    reader.endField();
}

// The topology has two stored forms: a strip flag in version 1 or legacy-layout records, and the
// topology value itself otherwise. setVersion has to come before isVersion, which tests the stored
// record against it.
void readSubMesh(ConvertingReader& reader, SubMesh& sub, bool legacyRecord) {
    reader.setVersion(2);
    reader.transfer(sub.firstByte, "firstByte");
    reader.transfer(sub.indexCount, "indexCount");
    if (legacyRecord || reader.isVersion(1)) {
        // Seeding the flag from the current topology means that a missing field keeps a strip a
        // strip. Any nonzero stored value selects strips and zero selects plain triangles.
        uint32_t isStrip = sub.topology == kMeshTopologyTriangleStrip ? 1 : 0;
        reader.transfer(isStrip, "isTriangleStrip");
        sub.topology = isStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
    } else {
        reader.transfer(sub.topology, "topology");
    }
    reader.transfer(sub.firstVertex, "firstVertex");
    reader.transfer(sub.vertexCount, "vertexCount");
    readBounds(reader, "localAABB", sub.localBounds);
}

void readBlendShapes(ConvertingReader& reader, BlendShapeData& shapes) {
    if (!beginConvertedField(reader, "shapes", "BlendShapeData")) {
        return;
    }
    readConvertedRecords(reader, "vertices", "BlendShapeVertex", shapes.vertices, [&](BlendShapeVertex& v) {
        reader.transferFloat(&v.position.x, "vertexX");
        reader.transferFloat(&v.position.y, "vertexY");
        reader.transferFloat(&v.position.z, "vertexZ");
        reader.transferFloat(&v.normal.x, "normalX");
        reader.transferFloat(&v.normal.y, "normalY");
        reader.transferFloat(&v.normal.z, "normalZ");
        reader.transferFloat(&v.tangent.x, "tangentX");
        reader.transferFloat(&v.tangent.y, "tangentY");
        reader.transferFloat(&v.tangent.z, "tangentZ");
        reader.transfer(v.index, "index");
    });
    readConvertedRecords(reader, "shapes", "BlendShape", shapes.shapes, [&](BlendShapeFrame& frame) {
        reader.transfer(frame.firstVertex, "firstVertex");
        reader.transfer(frame.vertexCount, "vertexCount");
        // The flags are transferred as bool while the members hold numbers, so they pass through
        // locals and come back as exactly 0 or 1. Starting from the member's value preserves it
        // when the field is missing.
        bool normals = frame.hasNormals != 0;
        bool tangents = frame.hasTangents != 0;
        reader.transfer(normals, "hasNormals");
        reader.transfer(tangents, "hasTangents");
        frame.hasNormals = normals ? 1 : 0;
        frame.hasTangents = tangents ? 1 : 0;
    });
    readConvertedRecords(reader, "channels", "BlendShapeChannel", shapes.channels,
                         [&](BlendShapeChannel& channel) {
                             transferStringField(reader, channel.name, "name");
                             reader.transfer(channel.nameHash, "nameHash");
                             reader.transfer(channel.firstFrame, "frameIndex");
                             reader.transfer(channel.frameCount, "frameCount");
                         });
    // Plain floats rather than records, so elements stored with another type can go through a
    // converter.
    readConvertedValues(reader, "fullWeights", kTypeNameFloat, shapes.fullWeights);
    reader.endField();
}

void readMatrices(ConvertingReader& reader, DynamicArray<Matrix4x4>& matrices) {
    static const char* const names[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                          "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    readConvertedRecords(reader, "bindPose", "Matrix4x4f", matrices, [&](Matrix4x4& m) {
        // The names run row by row, so i / 4 is the row and i % 4 the column: i = 6 reads "e12"
        // into at(1, 2). Reordering names would transpose or scramble the bind poses.
        for (int i = 0; i < 16; ++i) {
            reader.transferFloat(&m.at(i / 4, i % 4), names[i]);
        }
    });
}

void readBoneWeights(ConvertingReader& reader, DynamicArray<BoneWeights4>& weights) {
    static const char* const weightNames[4] = {"weight0", "weight1", "weight2", "weight3"};
    static const char* const indexNames[4] = {"boneIndex0", "boneIndex1", "boneIndex2", "boneIndex3"};
    readConvertedRecords(reader, "skin", "BoneInfluence", weights, [&](BoneWeights4& record) {
        for (int i = 0; i < 4; ++i) {
            reader.transferFloat(&record.weight[i], weightNames[i]);
        }
        for (int i = 0; i < 4; ++i) {
            reader.transfer(record.boneIndex[i], indexNames[i]);
        }
    });
}

// Reads the packed form only and unpacks nothing: bytes is meaningful only together with count and
// bitsPerValue. A missing record leaves the array as it was.
void readPackedInts(ConvertingReader& reader, const char* fieldName, BitPackedIntArray& array) {
    if (!beginConvertedField(reader, fieldName, "PackedBitVector")) {
        return;
    }
    reader.transfer(array.count, "numItems");
    readConvertedBlock(reader, "data", array.bytes);
    reader.transfer(array.bitsPerValue, "bitSize");
    reader.endField();
}

// Like readPackedInts, with range and start in addition, which belong to the quantized values and
// have to be kept with them.
void readPackedFloats(ConvertingReader& reader, const char* fieldName, QuantizedFloatArray& array) {
    if (!beginConvertedField(reader, fieldName, "PackedFloatVector")) {
        return;
    }
    reader.transfer(array.count, "numItems");
    reader.transfer(array.range, "range");
    reader.transfer(array.start, "start");
    readConvertedBlock(reader, "data", array.bytes);
    reader.transfer(array.bitsPerValue, "bitSize");
    reader.endField();
}

// True means that the record was present, not that each array in it was; an absent array keeps its
// initial state in data.
bool readCompressedMesh(ConvertingReader& reader, CompressedMeshData& data) {
    if (!beginConvertedField(reader, "compressedMesh", "CompressedMesh")) {
        return false;
    }
    readPackedFloats(reader, "vertices", data.vertices);
    readPackedFloats(reader, "UV", data.uv);
    readPackedFloats(reader, "bindPoses", data.bindPoses);
    readPackedFloats(reader, "normals", data.normals);
    readPackedFloats(reader, "tangents", data.tangents);
    readPackedInts(reader, "weights", data.weights);
    readPackedInts(reader, "normalSigns", data.normalSigns);
    readPackedInts(reader, "tangentSigns", data.tangentSigns);
    readPackedInts(reader, "boneIndices", data.boneIndices);
    readPackedInts(reader, "triangles", data.triangles);
    readPackedInts(reader, "colors", data.colors);
    reader.endField();
    return true;
}

// Copies up to count elements of elementBytes each into the mesh's channel.
void copyIntoChannel(Mesh& mesh, int channel, const void* values, uint32_t elementBytes, uint32_t count) {
    // The begin pointer is null when the mesh has no such channel, and the values are then
    // dropped. This lets the caller pass empty arrays without testing them first.
    const StridedChannel destination = mesh.getChannelBegin(channel);
    if (destination.pointer == nullptr) {
        return;
    }
    // Clamping to the vertex count keeps a longer array from writing past the channel: with 4
    // vertices and 6 normals, 4 are copied. With 3 normals, the fourth vertex is not written.
    const uint32_t n = std::min(count, mesh.getVertexCount());
    const auto* source = static_cast<const uint8_t*>(values);
    for (uint32_t i = 0; i < n; ++i) {
        // The source is tightly packed while the destination advances by the channel's stride,
        // since channels may be interleaved. elementBytes must therefore equal the size of one
        // element in the source array.
        std::memcpy(destination.pointer + static_cast<size_t>(i) * destination.stride,
                    source + i * elementBytes, elementBytes);
    }
}

void resizeForUpgrade(Mesh& mesh, uint32_t count, uint32_t mask) {
    // Resizes only when the count or the channel set differs, so a vertex block that already fits
    // keeps its contents.
    if (mesh.getVertexCount() != count || mesh.getChannelMask() != mask) {
        mesh.resizeVerticesWithDefaults(count, mask);
    }
}

} // namespace

// Reads each channel into a temporary array first, because the vertex layout can be chosen only
// once it is known which channels hold data.
void Mesh::readSeparateChannels(ConvertingReader& reader) {
    DynamicArray<Vector3> positions(kMemLabelTemp);
    DynamicArray<Vector2> uv0(kMemLabelTemp);
    DynamicArray<Vector2> uv1(kMemLabelTemp);
    DynamicArray<Vector4> tangents(kMemLabelTemp);
    DynamicArray<Vector3> normals(kMemLabelTemp);
    DynamicArray<uint32_t> colors(kMemLabelTemp);
    readConvertedRecords(reader, "vertices", "Vector3f", positions,
                         [&](Vector3& v) { readVector3(reader, v); });
    auto readVector2 = [&](Vector2& v) {
        reader.transferFloat(&v.x, "x");
        reader.transferFloat(&v.y, "y");
    };
    readConvertedRecords(reader, "UV", "Vector2f", uv0, readVector2);
    readConvertedRecords(reader, "UV1", "Vector2f", uv1, readVector2);
    readConvertedRecords(reader, "tangents", "Vector4f", tangents, [&](Vector4& v) {
        reader.transferFloat(&v.x, "x");
        reader.transferFloat(&v.y, "y");
        reader.transferFloat(&v.z, "z");
        reader.transferFloat(&v.w, "w");
    });
    readConvertedRecords(reader, "normals", "Vector3f", normals, [&](Vector3& v) { readVector3(reader, v); });
    readConvertedValues(reader, "colors", kTypeNameUInt32, colors);
    // An empty array contributes no bit, so its channel is not requested. Positions and UV0 alone
    // give kChannelMaskPosition | kChannelMaskUV0.
    uint32_t mask = 0;
    mask |= positions.empty() ? 0 : kChannelMaskPosition;
    mask |= tangents.empty() ? 0 : kChannelMaskTangent;
    mask |= normals.empty() ? 0 : kChannelMaskNormal;
    mask |= uv0.empty() ? 0 : kChannelMaskUV0;
    mask |= uv1.empty() ? 0 : kChannelMaskUV1;
    mask |= colors.empty() ? 0 : kChannelMaskColor;
    // The positions set the vertex count; the other arrays are fitted to it by copyIntoChannel.
    const auto n = static_cast<uint32_t>(positions.size());
    resizeForUpgrade(*this, n, mask);
    // The byte sizes match the element types of the temporaries: 12 for three floats, 8 for two,
    // 16 for four and 4 for a packed color.
    copyIntoChannel(*this, kVertexChannelPosition, positions.data(), 12, n);
    copyIntoChannel(*this, kVertexChannelTexCoord0, uv0.data(), 8, static_cast<uint32_t>(uv0.size()));
    copyIntoChannel(*this, kVertexChannelTexCoord1, uv1.data(), 8, static_cast<uint32_t>(uv1.size()));
    copyIntoChannel(*this, kVertexChannelTangent, tangents.data(), 16,
                    static_cast<uint32_t>(tangents.size()));
    copyIntoChannel(*this, kVertexChannelNormal, normals.data(), 12, static_cast<uint32_t>(normals.size()));
    copyIntoChannel(*this, kVertexChannelColor, colors.data(), 4, static_cast<uint32_t>(colors.size()));
}

void Mesh::readLevelFaceLists(ConvertingReader& reader) {
    DynamicArray<StoredLevel> levels(kMemLabelTemp);
    // The record readers nest as level, face list and face, each inner one running while its
    // parent element is open.
    readConvertedRecords(reader, "lodData", "LOD", levels, [&](StoredLevel& level) {
        readConvertedRecords(reader, "faces", "LODFaces", level.faces, [&](StoredFaceList& list) {
            readConvertedRecords(reader, "triangles", "Face", list.triangles, [&](StoredFace& face) {
                reader.transfer(face.index[0], "v1");
                reader.transfer(face.index[1], "v2");
                reader.transfer(face.index[2], "v3");
            });
            readConvertedValues(reader, "strips", kTypeNameUInt16, list.strip);
            reader.transfer(list.triangleCount, "triangleCount");
        });
    });
    // The index buffer and sub-meshes read earlier are discarded, since the face lists replace
    // them. With no levels stored, the mesh is left with neither.
    indexBuffer.clear();
    subMeshes.clear();
    if (levels.empty()) {
        return;
    }
    const DynamicArray<StoredFaceList>& faces = levels[0].faces;
    // The sub-meshes must exist before the loop, because setIndices addresses them by number: face
    // list s becomes sub-mesh s.
    setSubMeshCount(static_cast<int32_t>(faces.size()), true);
    for (size_t s = 0; s < faces.size(); ++s) {
        std::vector<uint16_t> indices;
        // Separate triangles take precedence. Faces {0, 1, 2} and {2, 1, 3} flatten to 0, 1, 2, 2,
        // 1, 3.
        if (!faces[s].triangles.empty()) {
            for (const StoredFace& face : faces[s].triangles) {
                indices.insert(indices.end(), {face.index[0], face.index[1], face.index[2]});
            }
        } else {
            // A strip is expanded to a 32-bit list and then narrowed for setIndices; its entries
            // were 16-bit to begin with. Both branches thus deliver a triangle list.
            std::vector<uint32_t> triangles;
            appendStripTriangles(triangles, faces[s].strip.data(),
                                 static_cast<uint32_t>(faces[s].strip.size()));
            indices.assign(triangles.begin(), triangles.end());
        }
        setIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<int32_t>(s),
                   kMeshTopologyTriangles, kIndices16Bit);
    }
}

void Mesh::recomputeSubMeshRanges() {
    for (int32_t s = 0; s < getSubMeshCount(); ++s) {
        SubMesh& sub = subMeshes[static_cast<size_t>(s)];
        const uint32_t count = getSubMeshIndexCountInBuffer(s);
        // An empty sub-mesh needs its own case: the formula below would give it a count of 1 from
        // lowest = highest = 0.
        if (count == 0) {
            sub.firstVertex = 0;
            sub.vertexCount = 0;
        } else {
            uint32_t lowest = 0;
            uint32_t highest = 0;
            // The range spans the lowest to the highest index used, including unused vertices in
            // between: indices 7, 4, 9 give firstVertex 4 and vertexCount 6.
            computeIndexRange(getSubMeshIndexData(s), count, lowest, highest);
            sub.firstVertex = lowest;
            sub.vertexCount = highest - lowest + 1;
        }
        computeSubMeshBounds(s);
    }
}

void Mesh::readTangentSpace(ConvertingReader& reader) {
    DynamicArray<StoredTangentSpace> records(kMemLabelTemp);
    readConvertedRecords(reader, "perVertexData", "TangentSpace", records, [&](StoredTangentSpace& record) {
        readVector3Field(reader, "normal", record.normal);
        readVector3Field(reader, "tangent", record.tangent);
        reader.transferFloat(&record.handedness, "handedness");
    });
    const auto n = static_cast<uint32_t>(records.size());
    // The present channel mask is kept and the two channels are added to it, so positions, UVs and
    // colors stay part of the layout.
    resizeForUpgrade(*this, n, getChannelMask() | kChannelMaskNormal | kChannelMaskTangent);
    const StridedChannel normals = getChannelBegin(kVertexChannelNormal);
    const StridedChannel tangents = getChannelBegin(kVertexChannelTangent);
    for (uint32_t i = 0;
         i < std::min(n, getVertexCount()) && normals.pointer != nullptr && tangents.pointer != nullptr;
         ++i) {
        const StoredTangentSpace& record = records[i];
        // A tangent (1, 0, 0) with handedness -1 is written as (1, 0, 0, -1).
        const Vector4 tangent{record.tangent.x, record.tangent.y, record.tangent.z, record.handedness};
        std::memcpy(normals.pointer + static_cast<size_t>(i) * normals.stride, &record.normal, 12);
        std::memcpy(tangents.pointer + static_cast<size_t>(i) * tangents.stride, &tangent, 16);
    }
}

void Mesh::readConvertedMesh(ConvertingReader& reader) {
    // Declares the current version, against which the version tests here and in
    // upgradeOlderVersions are made, so it comes before them.
    reader.setVersion(kTransferVersion);
    const bool legacyRecords = reader.hasFlag(kMeshTransferLegacyLayout);
    readConvertedRecords(reader, "subMeshes", "SubMesh", subMeshes,
                         [&](SubMesh& sub) { readSubMesh(reader, sub, legacyRecords); });
    readBlendShapes(reader, blendShapeData);
    readMatrices(reader, bindPoses);
    readConvertedValues(reader, "boneNameHashes", kTypeNameUInt32, boneIds);
    reader.transfer(extraBoneId, "rootBoneNameHash");
    reader.transfer(compressionLevel, "meshCompression");
    reader.transfer(streamLayout, "streamCompression");
    for (auto [member, name] :
         {std::pair{&isReadable, "isReadable"}, std::pair{&keepVertices, "keepVertices"},
          std::pair{&keepIndices, "keepIndices"}}) {
        // The three members share one path through a bool, seeded from the current value so that a
        // missing field changes nothing beyond normalizing it to 0 or 1.
        bool value = *member != 0;
        reader.transfer(value, name);
        *member = value ? 1 : 0;
    }
    // Depends on compressionLevel having been read above. An in-memory copy takes the plain fields
    // even when the level is nonzero.
    const bool raw = compressionLevel == 0 || reader.hasFlag(kTransferInMemoryCopy);
    if (raw) {
        // The block arrives as plain bytes, so the indices in it still need their byte order
        // changed. The swap is tied to a successful read; otherwise indices already in memory
        // would be reversed.
        if (readConvertedBlock(reader, "indexBuffer", indexBuffer) && reader.swapsBytes()) {
            swapIndexBytes();
        }
        readBoneWeights(reader, boneWeights);
        // Stored versions up to 5 have an array per channel, later ones a single vertex block.
        if (reader.isVersionAtMost(5)) {
            readSeparateChannels(reader);
        } else if (beginConvertedField(reader, "vertexData", "VertexData")) {
            transferVertexData(reader, vertexData);
            reader.endField();
        }
    } else {
        // For a compressed mesh the plain fields are read into temporaries and dropped, so they do
        // not overwrite the members that decompress is to fill.
        DynamicArray<uint8_t> discardedIndices(kMemLabelTemp);
        DynamicArray<BoneWeights4> discardedWeights(kMemLabelTemp);
        VertexData discardedVertices;
        readConvertedBlock(reader, "indexBuffer", discardedIndices);
        readBoneWeights(reader, discardedWeights);
        if (beginConvertedField(reader, "vertexData", "VertexData")) {
            transferVertexData(reader, discardedVertices);
            reader.endField();
        }
    }
    CompressedMeshData compressed;
    // The read stands first in the condition, so the record is read for raw meshes too, but only a
    // compressed mesh is filled from it.
    if (readCompressedMesh(reader, compressed) && !raw) {
        compressed.decompress(*this);
    }
    // Follows decompression, so a stored box replaces whatever localBounds held by then.
    readBounds(reader, "localAABB", localBounds);
    reader.transfer(collisionShapeFlags, "meshUsageFlags");
    upgradeOlderVersions(reader);
}

// The steps build on one another. Version 1 runs all four, version 2 the last three, versions 3
// and 4 the ranges and strips, and versions 5 to 7 only the strips; from version 8 on nothing
// runs.
void Mesh::upgradeOlderVersions(ConvertingReader& reader) {
    if (reader.isVersion(1)) {
        readLevelFaceLists(reader);
    }
    // Has to follow readLevelFaceLists, because the ranges are computed from the index buffer,
    // which that step rebuilds for version 1.
    if (reader.isVersionAtMost(4)) {
        recomputeSubMeshRanges();
    }
    if (reader.isVersion(1) || reader.isVersion(2)) {
        readTangentSpace(reader);
    }
    if (reader.isVersionAtMost(7)) {
        convertStripsToLists();
    }
}

} // namespace vireo
