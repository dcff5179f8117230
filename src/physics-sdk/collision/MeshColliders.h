#pragma once
// The four mesh colliders a low-level contact workspace embeds, in their least form: each is built on the
// collider base (itself on the SDK's query-object base), sets its own class and clears its own state when
// constructed, and releases what it built and runs the base destruction when destroyed. The contact
// functions that use them come with the narrow phase.

#include <cstdint>

namespace vireo::physicssdk {

// The SDK's geometric query object: the state every query keeps between calls.
class GeometryQueryObject {
public:
    GeometryQueryObject() = default;
    virtual ~GeometryQueryObject() { queryState = 0; }
    GeometryQueryObject(const GeometryQueryObject&) = delete;
    GeometryQueryObject& operator=(const GeometryQueryObject&) = delete;

    uint32_t queryState = 0;
};

// Which collider a record is (set by each collider's construction).
enum class MeshColliderClass : uint32_t { Base = 0, Box = 1, B = 2, C = 3, D = 4 };

// The common base: three state words, cleared at construction; the first is cleared again when destroyed.
class MeshColliderBase : public GeometryQueryObject {
public:
    MeshColliderBase() = default;
    ~MeshColliderBase() override { state[0] = 0; }

    MeshColliderClass colliderClass() const { return m_class; }

    void* owner = nullptr; // the contact workspace that embeds the collider
    uint32_t state[3] = {0, 0, 0};

protected:
    void setColliderClass(MeshColliderClass value) { m_class = value; }

private:
    MeshColliderClass m_class = MeshColliderClass::Base;
};

// A box against a mesh.
class BoxMeshCollider final : public MeshColliderBase {
public:
    BoxMeshCollider();
    ~BoxMeshCollider() override;

    uint32_t touchedTriangles = 0;
};

// The second, third and fourth colliders of the workspace (their shapes against a mesh).
class MeshColliderB final : public MeshColliderBase {
public:
    MeshColliderB();
    ~MeshColliderB() override;

    uint32_t touchedTriangles = 0;
};

class MeshColliderC final : public MeshColliderBase {
public:
    MeshColliderC();
    ~MeshColliderC() override;

    uint32_t touchedTriangles = 0;
};

class MeshColliderD final : public MeshColliderBase {
public:
    MeshColliderD();
    ~MeshColliderD() override;

    uint32_t touchedTriangles = 0;
};

} // namespace vireo::physicssdk
