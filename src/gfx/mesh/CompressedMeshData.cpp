/*
 * Packs a mesh's vertex channels, indices and skin into quantised or bit-packed arrays and
 * rebuilds the mesh from them. Normals and tangents are stored as x and y plus sign flags, and z
 * is derived again on decoding; skin weights form a variable-length list that ends each vertex by
 * its running sum. decompress checks the counts and packed sizes before it changes the mesh, and a
 * failure leaves the mesh without geometry. compress does not fill bindPoses, and decompress keeps
 * the mesh's own when none are stored. Packing and unpacking must change together, since each
 * relies on the other's layout.
 */
#include "gfx/mesh/CompressedMeshData.h"

#include "core/log/Log.h"
#include "gfx/mesh/Mesh.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

struct CompressionWidths {
    int32_t positions;
    int32_t uvs;
    int32_t normals;
    int32_t tangents;
};

// Indexed by level - 1, with columns in the order of the struct's fields. Higher levels use
// narrower widths: positions go from 20 to 16 to 10.
constexpr CompressionWidths kCompressionWidths[3] = {{20, 16, 8, 8}, {16, 10, 8, 8}, {10, 8, 6, 6}};
// Weights are stored as whole 31sts, so a vertex's stored steps add up to 31 when its weights add
// up to 1.
constexpr uint32_t kWeightSteps = 31;
// The skin's stored form keeps at most three weights (the fourth is what they leave) and four bone indices
// a vertex.
constexpr uint64_t kStoredWeightsPerVertex = 3;
constexpr uint64_t kStoredBonesPerVertex = 4;
// Floats a bind pose stores (a 4x4 matrix).
constexpr uint32_t kBindPoseFloats = 16;

// Writes each vertex as a run with no stored length: the reader knows a run is over when its steps
// reach 31 or after the fourth bone. Weights {0.5, 0.5, 0, 0} become 15 and 15, and the missing
// step goes to the last one, giving 15, 16 and two bones. Weights {0.4, 0.3, 0.2, 0.1} become 12,
// 9 and 6 with four bones, and the reader derives the fourth weight as 4/31.
void packSkin(const Mesh& mesh, CompressedMeshData& data) {
    std::vector<uint32_t> weights;
    std::vector<uint32_t> bones;
    for (const BoneWeights4& record : mesh.boneWeights) {
        // Finds the last influence in use. If all weights are zero, last ends at 0 and the first
        // bone receives all 31 steps.
        int last = 3;
        while (last > 0 && record.weight[last] == 0.0f) {
            --last;
        }
        uint32_t sum = 0;
        for (int j = 0; j < 3 && j <= last && sum < kWeightSteps; ++j) {
            // The cast truncates, so normalised weights do not add up to more than 31 through
            // rounding. A negative weight is raised to 0 first, because converting it to unsigned
            // would be undefined.
            const uint32_t q = static_cast<uint32_t>(std::max(record.weight[j], 0.0f) * kWeightSteps);
            weights.push_back(q);
            bones.push_back(static_cast<uint32_t>(record.boneIndex[j]));
            sum += q;
        }
        // With fewer than four influences the sum has to be brought up to 31, or the reader would
        // go on into the next vertex's entries. With four, the shortfall itself is the last
        // weight, so only its bone is stored.
        if (last < 3) {
            if (sum < kWeightSteps) {
                weights.back() += kWeightSteps - sum;
            }
        } else if (sum < kWeightSteps) {
            bones.push_back(static_cast<uint32_t>(record.boneIndex[3]));
        }
    }
    data.weights.packU32(weights.data(), static_cast<uint32_t>(weights.size()));
    data.boneIndices.packU32(bones.data(), static_cast<uint32_t>(bones.size()));
}

