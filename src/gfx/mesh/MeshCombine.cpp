/*
 * Joins sub-meshes of several meshes into one destination mesh. combineMeshes checks the inputs,
 * combineMeshVertices lays out a block holding the union of the sources' channels and copies the
 * instances in list order, and combineSkinData adds weights and bind poses when a source has both.
 * combineMeshIndices then walks the same list and rebases the indices. No offset table is shared:
 * the passes agree because they skip instances by the same isValidInstance test and advance by
 * each source's whole vertex count. Readability, aliasing and the vertex limit are checked only in
 * combineMeshes.
 */
#include "gfx/mesh/MeshCombine.h"

#include "core/log/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

namespace {

constexpr float kScaleClassTolerance = 1e-5f;
// A transform whose 3x3 determinant is below this mirrors its instance (reverses the winding).
constexpr float kWindingThreshold = 0.0f;

void reportCombineError(const std::string& message) {
    VIREO_REPORT_ERROR(message.c_str());
}

void reportCombineWarning(const std::string& message) {
    VIREO_REPORT_WARNING(message.c_str());
}

// The one filter for the counting, vertex, skin and index passes. If a pass used a different test,
// its running offsets would drift and later instances would point at the wrong vertices or bones.
bool isValidInstance(const MeshCombineEntry& instance) {
    const Mesh* mesh = instance.mesh;
    return mesh != nullptr && mesh->vertexData.data != nullptr && instance.subMeshIndex >= 0 &&
           instance.subMeshIndex < mesh->getSubMeshCount();
}

// x and y are the scale, z and w the offset, compared exactly. An all-zero vector is therefore not
// the identity: it counts as a real mapping and sends each second UV to (0, 0).
bool isIdentityScaleOffset(const Vector4& v) {
    return v.x == 1.0f && v.y == 1.0f && v.z == 0.0f && v.w == 0.0f;
}

// Expands along the first row of the column-major matrix (m[0], m[4], m[8]); translation plays no
// part. A scale of (-1, 1, 1) gives -1, a mirror.
float determinant3x3(const Matrix4x4& t) {
    const float* m = t.m;
    return m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
           m[8] * (m[1] * m[6] - m[5] * m[2]);
}

// Applies only the upper 3x3, so the translation in m[12] to m[14] does not move a direction.
Vector3 multiplyNormal(const Matrix4x4& t, const Vector3& v) {
    const float* m = t.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// A zero vector comes back unchanged, which avoids a division by zero.
Vector3 renormalised(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vector3{v.x / length, v.y / length, v.z / length} : v;
}

struct CombinedChannels {
    uint32_t vertexCount = 0;
    uint32_t mask = kChannelMaskPosition;
    uint32_t bindPoseCount = 0;
    bool skinned = false;
};

// Sums whole meshes, not sub-meshes: two entries naming different sub-meshes of one 100-vertex
// mesh count 200 vertices, and the copy pass writes both sets. Bind poses are summed for unskinned
// instances too, which matches how combineSkinData advances.
CombinedChannels gatherCombinedChannels(const std::vector<MeshCombineEntry>& instances) {
    CombinedChannels out;
    for (const MeshCombineEntry& instance : instances) {
        if (!isValidInstance(instance)) {
            continue;
        }
        const Mesh& mesh = *instance.mesh;
        const uint32_t sourceMask = mesh.getChannelMask();
        out.vertexCount += mesh.getVertexCount();
        out.mask |= sourceMask & (kChannelMaskNormal | kChannelMaskColor | kChannelMaskUV0 | kChannelMaskUV1 |
                                  kChannelMaskTangent);
        // A lightmap mapping needs a second UV set to land in, even if no source has one; the copy
        // then derives it from the first set.
        if (!isIdentityScaleOffset(instance.lightmapScaleOffset)) {
            out.mask |= kChannelMaskUV1;
        }
        // One instance with both weights and bind poses makes the whole result skinned; vertices
        // of sources without weights get zeroed records.
        if (!mesh.boneWeights.empty() && !mesh.bindPoses.empty()) {
            out.skinned = true;
        }
        out.bindPoseCount += static_cast<uint32_t>(mesh.bindPoses.size());
    }
    return out;
}

// The matrix that carries the instance's normals and tangents, and whether they need renormalising.
void normalMatrixOf(const Matrix4x4& transform, Matrix4x4& out, bool& renormalise) {
    float uniformScale = 1.0f;
    const int scaleClass = classifyMatrixScale(transform, &uniformScale, kScaleClassTolerance);
    // Under uneven scale a normal stays perpendicular to its surface only through the inverse
    // transpose. For scale (2, 1, 1) that is (0.5, 1, 1), so the direction (1, 1, 0) becomes (0.5,
    // 1, 0); lengths change, hence the renormalising.
    if (scaleClass == kMatrixScaleNonUniform) {
        Matrix4x4 inverse;
        invertAffineMatrix4x4(transform, inverse);
        transposeMatrix4x4(inverse, out);
        renormalise = true;
        return;
    }
    out = transform;
    // Dividing out an even scale keeps unit normals at unit length without a square root per
    // vertex: a reported scale of 2 multiplies the nine entries by 0.5. A scale of 0 falls back to
    // 1 to avoid dividing by zero.
    const float inverseScale =
        scaleClass == kMatrixScaleUniform && uniformScale != 0.0f ? 1.0f / uniformScale : 1.0f;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            out.m[row + 4 * column] *= inverseScale;
        }
    }
    renormalise = false;
}

