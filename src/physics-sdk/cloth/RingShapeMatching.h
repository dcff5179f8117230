#pragma once
// Folds and creases of a triangle cloth: a particle whose ring of neighbours is far from flat and strongly
// bent has its ring matched to the ring's rest shape with the best rotation (a polar decomposition by
// Jacobi iteration), and the ring's particles move to the matched goals.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ParticleGraph;

// Nothing when the graph is not built or smoothing is disabled; the particle count.
uint32_t smoothFoldedRings(ParticleGraph& graph, uint32_t particleCount, ClothParticle* particles);
// The displacements that move the current points onto the rest points rotated and moved as one body;
// inverseMasses (may be null) weight the points.
void shapeMatch(uint32_t count, const Vector3* restPositions, const Vector3* positions,
                const float* inverseMasses, Vector3* displacements);
// The rotation part of A.
void polarRotation(const Matrix3x3& a, Matrix3x3& r);
void jacobiDiagonalise(Matrix3x3& s, Matrix3x3& v);
void jacobiRotate(Matrix3x3& s, Matrix3x3& v, int p, int q);

} // namespace vireo::physicssdk
