#include "physics-sdk/collision/MeshColliders.h"

namespace vireo::physicssdk {

BoxMeshCollider::BoxMeshCollider() {
    setColliderClass(MeshColliderClass::Box);
}

BoxMeshCollider::~BoxMeshCollider() {
    touchedTriangles = 0;
}

MeshColliderB::MeshColliderB() {
    setColliderClass(MeshColliderClass::B);
}

MeshColliderB::~MeshColliderB() {
    touchedTriangles = 0;
}

MeshColliderC::MeshColliderC() {
    setColliderClass(MeshColliderClass::C);
}

MeshColliderC::~MeshColliderC() {
    touchedTriangles = 0;
}

MeshColliderD::MeshColliderD() {
    setColliderClass(MeshColliderClass::D);
}

MeshColliderD::~MeshColliderD() {
    touchedTriangles = 0;
}

} // namespace vireo::physicssdk
