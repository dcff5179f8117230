// libFuzzer entry point for the skeleton mesh's saved block (two area positions, then the triangle, edge and
// vertex areas). Properties: load answers either the size or 0; on 0 the mesh keeps no data and
// exportTriangles, appendAll and draw produce nothing; on success every triangle's edge references and every
// edge's vertex indices lie within the loaded areas (the readers touch only them: ASan checks), the export
// lists triangle count x 3 indices below the vertex count, and saving the mesh again gives back the input
// bytes exactly. No allocation is larger than the input.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <cstring>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

PhysicsFuzzAllocator g_skeletonAllocator;
PhysicsFuzzOutput g_skeletonOutput;
PhysicsFuzzBoundedScratch g_skeletonScratch;

void skeletonFuzzCheck(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

class SkeletonFuzzBuilder final : public SweptVolumeBuilder {
public:
    uint32_t pointCount() const override { return points; }
    uint32_t lineCount() const override { return lines; }
    uint32_t appendWeightedPoint(const Vector3&, float) override { return points++; }
    uint32_t appendLine(uint32_t p0, uint32_t p1, const Vector3&, float) override {
        skeletonFuzzCheck(p0 < points && p1 < points);
        return lines++;
    }
    uint32_t appendFace(uint32_t e0, uint32_t e1, uint32_t e2) override {
        for (uint32_t e : {e0, e1, e2}) {
            skeletonFuzzCheck((e & kSkeletonEdgeNumberMask) < lines);
        }
        return faces++;
    }
    // The swept appends (appendFacing's) are held to the same index rules.
    uint32_t appendSweptPoint(const Vector3&, const Vector3&) override {
        ++lines;
        return points++;
    }
    uint32_t appendSweptEdge(uint32_t p0, uint32_t p1, const Vector3&, float) override {
        skeletonFuzzCheck(p0 < points && p1 < points);
        return lines++;
    }
    uint32_t appendFaceWithPlane(const Vector3&, float, uint32_t e0, uint32_t e1, uint32_t e2) override {
        return appendFace(e0, e1, e2);
    }
    uint32_t points = 0, lines = 0, faces = 0;
};

class SkeletonFuzzRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t) override { ++calls; }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override { ++calls; }
    uint32_t calls = 0;
};

// A tetrahedron's and a single triangle's saved blocks.
void skeletonFuzzWriteSeeds(FuzzSeeds& seeds) {
    const Vector3 vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t tetra[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (uint32_t count : {4u, 1u}) {
        SimpleTriangleMeshDescriptor d;
        d.vertexCount = 4;
        d.triangleCount = count;
        d.vertexStride = sizeof(Vector3);
        d.triangleStride = 12;
        d.vertices = vertices;
        d.triangles = count == 4 ? &tetra[0][0] : &tetra[3][0];
        SkeletonMesh mesh;
        mesh.build(d);
        std::vector<uint8_t> block(mesh.savedSize());
        mesh.save(block.data(), static_cast<uint32_t>(block.size()));
        seeds.add(count == 4 ? "tetrahedron" : "one-triangle", block.data(), block.size());
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t error = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_skeletonOutput, &g_skeletonAllocator, &error);
    setSecondaryAllocator(&g_skeletonScratch);
    fuzzWriteSeedsWhenAsked(skeletonFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 16)) {
        return 0;
    }
    // An exactly sized copy, so that a read past the input is an ASan finding.
    std::vector<uint8_t> input(data, data + size);
    g_skeletonScratch.bound = size + 16;
    SkeletonMesh mesh;
    const uint32_t loaded = mesh.load(input.empty() ? nullptr : input.data(), static_cast<uint32_t>(size));
    g_skeletonScratch.bound = ~size_t{0};
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    SimpleTriangleMeshDescriptor exported;
    const uint32_t triangles = mesh.exportTriangles(exported);
    SkeletonFuzzBuilder builder;
    mesh.appendAll(builder, pose);
    SkeletonFuzzRenderer renderer;
    mesh.draw(renderer, pose, 1.0f);
    if (loaded == 0) {
        skeletonFuzzCheck(triangles == 0 && mesh.vertexCount() == 0 && mesh.edgeCount() == 0);
        skeletonFuzzCheck(builder.points + builder.lines + builder.faces + renderer.calls == 0);
        return 0;
    }
    skeletonFuzzCheck(loaded == size && mesh.edgeCount() <= kSkeletonMaxEdges);
    const auto* indices = static_cast<const uint32_t*>(exported.triangles);
    for (uint32_t i = 0; i < 3 * triangles; ++i) {
        skeletonFuzzCheck(indices[i] < mesh.vertexCount());
    }
    std::vector<uint8_t> again(mesh.savedSize());
    skeletonFuzzCheck(mesh.save(again.data(), static_cast<uint32_t>(again.size())) == size);
    skeletonFuzzCheck(std::memcmp(again.data(), input.data(), size) == 0);
    return 0;
}