// The channel pointer must not be null; callers test it first. The index is widened before the
// multiplication, and memcpy puts no alignment demand on the interleaved data.
Vector3 readVector3(const StridedChannel& channel, uint32_t v) {
    Vector3 value;
    std::memcpy(&value, channel.pointer + static_cast<size_t>(v) * channel.stride, 12);
    return value;
}

void writeBytes(const StridedChannel& channel, uint32_t v, const void* value, size_t bytes) {
    std::memcpy(channel.pointer + static_cast<size_t>(v) * channel.stride, value, bytes);
}

// Writes the instance's vertices from destination index first on; the destination must already be
// resized for all instances. The destination has the union of the channels, so a channel can exist
// there and be missing in this source, in which case a default is written.
void copyInstanceVertices(const MeshCombineEntry& instance, Mesh& destination, uint32_t first,
                          const Matrix4x4& normalMatrix, bool renormalise, bool useTransforms) {
    const Mesh& source = *instance.mesh;
    const uint32_t count = source.getVertexCount();
    const StridedChannel fromPosition = source.getChannelBegin(kVertexChannelPosition);
    const StridedChannel toPosition = destination.getChannelBegin(kVertexChannelPosition);
    for (uint32_t v = 0; v < count && fromPosition.pointer != nullptr; ++v) {
        Vector3 p = readVector3(fromPosition, v);
        if (useTransforms) {
            p = instance.transform.multiplyPoint3(p);
        }
        writeBytes(toPosition, first + v, &p, 12);
    }
    const StridedChannel fromNormal = source.getChannelBegin(kVertexChannelNormal);
    const StridedChannel toNormal = destination.getChannelBegin(kVertexChannelNormal);
    for (uint32_t v = 0; v < count && toNormal.pointer != nullptr; ++v) {
        // The default for a source without normals, written as it is and not turned by the
        // transform.
        Vector3 n{0.0f, 1.0f, 0.0f};
        if (fromNormal.pointer != nullptr) {
            n = readVector3(fromNormal, v);
            if (useTransforms) {
                n = multiplyNormal(normalMatrix, n);
                if (renormalise) {
                    n = renormalised(n);
                }
            }
        }
        writeBytes(toNormal, first + v, &n, 12);
    }
    const StridedChannel fromTangent = source.getChannelBegin(kVertexChannelTangent);
    const StridedChannel toTangent = destination.getChannelBegin(kVertexChannelTangent);
    for (uint32_t v = 0; v < count && toTangent.pointer != nullptr; ++v) {
        Vector4 t{1.0f, 0.0f, 0.0f, 1.0f};
        if (fromTangent.pointer != nullptr) {
            std::memcpy(&t, fromTangent.pointer + static_cast<size_t>(v) * fromTangent.stride, 16);
            if (useTransforms) {
                Vector3 xyz = multiplyNormal(normalMatrix, {t.x, t.y, t.z});
                if (renormalise) {
                    xyz = renormalised(xyz);
                }
                // w holds the tangent's handedness sign, not a direction, so it bypasses the
                // matrix.
                t = {xyz.x, xyz.y, xyz.z, t.w};
            }
        }
        writeBytes(toTangent, first + v, &t, 16);
    }
    const StridedChannel fromUV0 = source.getUVBegin(0);
    const StridedChannel toUV0 = destination.getUVBegin(0);
    for (uint32_t v = 0; v < count && toUV0.pointer != nullptr; ++v) {
        Vector2 uv{0.0f, 0.0f};
        if (fromUV0.pointer != nullptr) {
            std::memcpy(&uv, fromUV0.pointer + static_cast<size_t>(v) * fromUV0.stride, 8);
        }
        writeBytes(toUV0, first + v, &uv, 8);
    }
    // A source without a second UV set lends its first, so lightmap coordinates still have
    // something to map.
    const StridedChannel fromUV1 = source.getUVBegin(1).pointer != nullptr ? source.getUVBegin(1) : fromUV0;
    const StridedChannel toUV1 = destination.getUVBegin(1);
    const Vector4& so = instance.lightmapScaleOffset;
    const bool identity = isIdentityScaleOffset(so);
    for (uint32_t v = 0; v < count && toUV1.pointer != nullptr; ++v) {
        Vector2 uv{0.0f, 0.0f};
        if (fromUV1.pointer != nullptr) {
            std::memcpy(&uv, fromUV1.pointer + static_cast<size_t>(v) * fromUV1.stride, 8);
            if (!identity) {
                // With scale (0.5, 0.5) and offset (0.25, 0), the UV (1, 1) becomes (0.25 + 0.5, 0
                // + 0.5) = (0.75, 0.5).
                uv = {so.z + so.x * uv.x, so.w + so.y * uv.y};
            }
        }
        writeBytes(toUV1, first + v, &uv, 8);
    }
    const StridedChannel toColor = destination.getChannelBegin(kVertexChannelColor);
    if (toColor.pointer != nullptr) {
        // Starts as opaque white, which a vertex keeps wherever getColors32 writes nothing.
        std::vector<uint32_t> colors(count, 0xFFFFFFFFu);
        source.getColors32(colors.data());
        for (uint32_t v = 0; v < count; ++v) {
            writeBytes(toColor, first + v, &colors[v], 4);
        }
    }
}

} // namespace