// Decodes the weights and bone indices into one record per vertex; false when the lists run short or
// long, or a bone index lies outside the bones.
bool unpackSkin(const CompressedMeshData& data, uint32_t vertexCount, uint32_t boneLimit,
                DynamicArray<BoneWeights4>& out) {
    std::vector<uint32_t> weights(data.weights.count);
    std::vector<uint32_t> bones(data.boneIndices.count);
    if (!data.weights.unpackU32(weights.data()) || !data.boneIndices.unpackU32(bones.data())) {
        return false;
    }
    out.resize(vertexCount);
    size_t w = 0;
    size_t b = 0;
    auto nextBone = [&](int32_t& target) {
        // A boneLimit of 0 means the number of bones is unknown, and then only the int32_t range
        // is enforced.
        if (b >= bones.size() || (boneLimit != 0 && bones[b] >= boneLimit) || bones[b] > 0x7FFFFFFFu) {
            return false;
        }
        target = static_cast<int32_t>(bones[b++]);
        return true;
    };
    for (uint32_t v = 0; v < vertexCount; ++v) {
        BoneWeights4& record = out[v];
        // The loop below can stop after one influence, so the remaining slots must already be
        // zero.
        std::memset(&record, 0, sizeof(record));
        uint32_t sum = 0;
        for (int j = 0; j < 4; ++j) {
            if (j == 3) {
                // Getting to the fourth influence means the sum is still below 31, so the unsigned
                // subtraction cannot wrap.
                record.weight[3] = static_cast<float>(kWeightSteps - sum) / kWeightSteps;
                if (!nextBone(record.boneIndex[3])) {
                    return false;
                }
                break;
            }
            if (w >= weights.size()) {
                return false;
            }
            const uint32_t q = weights[w++];
            record.weight[j] = static_cast<float>(q) / kWeightSteps;
            if (!nextBone(record.boneIndex[j])) {
                return false;
            }
            sum += q;
            if (sum >= kWeightSteps) {
                break;
            }
        }
    }
    // Leftover entries mean the runs did not line up with the vertices, even though every single
    // read succeeded.
    return w == weights.size() && b == bones.size();
}

// Submesh ranges are zeroed along with the buffers so that none refers to data that is gone. The
// constant false lets callers return the call directly.
bool decompressFailed(Mesh& mesh, const char* message) {
    VIREO_REPORT_ERROR(message);
    mesh.indexBuffer.clear();
    mesh.resizeVerticesWithDefaults(0, 0);
    mesh.boneWeights.clear();
    for (SubMesh& sub : mesh.subMeshes) {
        sub.firstByte = 0;
        sub.indexCount = 0;
        sub.firstVertex = 0;
        sub.vertexCount = 0;
    }
    return false;
}

} // namespace

