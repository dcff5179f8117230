#pragma once
// The base of every tree collider: the query flags that caller settings and query results share, the
// current model and mesh, the current result list with its node-test and primitive-test counters, and the
// six dequantisation factors copied from a packed tree when a query walks one. A collider serves one query
// at a time; every query starts by resetting the counters and the result flags, so nothing but the
// caller's settings and its touch cache survives from one query to the next. No locks: a collider and its
// touch cache belong to one thread at a time, and the model is only read.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class MeshCollisionModel;
struct MeshView;

// Query flags. Bits 0x1, 0x2, 0x10 and 0x20 are the caller's settings, 0x4 and 0x8 the query's results.
inline constexpr uint32_t kQueryFirstContact = 0x1;      // first-contact mode (kept in the state only)
inline constexpr uint32_t kQueryTemporalCoherence = 0x2; // reuse the touch cache while the shape stays inside
inline constexpr uint32_t kQueryContact = 0x4;           // something was appended to the result list
inline constexpr uint32_t kQueryFromCache = 0x8;         // the touch cache's list was taken over unwalked
inline constexpr uint32_t kQueryNoPrimitiveTests = 0x10; // report every triangle of a touched leaf group
inline constexpr uint32_t kQueryBoundsPrimitiveTests = 0x20; // sphere, capsule: test against their bounds

// The root of the query colliders: the flags word, the model being queried and its mesh.
class QueryCollider {
public:
    QueryCollider() = default;
    virtual ~QueryCollider() = default;
    QueryCollider(const QueryCollider&) = delete;
    QueryCollider& operator=(const QueryCollider&) = delete;

    void setFirstContact(bool on) { setFlag(kQueryFirstContact, on); }
    void setTemporalCoherence(bool on) { setFlag(kQueryTemporalCoherence, on); }
    bool hasContact() const { return (m_flags & kQueryContact) != 0; }
    void clearContact() { m_flags &= ~(kQueryContact | kQueryFromCache); }

    uint32_t flags() const { return m_flags; }
    const MeshCollisionModel* currentModel() const { return m_model; }
    const MeshView* currentMesh() const { return m_mesh; }

protected:
    void setFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    uint32_t m_flags = 0;
    const MeshCollisionModel* m_model = nullptr;
    const MeshView* m_mesh = nullptr;
};

// The state every tree collider shares with the walks of CollisionTreeWalks.h.
class VolumeCollider : public QueryCollider {
public:
    VolumeCollider() = default;
    ~VolumeCollider() override { m_results = nullptr; }

    // true clears kQueryNoPrimitiveTests, false sets it.
    void setPrimitiveTests(bool on) { setFlag(kQueryNoPrimitiveTests, !on); }
    // Sets or clears kQueryBoundsPrimitiveTests (consulted by the sphere and capsule colliders only).
    void setBoundsPrimitiveTests(bool on) { setFlag(kQueryBoundsPrimitiveTests, on); }
    // Clears kQueryContact and kQueryFromCache and both counters: the first step of every query.
    virtual void resetQuery() {
        clearContact();
        m_nodeTests = 0;
        m_primitiveTests = 0;
    }

    // The current result list: the last touch cache's list between queries (0 and null without one).
    uint32_t resultCount() const { return m_results != nullptr ? m_results->count : 0; }
    const uint32_t* resultIndices() const { return m_results != nullptr ? m_results->data : nullptr; }
    GrowableArray* currentResults() const { return m_results; }
    uint32_t nodeTestCount() const { return m_nodeTests; }
    uint32_t primitiveTestCount() const { return m_primitiveTests; }

    // The record that embeds the collider, when one does (a contact workspace links itself here).
    void* owner = nullptr;

    // ---- used by the walks ----
    void countNodeTest() { ++m_nodeTests; }
    void countPrimitiveTest() { ++m_primitiveTests; }
    void markContact() { m_flags |= kQueryContact; }
    // Appends one index and sets kQueryContact. An index that finds the list full and cannot grow it is
    // dropped (the growth reports its own failure); the contact flag is still set.
    void appendResult(uint32_t index) {
        m_flags |= kQueryContact;
        GrowableArray& list = *m_results;
        if (list.count == list.capacity && !list.reserveMore(1)) {
            return;
        }
        list.data[list.count++] = index;
    }
    // Appends count indices in order, making room for all of them at once.
    void appendResults(const uint32_t* indices, uint32_t count);
    void setCurrentResults(GrowableArray* list) { m_results = list; }
    const float* dequantisation() const { return m_dequantisation; }
    void copyDequantisation(const float* factors) {
        for (int i = 0; i < 6; ++i)
            m_dequantisation[i] = factors[i];
    }

protected:
    // Setup steps 1 and 3 of every shape: the reset, then the cache's list as the current one. False, with
    // a code-2 report and no current list, when the cache has none.
    bool beginQuery(GrowableArray* cacheList);
    // The mesh query's first two steps: remembers the caller's settings (returned), clears
    // kQueryFirstContact and sets kQueryNoPrimitiveTests; then binds the model and its mesh. False when
    // either is missing.
    bool beginMeshQuery(const MeshCollisionModel* model, uint32_t& callerFlags);
    // The tree query's first step: kQueryFirstContact with kQueryTemporalCoherence is reported (code 2);
    // such a query then runs without its touch cache.
    void checkTreeQuerySettings(const char* shapeName) const;
    // Whether the setup consults the touch cache: coherence asked for, first contact not.
    bool usesTouchCache() const {
        return (m_flags & (kQueryTemporalCoherence | kQueryFirstContact)) == kQueryTemporalCoherence;
    }
    // The cached list stands: kQueryContact and kQueryFromCache when it is not empty.
    void takeCachedResults() {
        if (m_results->count != 0) {
            m_flags |= kQueryContact | kQueryFromCache;
        }
    }

    GrowableArray* m_results = nullptr;
    // Centre x, y, z then extent x, y, z of the packed tree last walked.
    float m_dequantisation[6];
    uint32_t m_nodeTests = 0;
    uint32_t m_primitiveTests = 0;
};

// ---- the 4x4 matrices of the mesh queries ----
// A query's optional shape-to-world and model-to-world matrices are read as rigid transforms in the
// engine's column layout (translation in elements 12-14); a missing one is the identity.

// out = a b (out may be an operand).
ColumnMatrix4x4& multiplyRigid4x4(const ColumnMatrix4x4& a, const ColumnMatrix4x4& b, ColumnMatrix4x4& out);
// The 4x4 whose first three groups of four elements are the rows of m, each followed by 0, and whose last
// group is 0, 0, 0, 1: with the engine's column layout its columns are m's rows. Returns out.
ColumnMatrix4x4& toMatrix4x4(const Matrix3x3& m, ColumnMatrix4x4& out);
// A point carried by shapeToWorld and then back by the inverse of modelToWorld, each when given.
Vector3 pointIntoModelSpace(const Vector3& point, const ColumnMatrix4x4* shapeToWorld,
                            const ColumnMatrix4x4* modelToWorld);

} // namespace vireo::physicssdk
