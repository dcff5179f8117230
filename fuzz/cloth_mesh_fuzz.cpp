// libFuzzer entry point for the CLTH chunk loader (ClothMeshData::load, with its trailing level section).
// Property: a damaged input is refused with the mesh reset, nothing is read or written out of bounds and no
// single allocation exceeds twice the input (plus a fixed slack); a mesh that loads describes itself, its
// levels copy and solve over its own vertices (with one particle disabled first), and it saves a chunk
// that loads again and then saves the same bytes.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/ClothCookingReferenceTable.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "support/PhysicsByteStream.h"

#include <cstdlib>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

// The services get pointers to this allocator and the output below when the process starts, so
// both are globals that outlast every input. The entry point changes the allocator's bound around
// each load.
PhysicsFuzzBoundedAllocator g_clothFuzzAllocator;
PhysicsFuzzOutput g_clothFuzzOutput;

uint32_t g_clothFuzzRandomState = 1;
// Steps a 31-bit state and returns its bits 16 to 30, so results lie in 0..32767. From the
// starting state 1 the next state is 1103527590 and the result 16838. The fixed start makes the
// sequence the same in every process.
int clothFuzzRandom() {
    g_clothFuzzRandomState = (g_clothFuzzRandomState * 1103515245u + 12345u) & 0x7FFFFFFFu;
    return int((g_clothFuzzRandomState >> 16) & 0x7FFF);
}

void clothFuzzWriteSeeds(FuzzSeeds& seeds) {
    static const char* const names[2][2] = {{"grid-native", "grid-swapped"},
                                            {"grid-option-native", "grid-option-swapped"}};
    for (int option = 0; option < 2; ++option) {
        ClothMeshDescription d;
        d.vertexCount = sizeof(kClothReferencePositions) / sizeof(kClothReferencePositions[0]);
        d.positionStride = 12;
        d.positions = kClothReferencePositions;
        d.triangleCount = sizeof(kClothReferenceTriangles) / sizeof(kClothReferenceTriangles[0]);
        d.triangleStride = 12;
        d.triangles = kClothReferenceTriangles;
        d.levelCount = kClothReferenceLevels;
        d.weldTolerance = kClothReferenceTolerance;
        d.flags = kClothMeshWeldVertices | (option != 0 ? kClothMeshBuilderOption : 0);
        ClothMeshData mesh;
        // Set before cook, so cooking draws from the repeatable sequence rather than a source that
        // varies between runs.
        mesh.levelData.randomSource = clothFuzzRandom;
        if (!mesh.cook(d)) {
            continue;
        }
        for (int swap = 0; swap < 2; ++swap) {
            PhysicsByteStream stream;
            if (mesh.save(stream, swap != 0)) {
                seeds.add(names[option][swap], stream.bytes.data(), stream.bytes.size());
            }
        }
    }
}

// Works on copies of the levels and positions, because the caller saves the mesh afterwards and
// compares bytes. A mesh that loaded but cannot describe itself is a finding; levels that cannot
// be copied just end the step.
void clothFuzzSolve(ClothMeshData& mesh) {
    ClothMeshDescription described;
    if (!mesh.describe(described)) {
        __builtin_trap();
    }
    ClothLevelData levels;
    if (!levels.assign(mesh.levelData)) {
        return;
    }
    std::vector<Vector3> positions(mesh.positions.begin(), mesh.positions.end());
    std::vector<float> inverseMasses(positions.size(), 1.0f);
    if (levels.particleCount() > 0) {
        levels.disableParticle(0);
    }
    levels.solve(uint32_t(positions.size()), positions.data(), sizeof(Vector3),
                 mesh.vertexFlags.empty() ? nullptr : mesh.vertexFlags.data(), 4, inverseMasses.data(), 4, 2,
                 false, false, 1.0f);
}

// Saves in native order and loads the result into the second argument, trapping if either fails.
// The bytes are copied before the load is handed the stream.
std::vector<uint8_t> clothFuzzRewrite(const ClothMeshData& mesh, ClothMeshData& again) {
    PhysicsByteStream stream;
    if (!mesh.save(stream, false)) {
        __builtin_trap();
    }
    const std::vector<uint8_t> bytes = stream.bytes;
    if (!again.load(stream)) {
        __builtin_trap();
    }
    return bytes;
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    // Comes before the seeds, since writing them cooks meshes.
    createPhysicsServices(kPhysicsServicesVersion, &g_clothFuzzOutput, &g_clothFuzzAllocator, &error);
    fuzzWriteSeedsWhenAsked(clothFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    PhysicsByteStream stream;
    stream.bytes.assign(data, data + size);
    // Covers the load alone: a 100-byte input allows 456 bytes, an empty one 256.
    g_clothFuzzAllocator.bound = 2 * size + 256;
    ClothMeshData mesh;
    const bool loaded = mesh.load(stream);
    // Lifted on both outcomes, before solving and saving, whose allocations are not measured
    // against the input.
    g_clothFuzzAllocator.bound = ~size_t{0};
    if (!loaded) {
        // A refused load must leave no positions, groups or particles behind.
        if (mesh.positions.size() != 0 || mesh.groups.size() != 0 || mesh.levelData.particleCount() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    clothFuzzSolve(mesh);
    ClothMeshData first;
    const std::vector<uint8_t> written = clothFuzzRewrite(mesh, first);
    ClothMeshData second;
    // Compares the save of the loaded mesh with the save of its reloaded copy, not with the input:
    // a byte-swapped input is written back in native order and would differ. The second mesh only
    // receives the last load.
    if (clothFuzzRewrite(first, second) != written) {
        __builtin_trap();
    }
    return 0;
}
