// libFuzzer entry point for heightfield shapes made from a stored description: the grid's descriptor
// (row count, column count, stride, values A, B and C, flags), the shape's scales, hole material and
// flags, a ray, a box and a sphere, then the samples. The grid is loaded into a HeightFieldData and, when
// it loads, a heightfield shape is made over it in a scene core; the shape is then asked for a raycast, a
// box enumeration, the closest features of a cell, the segment crossing test and the sphere, capsule and
// box overlaps.
// Property: no crash, hang or undefined behaviour, nothing read outside the samples the load copied; a
// ray's hit lies on the grid's surface within the float rounding; the box enumeration reports only
// triangles of the grid, each at most once, in batches of at most 128.
#include "FuzzSupport.h"
#include "PhysicsFuzzServices.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/HeightfieldOverlaps.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace vireo {

using namespace physicssdk;
namespace {

constexpr size_t kHeightfieldShapeFuzzHeader = 100;
constexpr LowLevelHandle kHeightfieldShapeFuzzContext = 0x100007;

PhysicsFuzzAllocator g_heightfieldShapeFuzzAllocator;
PhysicsFuzzOutput g_heightfieldShapeFuzzOutput;
PhysicsFuzzBoundedScratch g_heightfieldShapeFuzzScratch;
SceneCore* g_heightfieldShapeFuzzScene = nullptr;

template <typename T> T heightfieldShapeFuzzRead(const uint8_t* data, size_t at) {
    T value;
    std::memcpy(&value, data + at, sizeof(T));
    return value;
}

void heightfieldShapeFuzzCheck(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

// Counts the reported triangles and checks each is a triangle of the grid, reported once.
class HeightfieldShapeFuzzReport final : public HeightfieldTriangleReport {
public:
    explicit HeightfieldShapeFuzzReport(const HeightfieldShape& shape) : m_shape(shape) {}
    void onTriangles(uint32_t count, const uint32_t* triangles) override {
        heightfieldShapeFuzzCheck(count >= 1 && count <= kHeightfieldBoxBatch);
        for (uint32_t i = 0; i < count; ++i) {
            heightfieldShapeFuzzCheck(m_shape.isValidTriangle(triangles[i]));
            heightfieldShapeFuzzCheck(m_seen.insert(triangles[i]).second);
        }
    }

private:
    const HeightfieldShape& m_shape;
    std::set<uint32_t> m_seen;
};

// The input as stored: the header words (a sound grid, unit scales, a ray straight down, a box and a
// sphere over the grid's middle) followed by the samples.
std::vector<uint8_t> heightfieldShapeFuzzBytes(uint32_t rows, uint32_t columns, float thickness) {
    std::vector<uint8_t> out(kHeightfieldShapeFuzzHeader, 0);
    const uint32_t grid[3] = {rows, columns, 4};
    std::memcpy(out.data(), grid, sizeof(grid));
    const float values[3] = {0.0f, thickness, 0.0f};
    std::memcpy(out.data() + 12, values, sizeof(values));
    const float scales[3] = {1.0f, 0.5f, 1.0f};
    std::memcpy(out.data() + 28, scales, sizeof(scales));
    const uint16_t hole = 5;
    std::memcpy(out.data() + 40, &hole, sizeof(hole));
    const float half = 0.5f * rows;
    const float ray[6] = {half, 50.0f, 0.5f * columns, 0.0f, -1.0f, 0.0f};
    std::memcpy(out.data() + 48, ray, sizeof(ray));
    const float box[6] = {0.0f, -5.0f, 0.0f, half, 5.0f, half};
    std::memcpy(out.data() + 72, box, sizeof(box));
    for (uint32_t s = 0; s < rows * columns; ++s) {
        const HeightfieldSample sample{static_cast<int16_t>((s * 37) % 21 - 10),
                                       static_cast<uint8_t>((s % 6) | ((s & 1) != 0 ? 0x80 : 0)),
                                       static_cast<uint8_t>(s % 7)};
        const auto* bytes = reinterpret_cast<const uint8_t*>(&sample);
        out.insert(out.end(), bytes, bytes + sizeof(sample));
    }
    return out;
}

void heightfieldShapeFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::vector<uint8_t> grid = heightfieldShapeFuzzBytes(6, 5, 0.0f);
    seeds.add("grid-6x5", grid.data(), grid.size());
    const std::vector<uint8_t> above = heightfieldShapeFuzzBytes(3, 4, 2.0f);
    seeds.add("grid-3x4-solid-above", above.data(), above.size());
}

void heightfieldShapeFuzzQueries(HeightfieldShape& shape, const uint8_t* data) {
    Ray ray;
    ray.origin.set(heightfieldShapeFuzzRead<float>(data, 48), heightfieldShapeFuzzRead<float>(data, 52),
                   heightfieldShapeFuzzRead<float>(data, 56));
    ray.direction.set(heightfieldShapeFuzzRead<float>(data, 60), heightfieldShapeFuzzRead<float>(data, 64),
                      heightfieldShapeFuzzRead<float>(data, 68));
    const float reach = heightfieldShapeFuzzRead<float>(data, 96);
    RaycastHit hit;
    const bool sound =
        ray.origin.lengthSquared() < 1e12f && std::fabs(ray.direction.lengthSquared() - 1.0f) < 1e-3f &&
        std::fabs(shape.getRowScale()) >= 1e-2f && std::fabs(shape.getColumnScale()) >= 1e-2f &&
        std::fabs(shape.getRowScale()) <= 1e2f && std::fabs(shape.getColumnScale()) <= 1e2f &&
        shape.getHeightScale() >= 1e-2f && shape.getHeightScale() <= 1e2f;
    if (shape.raycast(ray, std::isfinite(reach) ? reach : 100.0f, kHitDistance | kHitFaceIndex, hit, false) &&
        sound && shape.isInside(hit.impactPoint.x, hit.impactPoint.z)) {
        // An unturned shape at the origin: the hit's height is the surface's there.
        const float surface = shape.getHeightAt(hit.impactPoint.x, hit.impactPoint.z);
        const float slack = 1e-3f * (std::fabs(surface) + 32768.0f * shape.getHeightScale() + 1.0f);
        heightfieldShapeFuzzCheck(std::fabs(hit.impactPoint.y - surface) <= slack);
    }
    MinMaxBox box;
    box.set(heightfieldShapeFuzzRead<float>(data, 72), heightfieldShapeFuzzRead<float>(data, 76),
            heightfieldShapeFuzzRead<float>(data, 80), heightfieldShapeFuzzRead<float>(data, 84),
            heightfieldShapeFuzzRead<float>(data, 88), heightfieldShapeFuzzRead<float>(data, 92));
    HeightfieldShapeFuzzReport report(shape);
    shape.overlapBoxTriangles(box, data[44] & kHeightfieldBoxFirstOnly, report);
    float points[3 * kHeightfieldMostClosestFeatures];
    int32_t features[kHeightfieldMostClosestFeatures];
    ClosestFeatureRequest request;
    request.row = data[45];
    request.column = data[46];
    request.point = ray.origin;
    request.points = points;
    request.features = features;
    heightfieldShapeFuzzCheck(shape.closestFeatures(request) <= kHeightfieldMostClosestFeatures);
    SegmentCrossingResult crossing;
    segmentCrossesHeightfield(shape, box.minimum, box.maximum, crossing);
    Vector3 centre;
    box.centerInto(centre);
    Vector3 extents;
    box.extentsInto(extents);
    sphereOverlapsHeightfield(shape, centre, extents.x);
    capsuleOverlapsHeightfield(shape, box.minimum, box.maximum, extents.y);
    OrientedBox oriented;
    oriented.centre = centre;
    oriented.extents = extents;
    oriented.rotation.setIdentity();
    orientedBoxOverlapsHeightfield(shape, oriented);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace vireo;
    fuzzSetUpProcess();
    int32_t code = 0;
    createPhysicsServices(kPhysicsServicesVersion, &g_heightfieldShapeFuzzOutput,
                          &g_heightfieldShapeFuzzAllocator, &code);
    setSecondaryAllocator(&g_heightfieldShapeFuzzScratch);
    g_heightfieldShapeFuzzScene = new SceneCore(kHeightfieldShapeFuzzContext, 0);
    // The scene's own lists go with it when the run ends, so that the leak check at exit finds none.
    std::atexit([] { delete g_heightfieldShapeFuzzScene; });
    fuzzWriteSeedsWhenAsked(heightfieldShapeFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < kHeightfieldShapeFuzzHeader) {
        return 0;
    }
    HeightFieldDescriptor descriptor;
    descriptor.rowCount = heightfieldShapeFuzzRead<uint32_t>(data, 0);
    descriptor.columnCount = heightfieldShapeFuzzRead<uint32_t>(data, 4);
    descriptor.sampleStride = heightfieldShapeFuzzRead<uint32_t>(data, 8);
    descriptor.heightfieldValueA = heightfieldShapeFuzzRead<float>(data, 12);
    descriptor.heightfieldValueB = heightfieldShapeFuzzRead<float>(data, 16);
    descriptor.heightfieldValueC = heightfieldShapeFuzzRead<float>(data, 20);
    descriptor.flags = heightfieldShapeFuzzRead<uint32_t>(data, 24);
    // An exactly sized copy of the samples, so a read past them is caught.
    std::vector<uint8_t> samples(data + kHeightfieldShapeFuzzHeader, data + size);
    descriptor.samples = samples.empty() ? nullptr : samples.data();
    HeightFieldData grid;
    if (!grid.load(descriptor, samples.size())) {
        return 0;
    }
    ShapeCreationRecord record;
    record.kind = kShapeHeightfield;
    record.heightField = &grid;
    record.rowScale = heightfieldShapeFuzzRead<float>(data, 28);
    record.heightScale = heightfieldShapeFuzzRead<float>(data, 32);
    record.columnScale = heightfieldShapeFuzzRead<float>(data, 36);
    record.holeMaterial = heightfieldShapeFuzzRead<uint16_t>(data, 40);
    record.heightfieldFlags = data[42];
    record.materialIndexHighBits = static_cast<uint16_t>(data[43] << 7);
    SceneCore* scene = g_heightfieldShapeFuzzScene;
    const uint32_t index = scene->shapeIds.take();
    {
        HeightfieldShape shape(record, scene, nullptr, index);
        if (shape.isValid()) {
            heightfieldShapeFuzzQueries(shape, data);
        }
        // Gives the index back and drops the shape's queued bounds update.
        scene->releaseShape(&shape);
    }
    return 0;
}
