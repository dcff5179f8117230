#pragma once
// The float geometry of the visibility runtime, kept apart from the engine's math library so that the
// queries carry no outside dependency: 4 x 4 inverses, products and transposes, orthographic projections
// fitted to boxes, a rotation built from one direction, transformed box bounds, the squared distance from a
// point to a triangle, and the frustum planes, corners and light culling volume of a clip matrix.
//
// Conventions: matrices are 16 floats, row-major (element (r, c) at r * 4 + c), applied to column vectors,
// translation in elements 3, 7 and 11; clip depth runs from 0 (near) to 1 (far); a plane is (nx, ny, nz, d)
// with the inside where n . p + d >= 0; a box is minimum x, y, z then maximum x, y, z.

#include <cfloat>
#include <cstdint>

namespace vireo {

// A float larger than every scene coordinate: the bound of the empty box and the degenerate distance.
inline constexpr float kEmptyBoxBound = FLT_MAX;
// Below this |a c - b^2| a triangle counts as degenerate.
inline constexpr float kDegenerateTriangleEpsilon = 1e-12f;
// Strictly below this n . (centroid - A) a silhouette plane is flipped so the frustum lies inside.
inline constexpr float kSilhouetteOrientationThreshold = 0.0f;
inline constexpr int32_t kLightVolumeMostPlanes = 16;

// The destination may be the source.
void invertMatrixCofactor(float* destination, const float* source);
// Rows 0-2 of the destination: the inverse of the affine part of the source (row 3 is not written).
void invertAffineMatrix(float* destination, const float* source);
void transposeMatrixInPlace(float* matrix);
// matrix := other x matrix.
void premultiplyMatrix(float* matrix, const float* other);
// destination := b x a (the destination may be neither a nor b).
void multiplyMatrixInto(float* destination, const float* a, const float* b);
void makeOrthoProjection(float* destination, float minX, float maxX, float minY, float maxY, float minZ,
                         float maxZ);
void makeOrthoProjectionForBox(float* destination, const float* minimum, const float* maximum);
// Unit vector along row 2's (x, y, z).
void viewDirectionFromMatrix(const float* matrix, float* direction);
// A rotation whose third column is the unit direction.
void basisFromDirection(float* destination, const float* direction);
// Bounds of the eight corners of the box transformed (with their divide by w).
void transformBoxBounds(float* destinationBox, const float* matrix, const float* box);
// Squared distance from the point to the triangle v0 v1 v2; kEmptyBoxBound for a degenerate triangle.
float pointTriangleDistanceSquared(const float* v1, const float* v2, const float* point, const float* v0);
// By cofactor expansion along row 0.
float matrixDeterminant4x4(const float* matrix);
// The matrix times (x, y, z, 1).
void transformPoint4(const float* matrix, const float* point, float* out4);

// Six planes left, right, bottom, top, near, far (normalised); true when the far plane is usable (its
// normal is not zero and opposes the near normal).
bool frustumPlanesFromMatrix(const float* viewProjection, float planes[6][4]);
// The eight corners of the clip volume in world space (normalised device corners in the fixed order).
void frustumCornersFromMatrix(const float* viewProjection, float corners[8][3]);
// The frustum swept along the direction: the frustum planes facing against it, then one plane through each
// silhouette edge. At most kLightVolumeMostPlanes planes are written; returns their number.
int32_t buildLightCullingVolume(const float* viewProjection, const float* direction,
                                const float frustumPlanes[6][4], float planes[kLightVolumeMostPlanes][4]);

} // namespace vireo
