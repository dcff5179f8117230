#pragma once
// The set-up of the heightfield shape tests: grids of heights, tessellation bits and materials loaded into
// a HeightFieldData, a heightfield shape over them made through the scene core's shape record, and the
// tests' own second model of the surface: a cell's triangle found from its diagonal, the height as the
// plane through that triangle's three corners (double precision), and the distance from a point to a
// triangle by its closest point.

#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/simulation/HeightfieldShape.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace vireo::physicssdk::geometrytest {

inline constexpr uint8_t kTestSolidMaterial = 2;
inline constexpr uint16_t kTestHoleMaterial = 5;

struct HeightfieldTestGrid {
    uint32_t rows;
    uint32_t columns;
    std::vector<HeightfieldSample> samples;
    float verticalExtent = 0.0f;
    float thickness = 0.0f;
    float convexEdgeThreshold = 0.0f;
    uint32_t flags = 0;

    HeightfieldTestGrid(uint32_t r, uint32_t c)
        : rows(r), columns(c),
          samples(size_t{r} * c, HeightfieldSample{0, kTestSolidMaterial, kTestSolidMaterial}) {}
    HeightfieldSample& at(uint32_t row, uint32_t column) { return samples[size_t{row} * columns + column]; }
    int32_t height(uint32_t vertex) const { return samples[vertex].height; }
    bool tessellated(uint32_t cell) const {
        return (samples[cell].materialAndTessellation & kHeightfieldTessellationBit) != 0;
    }
    void setTessellated(uint32_t row, uint32_t column, bool set) {
        uint8_t& byte = at(row, column).materialAndTessellation;
        byte = static_cast<uint8_t>(set ? (byte | kHeightfieldTessellationBit)
                                        : (byte & ~kHeightfieldTessellationBit));
    }
    // Triangle k (0 or 1) of the cell at (row, column) gets the material.
    void setMaterial(uint32_t row, uint32_t column, uint32_t k, uint8_t material) {
        HeightfieldSample& sample = at(row, column);
        if (k == 0) {
            sample.materialAndTessellation = static_cast<uint8_t>(
                (sample.materialAndTessellation & kHeightfieldTessellationBit) | material);
        } else {
            sample.secondMaterial = material;
        }
    }
    bool isHole(uint32_t triangle) const {
        const HeightfieldSample& s = samples[triangle / 2];
        const uint32_t m =
            (triangle & 1) == 0 ? (s.materialAndTessellation & 0x7F) : (s.secondMaterial & 0x7F);
        return m == kTestHoleMaterial;
    }
    HeightFieldDescriptor descriptor() const {
        HeightFieldDescriptor d;
        d.rowCount = rows;
        d.columnCount = columns;
        d.sampleStride = sizeof(HeightfieldSample);
        d.samples = samples.data();
        d.heightfieldValueA = verticalExtent;
        d.heightfieldValueB = thickness;
        d.heightfieldValueC = convexEdgeThreshold;
        d.flags = flags;
        return d;
    }

    // ---- the second model ----
    // The cell and triangle under sample-space (sx, sz) inside the grid, from the cell's diagonal: a split
    // cell's diagonal joins (0, 0) and (1, 1), its first triangle the side with the larger row fraction; an
    // unsplit cell's joins (0, 1) and (1, 0), its first triangle the side nearer (0, 0).
    uint32_t triangleAt(double sx, double sz) const {
        const uint32_t row = std::min<uint32_t>(static_cast<uint32_t>(std::floor(sx)), rows - 2);
        const uint32_t column = std::min<uint32_t>(static_cast<uint32_t>(std::floor(sz)), columns - 2);
        const double fx = sx - row;
        const double fz = sz - column;
        const uint32_t v = row * columns + column;
        const bool second = tessellated(v) ? fz > fx : fx + fz > 1.0;
        return 2 * v + (second ? 1 : 0);
    }
    // The triangle's corners as (row, column, height), by the diagonal rule of triangleAt.
    std::array<std::array<double, 3>, 3> corners(uint32_t triangle) const {
        const uint32_t v = triangle / 2;
        const uint32_t row = v / columns;
        const uint32_t column = v % columns;
        const auto p = [&](uint32_t dr, uint32_t dc) {
            const uint32_t s = (row + dr) * columns + column + dc;
            return std::array<double, 3>{double(row + dr), double(column + dc), double(height(s))};
        };
        const bool second = (triangle & 1) != 0;
        if (tessellated(v)) {
            return second ? std::array{p(0, 0), p(0, 1), p(1, 1)} : std::array{p(0, 0), p(1, 0), p(1, 1)};
        }
        return second ? std::array{p(1, 1), p(1, 0), p(0, 1)} : std::array{p(0, 0), p(1, 0), p(0, 1)};
    }
    // The height in samples at sample-space (sx, sz): the plane through the triangle's corners.
    double heightAt(double sx, double sz) const {
        const auto k = corners(triangleAt(sx, sz));
        const double u[3] = {k[1][0] - k[0][0], k[1][1] - k[0][1], k[1][2] - k[0][2]};
        const double v[3] = {k[2][0] - k[0][0], k[2][1] - k[0][1], k[2][2] - k[0][2]};
        const double n0 = u[1] * v[2] - u[2] * v[1];
        const double n1 = u[2] * v[0] - u[0] * v[2];
        const double n2 = u[0] * v[1] - u[1] * v[0];
        return k[0][2] - (n0 * (sx - k[0][0]) + n1 * (sz - k[0][1])) / n2;
    }
};