// The source range alone ends the loop, so the destination must have room for as many elements.
// The source stride must not be zero, and a full 16 bytes are read for each element that starts
// before sourceEnd.
void copyStrided16(const uint8_t* source, uint32_t sourceStride, const uint8_t* sourceEnd,
                   uint8_t* destination, uint32_t destinationStride) {
    for (; source < sourceEnd; source += sourceStride, destination += destinationStride) {
        std::memcpy(destination, source, 16);
    }
}

// Writes by index, so boneWeights, bindPoses and boneIds must already be sized to the combined
// totals, as combineMeshVertices does just before the call.
void combineSkinData(Mesh& destination, const std::vector<MeshCombineEntry>& instances) {
    uint32_t v = 0;
    uint32_t b = 0;
    for (const MeshCombineEntry& instance : instances) {
        if (!isValidInstance(instance)) {
            continue;
        }
        const Mesh& source = *instance.mesh;
        const uint32_t count = source.getVertexCount();
        const uint32_t poses = static_cast<uint32_t>(source.bindPoses.size());
        const bool hasWeights = source.boneWeights.size() == count && count != 0;
        for (uint32_t i = 0; i < count; ++i) {
            BoneWeights4 record{};
            if (hasWeights) {
                record = source.boneWeights[i];
                for (int32_t& index : record.boneIndex) {
                    // The sources' bind poses are laid end to end, so bone indices move up by the
                    // poses before them: after a source with 20 poses, bone 4 becomes 24.
                    index += static_cast<int32_t>(b);
                }
            }
            destination.boneWeights[v + i] = record;
        }
        for (uint32_t i = 0; i < poses; ++i) {
            destination.bindPoses[b + i] = source.bindPoses[i];
            // Bone ids are used only when there is one per bind pose; otherwise the ids of this
            // source become 0.
            destination.boneIds[b + i] = source.boneIds.size() == poses ? source.boneIds[i] : 0u;
        }
        v += count;
        b += poses;
    }
    // Taken from the first list entry whenever it has a mesh, even if the loop above skipped that
    // entry.
    if (!instances.empty() && instances[0].mesh != nullptr) {
        destination.extraBoneId = instances[0].mesh->extraBoneId;
    }
}

