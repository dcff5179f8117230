/*
 * Turns a point into 27 lighting coefficients by finding the mesh cell around it and blending the
 * probes at that cell's corners. interpolateLightProbes clears the result, picks a start cell, and
 * lets findProbeCell step from neighbour to neighbour, weighing the point in each cell as it goes.
 * Inner cells need one matrix product, outer ones the root solvers and triangleBarycentric. The
 * sign of the weights drives the walk, and the final weights also blend the probes. The state kept
 * between lookups is the renderer's cell hint, which shortens the next walk. The transfer half
 * describes, reads and writes the same four arrays through one set of field helpers.
 */
#include "render/lighting/LightProbes.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/textures/LightmapTable.h"
#include "render/Renderer.h"
#include "serialize/StringTransfers.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

namespace vireo {

namespace {

// These names reach both the type description and the converting read, so they belong to the
// stored format and are more than labels.
constexpr char kProbeVectorRecordName[] = "Vector3";
constexpr char kProbeCoefficientsRecordName[] = "ProbeCoefficients";
constexpr char kProbeTetrahedronRecordName[] = "ProbeTetrahedron";
constexpr const char* kProbeAxisNames[3] = {"x", "y", "z"};
// Index i is channel i % 3 of coefficient i / 3: c4 is the green value of coefficient 1, counting
// from 0.
constexpr const char* kProbeCoefficientNames[kProbeCoefficientCount] = {
    "c0",  "c1",  "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",  "c9",  "c10", "c11", "c12", "c13",
    "c14", "c15", "c16", "c17", "c18", "c19", "c20", "c21", "c22", "c23", "c24", "c25", "c26"};
constexpr const char* kProbeVertexNames[4] = {"vertex0", "vertex1", "vertex2", "vertex3"};
constexpr const char* kProbeNeighbourNames[4] = {"neighbour0", "neighbour1", "neighbour2", "neighbour3"};
// Stored row by row: row r, column c is "m" followed by the two digits.
constexpr const char* kProbeMatrixNames[3][4] = {
    {"m00", "m01", "m02", "m03"}, {"m10", "m11", "m12", "m13"}, {"m20", "m21", "m22", "m23"}};

// The field helpers take a non-const reference because one body serves every kind: a reading kind
// stores into the fields, the others only look at them.
template <typename Kind> void probeVectorFields(Kind& kind, Vector3& v) {
    kind.transfer(v.x, kProbeAxisNames[0]);
    kind.transfer(v.y, kProbeAxisNames[1]);
    kind.transfer(v.z, kProbeAxisNames[2]);
}

template <typename Kind> void probeCoefficientFields(Kind& kind, ProbeCoefficients& c) {
    for (int i = 0; i < kProbeCoefficientCount; ++i) {
        kind.transfer(c.values[i], kProbeCoefficientNames[i]);
    }
}

template <typename Kind> void probeTetrahedronFields(Kind& kind, ProbeTetrahedron& t) {
    for (int i = 0; i < 4; ++i) {
        kind.transfer(t.vertices[i], kProbeVertexNames[i]);
    }
    for (int i = 0; i < 4; ++i) {
        kind.transfer(t.neighbours[i], kProbeNeighbourNames[i]);
    }
    // Memory holds the matrix column by column, so this order differs from it: m01 goes second but
    // lives in m[3]. Copying m as one block would scramble the stored matrix.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            kind.transfer(t.matrix.at(row, column), kProbeMatrixNames[row][column]);
        }
    }
}