// A level outside 1 to 3 is rejected before any array is written. Channels the mesh lacks are
// skipped, and their arrays are left as they were.
bool CompressedMeshData::compress(const Mesh& mesh, int32_t level) {
    if (level < 1 || level > 3) {
        VIREO_REPORT_ERROR("Mesh compression level must be 1, 2 or 3; the mesh is stored without vertices");
        return false;
    }
    const CompressionWidths& widths = kCompressionWidths[level - 1];
    const int32_t n = static_cast<int32_t>(mesh.getVertexCount());
    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    if (positions.pointer != nullptr) {
        vertices.pack(reinterpret_cast<const float*>(positions.pointer), 3,
                      static_cast<int32_t>(positions.stride), n, widths.positions, false);
    }
    triangles.packU16(reinterpret_cast<const uint16_t*>(mesh.indexBuffer.data()), mesh.getIndexCount());
    const StridedChannel uv0 = mesh.getUVBegin(0);
    const StridedChannel uv1 = mesh.getUVBegin(1);
    if (uv0.pointer != nullptr) {
        if (uv1.pointer != nullptr) {
            // Both sets go into one array, all of UV0 and then all of UV1. For 100 vertices that
            // is 400 floats with UV1 starting at float 200; decompress recognises the second set
            // by the count of 4 x n.
            std::vector<float> pairs(4ull * n);
            for (int32_t v = 0; v < n; ++v) {
                std::memcpy(&pairs[2ull * v], uv0.pointer + static_cast<size_t>(v) * uv0.stride, 8);
                std::memcpy(&pairs[2ull * (n + v)], uv1.pointer + static_cast<size_t>(v) * uv1.stride, 8);
            }
            uv.pack(pairs.data(), 2, 8, 2 * n, widths.uvs, true);
        } else {
            uv.pack(reinterpret_cast<const float*>(uv0.pointer), 2, static_cast<int32_t>(uv0.stride), n,
                    widths.uvs, true);
        }
    } else if (uv1.pointer != nullptr) {
        VIREO_REPORT_ERROR("Mesh compression: a second UV set without a first is not stored");
    }
    for (int channel : {kVertexChannelNormal, kVertexChannelTangent}) {
        const StridedChannel source = mesh.getChannelBegin(channel);
        if (source.pointer == nullptr) {
            continue;
        }
        const bool tangent = channel == kVertexChannelTangent;
        std::vector<float> pairs(2ull * n);
        std::vector<uint32_t> signs;
        for (int32_t v = 0; v < n; ++v) {
            float value[4] = {};
            std::memcpy(value, source.pointer + static_cast<size_t>(v) * source.stride, tangent ? 16 : 12);
            // Only x and y are kept, which assumes unit-length vectors: any other length is lost,
            // because decompress derives z from x and y.
            pairs[2ull * v] = value[0];
            pairs[2ull * v + 1] = value[1];
            // Signs are per vertex: one for a normal, two for a tangent (z, then w). A value of
            // exactly 0 is stored as not positive.
            signs.push_back(value[2] > 0.0f ? 1 : 0);
            if (tangent) {
                signs.push_back(value[3] > 0.0f ? 1 : 0);
            }
        }
        (tangent ? tangents : normals)
            .pack(pairs.data(), 2, 8, n, tangent ? widths.tangents : widths.normals, false);
        (tangent ? tangentSigns : normalSigns).packU32(signs.data(), static_cast<uint32_t>(signs.size()));
    }
    const StridedChannel colorChannel = mesh.getChannelBegin(kVertexChannelColor);
    if (colorChannel.pointer != nullptr) {
        std::vector<uint32_t> values(static_cast<size_t>(n));
        for (int32_t v = 0; v < n; ++v) {
            std::memcpy(&values[static_cast<size_t>(v)],
                        colorChannel.pointer + static_cast<size_t>(v) * colorChannel.stride, 4);
        }
        colors.packU32(values.data(), static_cast<uint32_t>(n));
    }
    if (!mesh.boneWeights.empty()) {
        packSkin(mesh, *this);
    }
    return true;
}