void combineMeshVertices(const std::vector<MeshCombineEntry>& instances, const char* name, Mesh& destination,
                         bool useTransforms) {
    const CombinedChannels combined = gatherCombinedChannels(instances);
    // Copied before the clear, so a name pointing into the destination's own storage cannot be
    // lost with it. Null becomes an empty name.
    const std::string keptName = name != nullptr ? name : "";
    destination.clear(true);
    destination.bindPoses.clear();
    destination.boneIds.clear();
    destination.resizeVertices(combined.vertexCount, combined.mask, destination.getDefaultStreamLayout(),
                               destination.getDefaultChannelFormats());
    destination.setName(keptName.c_str());
    // The flag must describe the bytes about to be written, since the colour sync after the loop
    // brings them to the device's order.
    destination.coloursSwizzled = 0;
    if (combined.skinned) {
        destination.boneWeights.resize(combined.vertexCount, BoneWeights4{});
        destination.bindPoses.resize(combined.bindPoseCount, Matrix4x4{});
        destination.boneIds.resize(combined.bindPoseCount, 0u);
    }
    // With neither normals nor tangents in the result, the scale test and possible inversion are
    // skipped for each instance.
    const bool needsNormalMatrix = (combined.mask & (kChannelMaskNormal | kChannelMaskTangent)) != 0;
    uint32_t first = 0;
    for (const MeshCombineEntry& instance : instances) {
        if (!isValidInstance(instance)) {
            continue;
        }
        Matrix4x4 normalMatrix = instance.transform;
        bool renormalise = false;
        if (needsNormalMatrix) {
            normalMatrixOf(instance.transform, normalMatrix, renormalise);
        }
        copyInstanceVertices(instance, destination, first, normalMatrix, renormalise, useTransforms);
        // Must advance exactly as runningVertexOffset does in appendInstanceIndices, or the
        // triangles would refer to another instance's vertices.
        first += instance.mesh->getVertexCount();
    }
    // The colours were written in standard order; bring them to the order the device wants.
    destination.syncColorByteOrder();
    if (combined.skinned) {
        combineSkinData(destination, instances);
    }
    destination.vertexDataDirty = 1;
}

// Appends one sub-mesh as a triangle list and returns the number of indices added. scratch is only
// working storage, emptied here and reused between calls.
uint32_t appendInstanceIndices(std::vector<uint32_t>& scratch, const MeshCombineEntry& instance,
                               bool useInstanceVertexOffsets, uint32_t& runningVertexOffset,
                               std::vector<uint16_t>& output) {
    scratch.clear();
    const Mesh* mesh = instance.mesh;
    if (mesh == nullptr || instance.subMeshIndex < 0 || instance.subMeshIndex >= mesh->getSubMeshCount()) {
        return 0;
    }
    const uint32_t base =
        useInstanceVertexOffsets ? static_cast<uint32_t>(instance.vertexOffset) : runningVertexOffset;
    // Advances by the whole mesh, because all its vertices were copied whichever sub-mesh is used.
    // After a 100-vertex instance, index 3 of the next one becomes 103.
    runningVertexOffset += mesh->getVertexCount();
    mesh->appendSubMeshTriangles(scratch, instance.subMeshIndex);
    const bool mirrored = determinant3x3(instance.transform) < kWindingThreshold;
    const size_t count = scratch.size();
    for (size_t k = 0; k < count; ++k) {
        // Reading the list backwards flips each triangle's winding: 0 1 2 3 4 5 comes out as 5 4 3
        // 2 1 0. The triangles also change order, but stay whole because the count is a multiple
        // of three.
        const uint32_t index = scratch[mirrored ? count - 1 - k : k];
        // The cast keeps the low 16 bits, so base + index must stay within 65535. With running
        // offsets, the vertex limit in combineMeshes ensures this.
        output.push_back(static_cast<uint16_t>(base + index));
    }
    return static_cast<uint32_t>(count);
}