// One stored array of records: a 32-bit count, then each record's 32-bit words in field order.
template <typename Kind, typename Record, typename Fields>
void probeTransferRecords(Kind& kind, DynamicArray<Record>& array, const char* fieldName,
                          const char* recordName, uint32_t nodeFlags, Fields&& fields) {
    // The kinds differ in what they need: the type tree one sample element, the converting reader
    // a lookup by name, the remapper nothing, since these records hold only numbers.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &array, nodeFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // A default record is described instead of a real one, so an empty array gets the same
        // description as a full one.
        Record element{};
        kind.beginNode(kArrayElementName, recordName, nullptr, 0);
        fields(kind, element);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the field is not found the array keeps what it held.
        if (kind.beginField(fieldName, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, recordName, true,
                [&](uint32_t n) {
                    array.clear();
                    array.resize(n);
                },
                [&](uint32_t k) { fields(kind, array[k]); }, [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)array;
    } else {
        // When writing, count goes out as the array's size; when reading, it is replaced by the
        // stored one, and the array must be resized to it before the loop below fills the records.
        uint32_t count = static_cast<uint32_t>(array.size());
        kind.transferElementCount(count, sizeof(Record));
        if constexpr (Kind::kIsReading) {
            array.clear();
            array.resize(count);
        }
        for (Record& record : array) {
            fields(kind, record);
        }
    }
}

float probeDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One row of the matrix dotted with (point, 1).
float probeRow(const ProbeMatrix3x4& m, int row, const Vector3& p) {
    return m.at(row, 0) * p.x + m.at(row, 1) * p.y + m.at(row, 2) * p.z + m.at(row, 3);
}

void probeInnerWeights(const LightProbeSet& set, const ProbeTetrahedron& cell, const Vector3& point,
                       Vector4& w) {
    // At vertices[3] itself d is zero and the weights come out as 0, 0, 0, 1. The last weight is
    // the remainder, so the four sum to 1, and a negative one means the point lies beyond the face
    // opposite that vertex.
    const Vector3 d = point - set.positions[static_cast<size_t>(cell.vertices[3])];
    const ProbeMatrix3x4& m = cell.matrix;
    w.x = m.at(0, 0) * d.x + m.at(0, 1) * d.y + m.at(0, 2) * d.z;
    w.y = m.at(1, 0) * d.x + m.at(1, 1) * d.y + m.at(1, 2) * d.z;
    w.z = m.at(2, 0) * d.x + m.at(2, 1) * d.y + m.at(2, 2) * d.z;
    w.w = 1.0f - w.x - w.y - w.z;
}

void probeOuterWeights(const LightProbeSet& set, const ProbeTetrahedron& cell, const Vector3& point,
                       Vector4& w, float* heightOut) {
    Vector3 b[3];
    for (int k = 0; k < 3; ++k) {
        b[k] = set.positions[static_cast<size_t>(cell.vertices[k])];
    }
    // The outward side depends on the order of the three vertices: swapping two of them flips n. n
    // is not normalised, so g is the distance from the face times twice its area; the test below
    // needs only the sign.
    const Vector3 n = crossVector3(b[2] - b[0], b[1] - b[0]);
    const float g = probeDot(point - b[0], n);
    // Written for each outer cell the walk visits, before the side test. After a walk it holds the
    // value of the last outer cell met, and it stays untouched when there was none.
    if (heightOut != nullptr) {
        *heightOut = g;
    }
    if (g < 0.0f) {
        // Not on the outer side of this hull face: back across face 3 to the inner neighbour.
        w = {0.0f, 0.0f, 0.0f, -1.0f};
        return;
    }
    // The rows give the coefficients at this point. For the cubic they are a, b and c after a
    // leading 1; for the quadratic, a is the leading coefficient itself.
    const float a = probeRow(cell.matrix, 0, point);
    const float bb = probeRow(cell.matrix, 1, point);
    const float c = probeRow(cell.matrix, 2, point);
    float t = 0.0f;
    if (cell.vertices[3] == -1) {
        t = solveCubic(a, bb, c);
    } else {
        float root1 = 0.0f;
        float root2 = 0.0f;
        // Without a real root the height falls back to 0, which weighs the point in the hull face
        // itself. With two roots, root1 is used.
        if (solveQuadratic(a, bb, c, root1, root2) == 0) {
            root1 = 0.0f;
        }
        t = root1;
    }
    // Each corner slides along its own hull ray by the same t, giving a triangle at the point's
    // height. A negative weight in it means the point belongs to a neighbouring outer cell.
    Vector3 triangle[3];
    for (int k = 0; k < 3; ++k) {
        triangle[k] = b[k] + set.hullRays[static_cast<size_t>(cell.vertices[k])] * t;
    }
    triangleBarycentric(triangle, point, w);
    w.w = 0.0f;
}

// False when the cell names a probe that the set does not hold.
bool probeCellIsSound(const LightProbeSet& set, const ProbeTetrahedron& cell) {
    const int32_t probes = set.getProbeCount();
    const bool outer = cell.vertices[3] < 0;
    // An outer cell's fourth entry is a marker and not an index, so only three are checked.
    for (int k = 0; k < (outer ? 3 : 4); ++k) {
        if (cell.vertices[k] < 0 || cell.vertices[k] >= probes) {
            return false;
        }
    }
    // Outer cells also index hullRays by probe, so one ray per probe is required; inner cells do
    // not use them. The coefficients are not checked here: interpolateLightProbes tests them while
    // blending.
    return !outer || set.hullRays.size() >= static_cast<size_t>(probes);
}

} // namespace

