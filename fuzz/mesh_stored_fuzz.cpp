// libFuzzer entry point for the stored form of a mesh: reads the input as a mesh's stream (raw or
// compressed data, either byte order, the older release's layout) through a block list with small pages.
// Whatever the bytes, the mesh that comes out must pass its own load checks, and everything a renderer
// or a skinning job does with it (triangles, bounds, skin views, bone boxes, one skinning job) must stay
// inside its arrays. The seeds are the test grid stored raw, at each compression level and swapped.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshTestMeshes.h"
#include "gfx/mesh/MeshTransfer.h"
#include "gfx/mesh/Skinning.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

void meshFuzzExercise(Mesh& mesh) {
    if (!mesh.validateLoadedData()) {
        std::abort();
    }
    std::vector<uint32_t> triangles;
    mesh.getTriangles(triangles);
    uint32_t triangle[3];
    mesh.getTriangle(static_cast<uint32_t>(triangles.size() / 3), triangle);
    mesh.computeBounds();
    mesh.getBoneBounds();
    for (int32_t bones : {1, 2, 4}) {
        const void* influences = mesh.getSkinData(bones);
        const StridedChannel positions = mesh.getChannelBegin(kVertexChannelPosition);
        if (influences == nullptr || positions.pointer == nullptr || mesh.bindPoses.empty() ||
            !skinningInfluencesInRange(bones, influences, static_cast<int32_t>(mesh.getVertexCount()),
                                       static_cast<int32_t>(mesh.bindPoses.size()))) {
            continue;
        }
        std::vector<uint8_t> out(static_cast<size_t>(mesh.getVertexCount()) * positions.stride);
        SkinningJob job;
        job.clear();
        job.bonesPerVertex = bones;
        job.boneInfluences = influences;
        job.boneCount = static_cast<int32_t>(mesh.bindPoses.size());
        job.sourceVertices = positions.pointer;
        job.destinationVertices = out.data();
        job.sourceStride = job.destinationStride = static_cast<int32_t>(positions.stride);
        job.vertexCount = static_cast<int32_t>(mesh.getVertexCount());
        allocateSkinningJobBuffer(job);
        std::memcpy(job.boneMatrices, mesh.bindPoses.data(), mesh.bindPoses.size() * sizeof(Matrix4x4));
        executeSkinningJob(job);
        job.releaseBuffer();
    }
}

void meshFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint8_t level = 0; level <= 3; ++level) {
        for (uint8_t selector : {0, 1}) {
            Mesh mesh(kMemLabelMeshData, kCreateRegistered);
            buildMeshTestGrid(mesh);
            mesh.compressionLevel = level;
            const DynamicArray<uint8_t> stream =
                writeMeshTestStream(mesh, selector != 0 ? kTransferSwapBytes : 0);
            const DynamicArray<uint8_t> out = fuzzStoredSeed(static_cast<uint8_t>(selector | 0x40u), stream);
            char name[32];
            std::snprintf(name, sizeof(name), "grid-%u-%u", level, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::meshFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bit 1 the older layout, bits 4-7 the page size.
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    fuzzReadStoredObject(mesh, data, size, (data[0] & 2u) != 0 ? kMeshTransferLegacyLayout : 0);
    meshFuzzExercise(mesh);
    return 0;
}
