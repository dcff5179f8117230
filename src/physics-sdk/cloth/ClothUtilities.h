#pragma once
// Small numeric helpers the cloth code shares: the fast reciprocal square root of its normals, a clamp,
// the 3x3 inverse with its identity fallback, point inertia, the cell count of a box and an in-place
// sort of unsigned values.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// One Newton step from the bit-trick estimate of 1 / sqrt(x).
float fastInverseSqrt(float x);
// high when a > high, else low when a < low, else a.
float clampBetween(float a, float high, float low);
// out = the inverse of m by cofactors; a determinant of exactly 0 gives the identity and false.
bool invertMatrix3x3(const Matrix3x3& m, Matrix3x3& out);
// I += m (|r|^2 E - r r^T).
void addPointInertia(Matrix3x3& inertia, const Vector3& r, float m);
// The number of grid cells of edge size the box touches. A box or size that is not finite, or whose
// count would not fit, gives the largest count (callers cap it).
uint32_t countCells(const MinMaxBox& box, float size);
// Ascending in-place quicksort of [first, last).
void sortUnsigned(uint32_t* first, uint32_t* last);
// Grows the box by a on every side.
void inflateBox(MinMaxBox& box, float a);
// The cell index of a coordinate: floor(value / size) clamped into the 32-bit range (a NaN gives 0).
int32_t clothCellIndex(float value, float inverseSize);

} // namespace vireo::physicssdk