// The given label goes to the base; the four arrays use the light probe label whatever the object
// was created with.
LightProbeSet::LightProbeSet(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), positions(kMemLabelLightProbes), coefficients(kMemLabelLightProbes),
      tetrahedra(kMemLabelLightProbes), hullRays(kMemLabelLightProbes) {}

Object* LightProbeSet::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(LightProbeSet, label, label, mode);
}

bool LightProbeSet::setCoefficients(const float* data, int32_t count) {
    const int32_t probes = getProbeCount();
    // The positions must be in place first, since they set the expected count: 3 probes need
    // exactly 81 floats.
    if (data == nullptr || count != kProbeCoefficientCount * probes) {
        char message[200];
        // The division truncates, so 80 floats are reported as 2 probes.
        std::snprintf(message, sizeof(message),
                      "Light probe coefficients: %d floats give %d probes, but the set holds %d probes",
                      count, count / kProbeCoefficientCount, probes);
        VIREO_REPORT(message, kDiagnosticError, getInstanceId());
        return false;
    }
    coefficients.resize(static_cast<size_t>(probes));
    for (int32_t i = 0; i < probes; ++i) {
        for (int32_t k = 0; k < kProbeCoefficientCount; ++k) {
            // The input is probe after probe: value k of probe i sits at i * 27 + k, so probe 2
            // starts at float 54.
            coefficients[static_cast<size_t>(i)].values[k] = data[i * kProbeCoefficientCount + k];
        }
    }
    return true;
}

template <typename Kind> void LightProbeSet::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kLightProbeSetTransferVersion);
    // The order of these calls is the order of the stored arrays, and the type description comes
    // from the same calls. A change here changes the format.
    probeTransferRecords(kind, positions, "positions", kProbeVectorRecordName, 1,
                         [](auto& k, Vector3& v) { probeVectorFields(k, v); });
    probeTransferRecords(kind, coefficients, "coefficients", kProbeCoefficientsRecordName, 0,
                         [](auto& k, ProbeCoefficients& c) { probeCoefficientFields(k, c); });
    probeTransferRecords(kind, tetrahedra, "tetrahedra", kProbeTetrahedronRecordName, 1,
                         [](auto& k, ProbeTetrahedron& t) { probeTetrahedronFields(k, t); });
    probeTransferRecords(kind, hullRays, "hullRays", kProbeVectorRecordName, 1,
                         [](auto& k, Vector3& v) { probeVectorFields(k, v); });
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(LightProbeSet, LightProbeSet::kClassName);

LightProbeSet* getLightProbes() {
    LightmapTable* table = getLightmapTable();
    if (table == nullptr) {
        return nullptr;
    }
    return resolveStored<LightProbeSet>(table->lightProbeSet, table, "lightProbes");
}

// ---- the walk ---------------------------------------------------------------------------------------------

