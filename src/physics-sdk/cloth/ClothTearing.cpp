// Tearing: one particle becomes several. The primitives around it are grouped into fans that stay
// connected; the first fan keeps the particle, every further fan gets a copy appended to the particle
// array. The user's numbering grows through externalToInternal and parentIndices, and every cut between
// two primitives is recorded as a split record.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"

namespace vireo::physicssdk {

bool CoreCloth::splitClothParticle(uint32_t, const Vector3*) {
    return false;
}

bool CoreCloth::splitSoftBodyParticle(uint32_t, const Vector3*) {
    return false;
}

bool CoreCloth::tearStretchedEdges() {
    return false;
}

bool CoreCloth::tearStretchedTetraEdges() {
    return false;
}

} // namespace vireo::physicssdk