// The position array defines the vertex count, and the other per-vertex arrays are measured
// against it. Every check that can fail comes before the first change to the mesh, apart from the
// clearing done by decompressFailed.
bool CompressedMeshData::decompress(Mesh& mesh) const {
    const uint32_t n = vertices.count / 3;
    if (vertices.count % 3 != 0 || n > kMaxMeshVertices) {
        return decompressFailed(mesh,
                                "Compressed mesh: the position count is not a whole number of vertices");
    }
    // Every per-vertex array must describe the same n vertices.
    const bool uvOk = uv.count == 0 || uv.count == 2 * n || uv.count == 4 * n;
    const bool normalsOk = normals.count == 0 || (normals.count == 2 * n && normalSigns.count == n);
    const bool tangentsOk = tangents.count == 0 || (tangents.count == 2 * n && tangentSigns.count == 2 * n);
    const bool colorsOk = colors.count == 0 || colors.count == n;
    const bool posesOk = bindPoses.count % kBindPoseFloats == 0;
    // Only upper bounds can be tested here, since a vertex may store fewer than three weights and
    // four bones. unpackSkin settles the exact match.
    const bool skinOk =
        weights.count <= kStoredWeightsPerVertex * n && boneIndices.count <= kStoredBonesPerVertex * n;
    if (!uvOk || !normalsOk || !tangentsOk || !colorsOk || !posesOk || !skinOk) {
        return decompressFailed(mesh, "Compressed mesh: a stored array does not match the vertex count");
    }
    if (triangles.count > kMaxMeshIndices || bindPoses.count / kBindPoseFloats > kMaxMeshBindPoses) {
        return decompressFailed(mesh,
                                "Compressed mesh: the index or bind-pose count is beyond what a mesh holds");
    }
    for (const BitPackedIntArray* array :
         {&weights, &normalSigns, &tangentSigns, &boneIndices, &triangles, &colors}) {
        if (!array->isConsistent()) {
            return decompressFailed(mesh,
                                    "Compressed mesh: a packed array needs more bytes than are present");
        }
    }
    for (const QuantizedFloatArray* array : {&vertices, &uv, &bindPoses, &normals, &tangents}) {
        if (!array->isConsistent()) {
            return decompressFailed(mesh,
                                    "Compressed mesh: a packed array needs more bytes than are present");
        }
    }
    // Indices and skin are decoded into local arrays because unpackSkin can still fail; they are
    // swapped into the mesh once it has succeeded.
    DynamicArray<uint8_t> indices(kMemLabelMeshIndices);
    indices.resize(2ull * triangles.count);
    triangles.unpackU16(reinterpret_cast<uint16_t*>(indices.data()));
    DynamicArray<BoneWeights4> skin(mesh.getMemoryLabel());
    // Bone indices are checked against the stored bind poses, or against those already in the mesh
    // when none are stored.
    if (weights.count != 0 &&
        !unpackSkin(*this, n,
                    bindPoses.count / kBindPoseFloats != 0 ? bindPoses.count / kBindPoseFloats
                                                           : static_cast<uint32_t>(mesh.bindPoses.size()),
                    skin)) {
        return decompressFailed(
            mesh, "Compressed mesh: the bone weights and bone indices do not describe the vertices");
    }

    uint32_t mask = 0;
    mask |= vertices.count != 0 ? kChannelMaskPosition : 0;
    mask |= normals.count != 0 ? kChannelMaskNormal : 0;
    mask |= colors.count != 0 ? kChannelMaskColor : 0;
    mask |= uv.count != 0 ? kChannelMaskUV0 : 0;
    // Without the n != 0 test, an empty mesh would request UV1, because 0 equals 4 x 0.
    mask |= uv.count == 4 * n && n != 0 ? kChannelMaskUV1 : 0;
    mask |= tangents.count != 0 ? kChannelMaskTangent : 0;
    mesh.indexBuffer.swap(indices);
    mesh.boneWeights.clear();
    // Creates the channels named in mask, so the channel pointers below must be fetched after this
    // call.
    mesh.resizeVerticesWithDefaults(n, mask);
    if (weights.count != 0) {
        mesh.boneWeights.swap(skin);
    }

    const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
    if (positions.pointer != nullptr) {
        vertices.unpack(reinterpret_cast<float*>(positions.pointer), 3,
                        static_cast<int32_t>(positions.stride), 0, static_cast<int32_t>(n));
    }
    if (uv.count != 0) {
        const StridedChannel uv0 = mesh.getUVBegin(0);
        uv.unpack(reinterpret_cast<float*>(uv0.pointer), 2, static_cast<int32_t>(uv0.stride), 0,
                  static_cast<int32_t>(n));
        if (uv.count == 4 * n) {
            // UV1 begins 2 x n floats into the array, where compress placed it.
            const StridedChannel uv1 = mesh.getUVBegin(1);
            uv.unpack(reinterpret_cast<float*>(uv1.pointer), 2, static_cast<int32_t>(uv1.stride),
                      static_cast<int32_t>(2 * n), static_cast<int32_t>(n));
        }
    }
    if (bindPoses.count != 0) {
        mesh.bindPoses.resize(bindPoses.count / kBindPoseFloats);
        bindPoses.unpack(reinterpret_cast<float*>(mesh.bindPoses.data()), 16, 64, 0, -1);
    }
    for (int channel : {kVertexChannelNormal, kVertexChannelTangent}) {
        const bool tangent = channel == kVertexChannelTangent;
        const QuantizedFloatArray& pairsArray = tangent ? tangents : normals;
        if (pairsArray.count == 0) {
            continue;
        }
        std::vector<float> pairs(pairsArray.count);
        const BitPackedIntArray& signArray = tangent ? tangentSigns : normalSigns;
        std::vector<uint32_t> signs(signArray.count);
        pairsArray.unpack(pairs.data(), 2, 8, 0, -1);
        signArray.unpackU32(signs.data());
        const StridedChannel destination = mesh.getChannelBegin(channel);
        for (uint32_t v = 0; v < n; ++v) {
            float x = pairs[2ull * v];
            float y = pairs[2ull * v + 1];
            float z;
            // Solves x² + y² + z² = 1 for z: x 0.6 and y 0 give 0.8. Quantising can push x² + y²
            // above 1, as with 0.8 and 0.61 (1.0121); the pair is then scaled back to unit length
            // and z is 0. The length exceeds 1 in that branch, so the division is well defined.
            const float s = 1.0f - x * x - y * y;
            if (s >= 0.0f) {
                z = std::sqrt(s);
            } else {
                const float length = std::sqrt(x * x + y * y);
                x /= length;
                y /= length;
                z = 0.0f;
            }
            // Tangent signs come in pairs: vertex 5 has its z sign at 10 and its w sign at 11,
            // while a normal's sign is at 5.
            if (signs[tangent ? 2ull * v : v] == 0) {
                z = -z;
            }
            float value[4] = {x, y, z, 0.0f};
            if (tangent) {
                value[3] = signs[2ull * v + 1] != 0 ? 1.0f : -1.0f;
            }
            std::memcpy(destination.pointer + static_cast<size_t>(v) * destination.stride, value,
                        tangent ? 16 : 12);
        }
    }
    if (colors.count != 0) {
        std::vector<uint32_t> values(colors.count);
        colors.unpackU32(values.data());
        const StridedChannel destination = mesh.getChannelBegin(kVertexChannelColor);
        for (uint32_t v = 0; v < n; ++v) {
            std::memcpy(destination.pointer + static_cast<size_t>(v) * destination.stride, &values[v], 4);
        }
        mesh.coloursSwizzled = 0;
    }
    return true;
}