void findProbeCell(const LightProbeSet& set, const Vector3& point, int32_t& hint, Vector4& weights,
                   float* heightOut, int32_t& steps) {
    // Needs at least one cell, because the loop reads one before any other test;
    // interpolateLightProbes returns earlier for a set without cells.
    const int32_t count = static_cast<int32_t>(set.tetrahedra.size());
    if (hint < 0 || hint >= count) {
        hint = 0;
    }
    steps = 0;
    int32_t previous = -1;
    int32_t beforePrevious = -1;
    for (;;) {
        const ProbeTetrahedron& cell = set.tetrahedra[static_cast<size_t>(hint)];
        if (!probeCellIsSound(set, cell)) {
            // A cell that names missing probes cannot be weighed: the walk ends without a cell.
            weights = {0.0f, 0.0f, 0.0f, 0.0f};
            hint = -1;
            return;
        }
        if (cell.vertices[3] >= 0) {
            probeInnerWeights(set, cell, point, weights);
        } else {
            probeOuterWeights(set, cell, point, weights, heightOut);
        }
        // Zero counts as inside, so a point on a shared face is accepted by whichever cell is
        // reached first. All-zero weights from a flat triangle also end the walk here.
        if (weights.x >= 0.0f && weights.y >= 0.0f && weights.z >= 0.0f && weights.w >= 0.0f) {
            return;
        }
        // Rounding near a shared face can make two cells each send the point to the other. Going
        // A, B, A, the walk stops on the second visit to A and keeps A's weights, negative ones
        // included. The step count bounds longer loops.
        if (hint == beforePrevious || steps >= count) {
            return;
        }
        int32_t next;
        // Leaves through the face opposite the smallest weight. Weights 0.6, -0.3, 0.9, -0.2 lead
        // to neighbours[1]. The side test of an outer cell relies on this: its 0, 0, 0, -1 leads
        // to neighbours[3].
        if (weights.x < weights.y && weights.x < weights.z && weights.x < weights.w) {
            next = cell.neighbours[0];
        } else if (weights.y < weights.z && weights.y < weights.w) {
            next = cell.neighbours[1];
        } else if (weights.z < weights.w) {
            next = cell.neighbours[2];
        } else {
            next = cell.neighbours[3];
        }
        if (next < 0 || next >= count) {
            // No cell across that face: the current cell's weights stand.
            return;
        }
        // The history must shift before hint moves on, or the test for a return to the cell two
        // steps back would compare the wrong cells.
        beforePrevious = previous;
        previous = hint;
        hint = next;
        ++steps;
    }
}