void combineMeshIndices(const std::vector<MeshCombineEntry>& instances, Mesh& destination,
                        bool mergeSubMeshes, bool useInstanceVertexOffsets) {
    // The output grows to the triangle lists actually written: strips and quads come back longer than the
    // raw index counts of their sub-mesh records.
    std::vector<uint16_t> indices;
    std::vector<uint32_t> scratch;
    uint32_t runningOffset = 0;
    if (mergeSubMeshes) {
        destination.setSubMeshCount(1, false);
        for (const MeshCombineEntry& instance : instances) {
            if (isValidInstance(instance)) {
                appendInstanceIndices(scratch, instance, useInstanceVertexOffsets, runningOffset, indices);
            }
        }
        destination.setIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                               kMeshTopologyTriangles, kIndices16Bit);
        return;
    }
    // One sub-mesh per list entry, skipped ones included, so sub-mesh i still belongs to instance
    // i; a skipped entry gets an empty index list.
    destination.setSubMeshCount(static_cast<int32_t>(instances.size()), false);
    for (size_t i = 0; i < instances.size(); ++i) {
        indices.clear();
        if (isValidInstance(instances[i])) {
            appendInstanceIndices(scratch, instances[i], useInstanceVertexOffsets, runningOffset, indices);
        }
        destination.setIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<int32_t>(i),
                               kMeshTopologyTriangles, kIndices16Bit);
    }
}

// All refusals come before the destination is touched, so a false return leaves it as it was.
// Entries without a mesh or with a bad sub-mesh index only cause a warning and are left out.
bool combineMeshes(const std::vector<MeshCombineEntry>& instances, Mesh& destination, bool mergeSubMeshes,
                   bool useTransforms) {
    if (destination.isReadable == 0) {
        reportCombineError(std::string("Combining meshes: the destination mesh '") + destination.getName() +
                           "' is not readable");
        return false;
    }
    // Summed in 64 bits so that a long list cannot wrap round and slip under the limit.
    uint64_t totalVertices = 0;
    for (size_t i = 0; i < instances.size(); ++i) {
        const MeshCombineEntry& instance = instances[i];
        if (instance.mesh == nullptr) {
            reportCombineWarning("Combining meshes: instance " + std::to_string(i) +
                                 " has no mesh and is skipped");
            continue;
        }
        if (instance.subMeshIndex < 0 || instance.subMeshIndex >= instance.mesh->getSubMeshCount()) {
            reportCombineWarning("Combining meshes: sub-mesh index " + std::to_string(instance.subMeshIndex) +
                                 " is out of range for mesh '" + instance.mesh->getName() + "'; skipped");
            continue;
        }
        if (instance.mesh->isReadable == 0) {
            reportCombineError(std::string("Combining meshes: the source mesh '") + instance.mesh->getName() +
                               "' is not readable");
            return false;
        }
        // The destination is cleared before the sources are read, so a source that is also the
        // destination would lose its vertices first.
        if (instance.mesh == &destination) {
            reportCombineError(std::string("Combining meshes: the destination mesh '") +
                               destination.getName() + "' cannot also be a source");
            return false;
        }
        if (isValidInstance(instance)) {
            totalVertices += instance.mesh->getVertexCount();
        }
    }
    // 65535 vertices still pass, with 65534 as the highest index; 65536 are refused.
    if (totalVertices > kMaxMeshVertices) {
        reportCombineError("Combining meshes: " + std::to_string(totalVertices) +
                           " vertices are more than 16-bit indices reach");
        return false;
    }
    const std::string name = destination.getName();
    combineMeshVertices(instances, name.c_str(), destination, useTransforms);
    combineMeshIndices(instances, destination, mergeSubMeshes, false);
    destination.recalculateBounds();
    // Count and mask stay the same, so only the streams and formats can change. The defaults are
    // asked for again now that skin data and indices are in place, and the colour order is synced
    // once more after the new layout.
    destination.resizeVertices(destination.getVertexCount(), destination.getChannelMask(),
                               destination.getDefaultStreamLayout(), destination.getDefaultChannelFormats());
    destination.syncColorByteOrder();
    return true;
}

} // namespace vireo
