#pragma once
// LightProbeSet: a baked asset of light probes -- sample positions, each with nine spherical-harmonics
// coefficients per colour channel, and a tetrahedral mesh over them whose outer faces are extended to
// infinity along per-probe hull rays. The current set is the one the scene's lightmap table names.
// interpolateLightProbes walks the mesh from the cell a renderer was in last time to the cell that holds
// the point, and blends the probes of that cell by its barycentric weights (for an outer cell, found by
// solving for the height of the point along the hull rays).

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class Renderer;

inline constexpr MemoryLabel kMemLabelLightProbes = 58;
inline constexpr int32_t kLightProbeSetTransferVersion = 1;
// Below this a leading coefficient counts as zero.
inline constexpr float kSolverEpsilon = 1e-6f;
// 27 floats, coefficient-major: red, green, blue of each of the nine coefficients.
inline constexpr int32_t kProbeCoefficientCount = 27;

struct ProbeCoefficients {
    float values[kProbeCoefficientCount] = {};
};

// A 3x4 matrix held column by column (three rows per column; the fourth column an offset).
struct ProbeMatrix3x4 {
    float& at(int row, int column) { return m[row + 3 * column]; }
    float at(int row, int column) const { return m[row + 3 * column]; }
    float m[12] = {};
};

struct ProbeTetrahedron {
    // Probe indices; an outer cell's fourth is negative: -1 a cubic height equation, other values quadratic.
    int32_t vertices[4] = {0, 0, 0, 0};
    // The cell across the face opposite each vertex.
    int32_t neighbours[4] = {-1, -1, -1, -1};
    // Inner cell: the 3x3 part maps (point - position of vertices[3]) to the first three weights. Outer
    // cell: each row dotted with (point, 1) is one coefficient of the height equation.
    ProbeMatrix3x4 matrix;
};

class LightProbeSet : public NamedAsset {
public:
    static constexpr int32_t kClassId = 197;
    static constexpr char kClassName[] = "LightProbeSet";

    LightProbeSet(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Copies count floats when count is 27 times the probe count and data is not null; otherwise reports
    // and keeps the coefficients.
    bool setCoefficients(const float* data, int32_t count);
    int32_t getProbeCount() const { return static_cast<int32_t>(positions.size()); }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<Vector3> positions;
    DynamicArray<ProbeCoefficients> coefficients;
    DynamicArray<ProbeTetrahedron> tetrahedra;
    DynamicArray<Vector3> hullRays;
};

// The current set: the lightmap table's probe set, or null.
LightProbeSet* getLightProbes();

// The sh (27 floats) at point: zero, then the weighted probes of the cell that holds it. hint is the cell
// to start from (outside the cells: the renderer's cached cell when a renderer is given) and receives the
// cell found (-1 without cells); the renderer's cached cell follows it. heightOut receives the signed
// distance computed for an outer cell.
void interpolateLightProbes(const LightProbeSet& set, const Vector3& point, Renderer* renderer, int32_t& hint,
                            Vector4& weights, float* sh, float* heightOut);
// The walk from hint to the cell that holds point: it stops when every weight is at least 0, when it
// comes back to the cell of two steps before, or after as many steps as there are cells.
void findProbeCell(const LightProbeSet& set, const Vector3& point, int32_t& hint, Vector4& weights,
                   float* heightOut, int32_t& steps);

// The number of real roots of a x^2 + b x + c = 0 (1: root1 only).
int32_t solveQuadratic(float a, float b, float c, float& root1, float& root2);
// One real root of x^3 + a x^2 + b x + c = 0.
float solveCubic(float a, float b, float c);
// The barycentric weights (x, y, z; w 0) of point in the triangle, projected along the axis of the
// normal's largest component.
void triangleBarycentric(const Vector3* triangle, const Vector3& point, Vector4& out);

// Registers class 197 (class 130 first when missing).
void registerLightProbeSetClass();

} // namespace vireo
