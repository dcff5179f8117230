#pragma once
// Mass properties of a closed triangle mesh of uniform density (the polyhedral mass integrals of Mirtich,
// accumulated in double precision), a cyclic Jacobi eigen solver for symmetric matrices, and the inertia
// frame helpers the body code uses: principal moments and axes of a tensor, a diagonal tensor turned back
// into a full one, and the rotation that turns one unit vector into another.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/MeshDescriptionFlags.h"

#include <cstdint>

namespace vireo::physicssdk {

// Off-diagonal elements whose magnitude is below this are not rotated away (they are zero for every
// purpose, and a zero one would divide by zero).
inline constexpr double kJacobiSkip = 1e-200;
// The solver has converged when the squared off-diagonal sum falls below
// kJacobiTolerance x (kJacobiDiagonalWeight x squared diagonal sum + squared off-diagonal sum) of the input.
inline constexpr double kJacobiDiagonalWeight = 1.0;
inline constexpr double kJacobiTolerance = 1e-24;
// The sweeps solveSymmetricEigen makes before it gives up.
inline constexpr uint32_t kJacobiMaxSweeps = 100;
// rotationBetweenVectors treats from and to as parallel (or opposite) when |from . to| is above this.
inline constexpr float kRotationParallelCosine = 0.99f;

// The input of the mass computation. Vertex i lies at i x vertexStride bytes from vertices (three floats),
// triangle i at i x triangleStride bytes from triangles (three indices).
struct SimpleMeshDescriptor {
    uint32_t vertexCount;
    uint32_t triangleCount;
    uint32_t vertexStride;
    uint32_t triangleStride;
    const void* vertices;
    const void* triangles;
    uint32_t flags;
};

struct MassProperties {
    Vector3 centreOfMass;
    double mass;
    double inertia[9];            // about the origin, row-major
    double inertiaAboutCentre[9]; // about the centre of mass, row-major
};

// The mass, centre of mass and inertia of the mesh at the density. A triangle of zero area adds nothing.
// The mesh must be closed and wound outwards; an open or inside-out mesh is not detected (an inside-out one
// has a negative mass). The indices must lie below the vertex count. False only when no user allocator is
// installed (the SDK is not initialised).
bool computeMeshMassProperties(const SimpleMeshDescriptor& mesh, float density, MassProperties& out);

// Cyclic Jacobi on the symmetric n x n matrix a (row-major, doubles; only its upper triangle is used and
// kept). True when converged: a's diagonal holds the eigenvalues and row i of v (n x n) the eigenvector of
// a[i][i]. False after kJacobiMaxSweeps sweeps without convergence.
bool solveSymmetricEigen(uint32_t n, double* a, double* v);

// The principal moments of a symmetric 3 x 3 tensor and the rotation whose column i is the axis of
// eigenvalue i. On failure the eigenvalues are (1, 1, 1), the rotation is untouched and the result false.
bool diagonalizeInertia(const Matrix3x3& tensor, Vector3& eigenvalues, Matrix3x3& rotation);

// out = R diag(d) R^T, stored symmetric.
void rotateDiagonalTensor(const Vector3& diagonal, const Matrix3x3& rotation, Matrix3x3& out);

// The rotation that turns the unit vector from into the unit vector to (Moller and Hughes): the direct
// formula, or for nearly parallel or opposite vectors a composition of two reflections.
void rotationBetweenVectors(const Vector3& from, const Vector3& to, Matrix3x3& out);

} // namespace vireo::physicssdk