namespace {

// The order of these calls is the stored layout. The writer and both readers share this one list,
// so reordering it affects data that has already been written.
template <typename Kind> void transferCompressedFields(Kind& kind, CompressedMeshData& data) {
    transferBitPackedArray(kind, data.vertices);
    transferBitPackedArray(kind, data.uv);
    transferBitPackedArray(kind, data.bindPoses);
    transferBitPackedArray(kind, data.normals);
    transferBitPackedArray(kind, data.tangents);
    transferBitPackedArray(kind, data.weights);
    transferBitPackedArray(kind, data.normalSigns);
    transferBitPackedArray(kind, data.tangentSigns);
    transferBitPackedArray(kind, data.boneIndices);
    transferBitPackedArray(kind, data.triangles);
    transferBitPackedArray(kind, data.colors);
}

} // namespace

// data is not const here because the shared template also serves the readers, which fill it.
void transferCompressedMeshData(StreamWriter& writer, CompressedMeshData& data) {
    transferCompressedFields(writer, data);
}
void transferCompressedMeshData(StreamReader& reader, CompressedMeshData& data) {
    transferCompressedFields(reader, data);
}
void transferCompressedMeshData(SwappedStreamReader& reader, CompressedMeshData& data) {
    transferCompressedFields(reader, data);
}

} // namespace vireo
