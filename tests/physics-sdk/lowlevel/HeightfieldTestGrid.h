#pragma once
// Heightfield grids for the heightfield tests: samples made from heights, tessellation bits and hole cells,
// a heightfield built over them, the low-level log recorded, a second, plain model of the grid's
// triangles (each triangle as its three corner samples, found from the cell's diagonal alone) that the
// tests compare the heightfield's indexing with, and a sink that records the contacts kernels report.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/lowlevel/narrowphase/NarrowPhaseKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace vireo::physicssdk::heightfieldtest {

inline constexpr uint8_t kSolidMaterial = 3;
inline constexpr uint16_t kHoleMaterial = 9;

// rows x columns samples, row-major, with heights, the tessellation bit and both triangles' materials.
struct GridSamples {
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<HeightfieldSample> samples;

    GridSamples(uint32_t r, uint32_t c) : rows(r), columns(c), samples(size_t{r} * c) {
        for (HeightfieldSample& sample : samples) {
            sample = HeightfieldSample{0, kSolidMaterial, kSolidMaterial};
        }
    }
    HeightfieldSample& at(uint32_t row, uint32_t column) { return samples[size_t{row} * columns + column]; }
    void setHeight(uint32_t row, uint32_t column, int16_t h) { at(row, column).height = h; }
    void setTessellated(uint32_t row, uint32_t column, bool set) {
        uint8_t& byte = at(row, column).materialAndTessellation;
        byte = static_cast<uint8_t>(set ? (byte | kHeightfieldTessellationBit)
                                        : (byte & ~kHeightfieldTessellationBit));
    }
    // Makes triangle 2s + k of the cell at (row, column) a hole.
    void setHole(uint32_t row, uint32_t column, uint32_t k) {
        HeightfieldSample& sample = at(row, column);
        if (k == 0) {
            sample.materialAndTessellation = static_cast<uint8_t>(
                (sample.materialAndTessellation & kHeightfieldTessellationBit) | kHoleMaterial);
        } else {
            sample.secondMaterial = static_cast<uint8_t>(kHoleMaterial);
        }
    }
    bool tessellated(uint32_t sample) const {
        return (samples[sample].materialAndTessellation & kHeightfieldTessellationBit) != 0;
    }
    int32_t heightOf(uint32_t sample) const { return samples[sample].height; }
};

inline HeightfieldDescriptor gridDescriptor(const GridSamples& grid) {
    HeightfieldDescriptor d;
    d.rows = grid.rows;
    d.columns = grid.columns;
    d.sampleStride = sizeof(HeightfieldSample);
    d.samples = grid.samples.data();
    d.rowScale = 1.0f;
    d.columnScale = 1.0f;
    d.heightScale = 1.0f;
    d.holeMaterial = kHoleMaterial;
    return d;
}

struct HeightfieldDeleter {
    void operator()(LowLevelHeightfield* heightfield) const { delete heightfield; }
};
using HeightfieldPointer = std::unique_ptr<LowLevelHeightfield, HeightfieldDeleter>;

inline HeightfieldPointer makeHeightfield(const HeightfieldDescriptor& descriptor) {
    return HeightfieldPointer(LowLevelHeightfield::create(descriptor));
}

// Records the low-level log for one test.
class HeightfieldLogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lowleveltest::LogRecorder::taken();
        setLowLevelLogCallback(&lowleveltest::LogRecorder::record);
    }
    void TearDown() override { setLowLevelLogCallback(nullptr); }

    static std::vector<int32_t> loggedLevels() {
        std::vector<int32_t> levels;
        for (const auto& line : lowleveltest::LogRecorder::taken()) {
            levels.push_back(line.first);
        }
        return levels;
    }
};

// ---- the plain model ----

// A cell's two triangles from its corners and its diagonal alone: the triangle on the row-0 side of the
// diagonal (lower id) and the other. Corners: a = (r, c), b = (r, c + 1), d = (r + 1, c), e = (r + 1, c + 1).
// The diagonal a-e (bit set): triangle 0 holds d (the side x > z), triangle 1 holds b. The diagonal b-d
// (bit clear): triangle 0 holds a (x + z < 1), triangle 1 holds e.
inline std::set<uint32_t> modelTriangleCorners(const GridSamples& grid, uint32_t triangle) {
    const uint32_t s = triangle / 2;
    const uint32_t a = s;
    const uint32_t b = s + 1;
    const uint32_t d = s + grid.columns;
    const uint32_t e = s + grid.columns + 1;
    if (grid.tessellated(s)) {
        return triangle % 2 == 0 ? std::set<uint32_t>{a, e, d} : std::set<uint32_t>{a, e, b};
    }
    return triangle % 2 == 0 ? std::set<uint32_t>{b, d, a} : std::set<uint32_t>{b, d, e};
}

// Every triangle of the grid.
inline std::vector<uint32_t> modelTriangles(const GridSamples& grid) {
    std::vector<uint32_t> triangles;
    for (uint32_t r = 0; r + 1 < grid.rows; ++r) {
        for (uint32_t c = 0; c + 1 < grid.columns; ++c) {
            const uint32_t s = r * grid.columns + c;
            triangles.push_back(2 * s);
            triangles.push_back(2 * s + 1);
        }
    }
    return triangles;
}

struct ModelEdge {
    uint32_t id;
    uint32_t first;
    uint32_t second;
};

// Every edge of the grid with its two ends: along z (k 0), the diagonal (k 1) and along x (k 2).
inline std::vector<ModelEdge> modelEdges(const GridSamples& grid) {
    std::vector<ModelEdge> edges;
    for (uint32_t r = 0; r < grid.rows; ++r) {
        for (uint32_t c = 0; c < grid.columns; ++c) {
            const uint32_t s = r * grid.columns + c;
            if (c + 1 < grid.columns) {
                edges.push_back({3 * s, s, s + 1});
            }
            if (r + 1 < grid.rows && c + 1 < grid.columns) {
                if (grid.tessellated(s)) {
                    edges.push_back({3 * s + 1, s, s + grid.columns + 1});
                } else {
                    edges.push_back({3 * s + 1, s + 1, s + grid.columns});
                }
            }
            if (r + 1 < grid.rows) {
                edges.push_back({3 * s + 2, s, s + grid.columns});
            }
        }
    }
    return edges;
}

// The triangles holding both ends of the edge, ascending.
inline std::vector<int32_t> modelTrianglesOfEdge(const GridSamples& grid, const ModelEdge& edge) {
    std::vector<int32_t> holding;
    for (uint32_t t : modelTriangles(grid)) {
        const std::set<uint32_t> corners = modelTriangleCorners(grid, t);
        if (corners.count(edge.first) != 0 && corners.count(edge.second) != 0) {
            holding.push_back(static_cast<int32_t>(t));
        }
    }
    return holding;
}

// ---- recorded contacts ----

struct RecordedContact {
    Vector3 point;
    Vector3 normal;
    float separation;
    uint32_t featureA;
    uint32_t featureB;
};

// Every contact reported to it, in order.
class RecordingContactSink final : public ContactSink {
public:
    void addContact(const Vector3& point, const Vector3& normal, float separation, uint32_t featureA,
                    uint32_t featureB) override {
        contacts.push_back({point, normal, separation, featureA, featureB});
    }
    std::vector<RecordedContact> contacts;
};

} // namespace vireo::physicssdk::heightfieldtest