void interpolateLightProbes(const LightProbeSet& set, const Vector3& point, Renderer* renderer, int32_t& hint,
                            Vector4& weights, float* sh, float* heightOut) {
    // Cleared before anything can return, so a set without cells or a walk that fails gives zeros
    // and not the caller's old values.
    for (int k = 0; k < kProbeCoefficientCount; ++k) {
        sh[k] = 0.0f;
    }
    const int32_t count = static_cast<int32_t>(set.tetrahedra.size());
    if (count == 0) {
        hint = -1;
        weights = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // A valid hint from the caller wins over the cached one. A cached cell that is out of range
    // for this set is reset to 0 by the walk.
    if ((hint < 0 || hint >= count) && renderer != nullptr) {
        hint = renderer->probeCellHint;
    }
    int32_t steps = 0;
    findProbeCell(set, point, hint, weights, heightOut, steps);
    // The walk gave up on an unusable cell; returning here leaves the renderer's cached cell as it
    // was.
    if (hint < 0 || hint >= count) {
        return;
    }
    if (renderer != nullptr) {
        renderer->probeCellHint = hint;
    }
    const ProbeTetrahedron& cell = set.tetrahedra[static_cast<size_t>(hint)];
    const float w[4] = {weights.x, weights.y, weights.z, weights.w};
    // An outer cell's fourth entry is negative and must not be used as an index.
    const int vertexCount = cell.vertices[3] < 0 ? 3 : 4;
    for (int v = 0; v < vertexCount; ++v) {
        const size_t probe = static_cast<size_t>(cell.vertices[v]);
        // There may be fewer coefficients than positions. Such a probe adds nothing, and the other
        // weights are not scaled up to make good its share.
        if (probe >= set.coefficients.size()) {
            continue;
        }
        const float* c = set.coefficients[probe].values;
        for (int k = 0; k < kProbeCoefficientCount; ++k) {
            sh[k] += w[v] * c[k];
        }
    }
}

// ---- numeric helpers --------------------------------------------------------------------------------------

int32_t solveQuadratic(float a, float b, float c, float& root1, float& root2) {
    // A near-zero a would blow up the division below, so the equation is solved as linear; root2
    // is then left unwritten. With no usable b either, neither root is written.
    if (std::fabs(a) < kSolverEpsilon) {
        if (std::fabs(b) > kSolverEpsilon) {
            root1 = -c / b;
            return 1;
        }
        return 0;
    }
    const float d = b * b - 4.0f * a * c;
    if (d >= 0.0f) {
        const float s = std::sqrt(d);
        // For a > 0 this is the larger root: 1, -3, 2 gives d = 1, root1 = 2 and root2 = 1. A zero
        // d still returns 2, with equal roots.
        root1 = (s - b) * 0.5f / a;
        root2 = (-b - s) * 0.5f / a;
        return 2;
    }
    return 0;
}

float solveCubic(float a, float b, float c) {
    // Substituting x = y - f removes the square term and leaves y^3 + 3g y + 2l = 0. The sign of m
    // then decides the case: negative means three distinct real roots. Each return subtracts f
    // again.
    const float f = a / 3.0f;
    const float g = b / 3.0f - f * f;
    const float h = g * g * g;
    const float l = f * f * f - 0.5f * f * b + 0.5f * c;
    const float m = h + l * l;
    if (m >= 0.0f) {
        // For 0, 0, -8: l = -4 and m = 16, so s = 8, o = 2 and the root is 2. The negative case
        // takes the cube root of -s and restores the sign.
        const float s = std::sqrt(m) - l;
        if (s > 0.0f) {
            const float o = std::cbrt(s);
            return o - (f + g / o);
        }
        if (s < 0.0f) {
            const float o = std::cbrt(-s);
            return -o - (f + g / -o);
        }
        // s is 0: the first cube root of Cardano's pair vanishes, so the root comes from the second one
        // (dividing by the first would give no number).
        const float o = std::cbrt(-l - std::sqrt(m));
        if (o == 0.0f) {
            return -f;
        }
        return o - (f + g / o);
    }
    // m < 0 forces h < 0, so o is positive and the divisions by o and t are defined.
    const float o = std::sqrt(-h);
    float ratio = -l / o;
    // Rounding can push the ratio slightly past 1 in size, where acos returns NaN.
    ratio = ratio < -1.0f ? -1.0f : (ratio > 1.0f ? 1.0f : ratio);
    const float r = std::acos(ratio);
    const float t = std::cbrt(o);
    // r / 3 lies between 0 and pi / 3, which selects the largest of the three roots. For -6, 11,
    // -6 (roots 1, 2, 3): f = -2, l = 0, r = pi / 2, the product is 1 and the result 3.
    return std::cos(r / 3.0f) * (t - g / t) - f;
}

void triangleBarycentric(const Vector3* triangle, const Vector3& point, Vector4& out) {
    const Vector3 n = crossVector3(triangle[1] - triangle[0], triangle[2] - triangle[0]);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    // The two kept axes, in the cyclic order that makes their 2D cross product that component of n.
    int u;
    int v;
    float normal;
    // Dropping the axis where n is largest keeps the divisor as far from zero as possible; it is
    // zero only when n itself is, as for a triangle with no area.
    if (ax >= ay && ax >= az) {
        u = 1;
        v = 2;
        normal = n.x;
    } else if (ay >= az) {
        u = 2;
        v = 0;
        normal = n.y;
    } else {
        u = 0;
        v = 1;
        normal = n.z;
    }
    auto coordinate = [](const Vector3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); };
    auto cross2 = [&](const Vector3& a, const Vector3& b) {
        const float au = coordinate(a, u) - coordinate(point, u);
        const float av = coordinate(a, v) - coordinate(point, v);
        const float bu = coordinate(b, u) - coordinate(point, u);
        const float bv = coordinate(b, v) - coordinate(point, v);
        return au * bv - av * bu;
    };
    if (normal == 0.0f) {
        out = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    // Each weight is the signed area facing its corner over the whole. For corners (0,0,0),
    // (1,0,0), (0,1,0) and point (0.25, 0.25, 0), normal is 1 and the weights are 0.5, 0.25, 0.25.
    // A point outside gets a negative weight.
    out.x = cross2(triangle[1], triangle[2]) / normal;
    out.y = cross2(triangle[2], triangle[0]) / normal;
    out.z = 1.0f - out.x - out.y;
    out.w = 0.0f;
}

void registerLightProbeSetClass() {
    // The base record goes in first because the new record names it as its parent; the lookup
    // avoids registering it a second time.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(LightProbeSet::kClassId, NamedAsset::kClassId, LightProbeSet::kClassName,
                   static_cast<int32_t>(sizeof(LightProbeSet)), &LightProbeSet::create, false);
}

} // namespace vireo