// The squared distance from p to the triangle abc (double precision), by the closest point on it.
inline double testPointTriangleSquared(const std::array<double, 3>& p, const std::array<double, 3>& a,
                                       const std::array<double, 3>& b, const std::array<double, 3>& c) {
    const auto sub = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
        return std::array<double, 3>{x[0] - y[0], x[1] - y[1], x[2] - y[2]};
    };
    const auto dot = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
        return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
    };
    const auto at = [&](double s, double t) {
        return std::array<double, 3>{a[0] + s * (b[0] - a[0]) + t * (c[0] - a[0]),
                                     a[1] + s * (b[1] - a[1]) + t * (c[1] - a[1]),
                                     a[2] + s * (b[2] - a[2]) + t * (c[2] - a[2])};
    };
    const auto segment = [&](const std::array<double, 3>& x, const std::array<double, 3>& y) {
        const auto d = sub(y, x);
        double t = dot(sub(p, x), d) / dot(d, d);
        t = std::max(0.0, std::min(1.0, t));
        const std::array<double, 3> q{x[0] + t * d[0], x[1] + t * d[1], x[2] + t * d[2]};
        const auto e = sub(p, q);
        return dot(e, e);
    };
    const auto e0 = sub(b, a);
    const auto e1 = sub(c, a);
    const auto w = sub(p, a);
    const double a00 = dot(e0, e0), a01 = dot(e0, e1), a11 = dot(e1, e1);
    const double b0 = dot(w, e0), b1 = dot(w, e1);
    const double det = a00 * a11 - a01 * a01;
    const double s = (a11 * b0 - a01 * b1) / det;
    const double t = (a00 * b1 - a01 * b0) / det;
    if (s >= 0 && t >= 0 && s + t <= 1) {
        const auto q = sub(p, at(s, t));
        return dot(q, q);
    }
    return std::min({segment(a, b), segment(b, c), segment(c, a)});
}

class HeightfieldShapeTestScene : public GeometryTestScene {
protected:
    // The grid loaded and a shape over it with the scales, placed at the pose.
    HeightfieldShape* heightfield(const HeightfieldTestGrid& grid, float rowScale = 1.0f,
                                  float heightScale = 1.0f, float columnScale = 1.0f,
                                  const Vector3& position = Vector3{0, 0, 0},
                                  const Quaternion& turn = Quaternion{0, 0, 0, 1}) {
        data.push_back(std::make_unique<HeightFieldData>());
        EXPECT_TRUE(data.back()->load(grid.descriptor(), grid.samples.size() * sizeof(HeightfieldSample)));
        ShapeCreationRecord record;
        record.kind = kShapeHeightfield;
        record.heightField = data.back().get();
        record.rowScale = rowScale;
        record.heightScale = heightScale;
        record.columnScale = columnScale;
        record.holeMaterial = kTestHoleMaterial;
        record.localPosition = position;
        record.localOrientation = turn;
        return makeShape<HeightfieldShape>(record, nullptr);
    }
    // The local (shape-frame) surface point over local (x, z) by the second model.
    static double modelHeight(const HeightfieldTestGrid& grid, const HeightfieldShape& shape, double x,
                              double z) {
        return grid.heightAt(x / shape.getRowScale(), z / shape.getColumnScale()) * shape.getHeightScale();
    }

    // The fixture releases the shapes in TearDown, before these grids go.
    std::vector<std::unique_ptr<HeightFieldData>> data;
};

} // namespace vireo::physicssdk::geometrytest
