#pragma once
// The graph of a cloth's particles: who is connected to whom with which rest length, in ring order around
// each particle for a triangle cloth. From the particles fixed to their anchors (attachment distance 0)
// it grows a shortest-path tree whose costs prefer going down and forbid going up; each step every
// particle is pulled back within its tree edge's rest length (times the tether scale) of its parent.
// It also keeps the skinned anchors of a cloth (positions, normals, attachment entries) and the anchor
// pass that holds each particle near its anchor and outside its backstop sphere.

#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"

#include <cstdint>

namespace vireo::physicssdk {

struct ClothAttachmentEntry {
    float maxDistance; // 0 fixed to the anchor, negative unconstrained
    float distanceBias;
    float backstopRadius;
    float backstopDistance;
};

struct TetherCandidate {
    float cost;
    float restLength;
    float weight;
    int32_t parent;
    uint32_t particle;
};

struct GraphEdge {
    int32_t neighbour; // -1 removed
    float restLength;
    float weight;
};

struct Tether {
    uint32_t parent;
    uint32_t particle;
    float restLength;
};

struct GraphPair {
    uint32_t first;
    uint32_t second;
};

class ParticleGraph {
public:
    ParticleGraph() = default;
    ParticleGraph(const ParticleGraph&) = delete;
    ParticleGraph& operator=(const ParticleGraph&) = delete;

    // The graph of the constraint records (edges of a cloth, tetrahedra of a soft body), in particle
    // numbering, with rest directions from the particles' rest positions. False when memory failed.
    bool build(const ClothConstraint* records, uint32_t recordCount, const ClothParticle* particles,
               uint32_t particleCount, const Vector3& gravity, bool tetrahedral);
    void computeTethers();
    // Pulls every particle within its tether of its parent; the number of tethers.
    uint32_t applyTethers(uint32_t count, ClothParticle* particles, float tetherScale);
    void removeParticle(int32_t i);
    // The user data through the particle map (one entry per user vertex); a stride below 12 is ignored.
    void setAnchorPositions(const void* data, uint32_t count, uint32_t stride, const uint32_t* particleMap,
                            uint32_t mapCount);
    void setAnchorNormals(const void* data, uint32_t count, uint32_t stride, const uint32_t* particleMap,
                          uint32_t mapCount);
    void setAttachments(const void* data, uint32_t count, uint32_t stride, const uint32_t* particleMap,
                        uint32_t mapCount);
    void setAttachmentsAndDisableSmoothing(const void* data, uint32_t count, uint32_t stride,
                                           const uint32_t* particleMap, uint32_t mapCount);

    bool isBuilt() const { return built != 0; }

    ClothArray<Vector3> anchorPositions;
    ClothArray<Vector3> anchorNormals;
    ClothArray<ClothAttachmentEntry> attachments;
    ClothArray<TetherCandidate> heap;
    ClothArray<int32_t> rowOffsets;
    ClothArray<GraphEdge> edges;
    ClothArray<uint8_t> boundary;
    ClothArray<uint8_t> visited;
    ClothArray<Tether> tethers;
    ClothArray<Vector3> corrections;
    uint8_t built = 0;
    uint8_t smoothingDisabled = 0;
    // Scratch of the ring shape matching.
    ClothArray<uint32_t> foldedParticles;
    ClothArray<uint32_t> ringIndices;
    ClothArray<Vector3> ringGoals;
    ClothArray<Vector3> ringRest;
    ClothArray<Vector3> ringCurrent;
    // What the debug view draws.
    ClothArray<GraphPair> pairList;
    ClothArray<uint32_t> pointList;

private:
    void heapPush(const TetherCandidate& candidate);
    TetherCandidate heapPop();
    void storeVectors(ClothArray<Vector3>& target, const void* data, uint32_t count, uint32_t stride,
                      const uint32_t* particleMap, uint32_t mapCount);
};

// Holds every particle near its anchor and outside its backstop; nothing unless the anchors and the
// attachments hold exactly count entries.
void applyAnchorConstraints(ParticleGraph& graph, uint32_t count, ClothParticle* particles, float friction);
// Moves p into the sphere around A reshaped by (a, b) along n; true when p moved.
bool constrainToShapedSphere(const Vector3& anchor, const Vector3& normal, float a, float b, Vector3& p);

// The shapes that hold particles of a soft body, each with its count of holds.
struct ShapeRef {
    ShapeCore* shape;
    uint32_t count;
};

class ShapeRefList {
public:
    void addRef(ShapeCore* shape);
    // Warning 206 and no change when the shape is not listed.
    void releaseRef(ShapeCore* shape);
    bool contains(const ShapeCore* shape) const;
    void popBack() { entries.popBack(); }
    uint32_t size() const { return entries.size(); }
    const ShapeRef& at(uint32_t i) const { return entries[i]; }

private:
    ClothArray<ShapeRef> entries;
};

} // namespace vireo::physicssdk
