#pragma once
// Welding the equal vertices of an indexed triangle mesh: positions that are exactly equal become one,
// and the indices are renumbered onto the kept ones.

#include "core/containers/DynamicArray.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// remap gets, for every original vertex, the kept vertex it became. False when no two vertices were
// merged (positions and indices unchanged); otherwise positions shrink to the kept vertices in their first
// order and every index is replaced by its remapped vertex. Equal positions are found through a hash of
// their floats' bit patterns, so 0.0 and -0.0 merge only when their patterns land in one bucket. An index
// past the last vertex is reported and nothing changes (false).
bool weldVertexPositions(DynamicArray<Vector3>& positions, DynamicArray<uint16_t>& indices,
                         DynamicArray<uint16_t>& remap);

} // namespace vireo
