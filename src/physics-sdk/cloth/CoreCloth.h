#pragma once
// The SDK's internal object of one simulated cloth (triangles) or soft body (tetrahedra): a particle
// system whose mesh edges or tetrahedra become constraint records that a position-based solver projects.
// The scene's cloth registry (SceneClothRegistry.h) owns it and runs its step in five phases; the other
// operations are the user interface of the public cloth object.
//
// Sections of the implementation: CoreCloth.cpp (construction, masses, activity refresh, set-up),
// ClothStep.cpp (the five phases and their passes), ClothProjection.cpp (constraints), ClothContacts.cpp
// (shapes and holds), ClothInterface.cpp (particles, holds, forces, pins, parameters), ClothOutput.cpp
// (publication, state stream, queries), ClothSelfCollision.cpp, ClothTearing.cpp, ClothPaging.cpp (paging
// cells), ClothRigidCore.cpp (the road of a cloth with a rigid core, CoreBodyLink.h).

#include "physics-sdk/cloth/CellHashTable.h"
#include "physics-sdk/cloth/ClothRecords.h"
#include "physics-sdk/cloth/CoreBodyLink.h"
#include "physics-sdk/cloth/CoreClothDescriptor.h"
#include "physics-sdk/cloth/ParticleGraph.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"
#include "physics-sdk/foundation/cooking/ClothLevelData.h"

#include <cstdint>

namespace vireo::physicssdk {

class ClothMeshData;
class DebugRenderer;
class PhysicsStream;
struct BoundsHandle;
class RigidBodyCore;
class SceneClothRegistry;
class SceneCore;
class ShapeCore;

// Force modes of the particle interface.
inline constexpr uint32_t kClothForce = 0;
inline constexpr uint32_t kClothImpulse = 1;
inline constexpr uint32_t kClothVelocityChange = 2;
inline constexpr uint32_t kClothAcceleration = 5;
// Hold flags of the attach operations.
inline constexpr uint32_t kClothHoldTwoWay = 0x1;
inline constexpr uint32_t kClothHoldBreakable = 0x2;
// getHoldState answers.
inline constexpr uint32_t kClothHoldNone = 0;
inline constexpr uint32_t kClothHoldWorld = 1;
inline constexpr uint32_t kClothHoldShape = 2;
// The slots of the nearby-shape list the overlap query fills.
inline constexpr uint32_t kClothNearbyShapeCapacity = 4096;
// The mesh flag of a mesh cooked for tearing.
inline constexpr uint32_t kClothMeshTearable = 0x100;
// The version of the state stream.
inline constexpr uint32_t kClothStateVersion = 0;

// What addForces reads: the mode, then one force per particle at the byte stride.
struct ClothForceArray {
    uint32_t mode = kClothForce;
    const void* data = nullptr;
    uint32_t stride = 0;
};

class CoreCloth {
public:
    CoreCloth(SceneClothRegistry* registry, uint32_t registryIndex);
    virtual ~CoreCloth();
    CoreCloth(const CoreCloth&) = delete;
    CoreCloth& operator=(const CoreCloth&) = delete;

    // ---- life cycle (CoreCloth.cpp) ----
    virtual void reset();
    // Copies the descriptor, builds the index tables and constraints from the cooked mesh and places the
    // particles. False for a kind other than 1 and 2 and, with code 4, for a mesh whose maps, indices or
    // records point outside its own arrays (nothing is built then).
    virtual bool loadFromDescriptor(const CoreClothDescriptor& descriptor);
    void resetParticles();
    void initialiseMasses();
    void refreshConstraintActivity();
    void buildTetraAdjacency();
    bool copyDescriptor(CoreClothDescriptor& descriptor) const;

    // ---- the step (ClothStep.cpp) ----
    void gatherNearbyShapes();
    void predict(float dt);
    // The mesh's levels solved over the predicted positions (nothing without levels or iterations).
    void solveHierarchy();
    void sweepPhase();
    void iterate(float dt);
    void finish(float dt);
    void recomputeBounds(float t);
    void rebuildNormals(bool fromRestPositions);
    virtual bool isSleeping() const { return sleepCounter <= 0.0f; }
    virtual void wakeUp(float counter);
    virtual void putToSleep();

    // ---- constraints (ClothProjection.cpp) ----
    void projectClothConstraints();
    void projectSoftBodyConstraints();

    // ---- contacts (ClothContacts.cpp) ----
    void sweepAgainstShapes(const Vector3& offset);
    void projectHolds(float dt);
    void projectContactPlanes(float dt);
    void applyContactFriction();
    void applyBodyReaction(RigidBodyCore* body, const Vector3& impulse, const Vector3& point);
    virtual void addNearbyShape(ShapeCore* shape);
    virtual void removeNearbyShape(ShapeCore* shape);

    // ---- particles, holds, forces and pins (ClothInterface.cpp) ----
    void addForceToParticle(const Vector3& force, uint32_t u, uint32_t mode);
    void setPosition(const Vector3& position, uint32_t u);
    Vector3 getPosition(uint32_t u) const;
    void setVelocity(const Vector3& velocity, uint32_t u);
    Vector3 getVelocity(uint32_t u) const;
    virtual void attachToPosition(uint32_t u, const Vector3& worldPosition);
    void attachParticleToPosition(uint32_t particle, const Vector3& worldPosition);
    void attachToShapeAt(uint32_t u, ShapeCore* shape, const Vector3& localPosition, uint32_t holdFlags);
    void attachParticleToShapeAt(uint32_t particle, ShapeCore* shape, const Vector3& localPosition,
                                 uint32_t holdFlags);
    void detachParticle(uint32_t u);
    uint32_t getHoldState(uint32_t u) const;
    ShapeCore* getHoldShape(uint32_t u) const;
    Vector3 getHoldPosition(uint32_t u) const;
    void pinParticle(uint32_t u, float duration, float weight);
    bool tearParticle(uint32_t u, const Vector3* normal);
    void addForces(const ClothForceArray& forces);
    void setPositions(const void* buffer, uint32_t stride);
    void getPositions(void* buffer, uint32_t stride) const;
    void setVelocities(const void* buffer, uint32_t stride);
    void getVelocities(void* buffer, uint32_t stride) const;
    uint32_t getParticlePositions(void* buffer, uint32_t stride) const;
    void attachToShape(ShapeCore* shape, uint32_t holdFlags);
    void attachToCollidingShapes(uint32_t holdFlags);
    void detachFromShape(ShapeCore* shape);
    void addForceAtPosition(const Vector3& centre, const Vector3& direction, float radius, uint32_t mode);
    void addRadialForceAtPosition(const Vector3& centre, float magnitude, float radius, uint32_t mode);
    uint32_t getUserVertexCount() const { return externalToInternal.size(); }
    uint32_t getParticleCount() const { return particles.size(); }
    uint32_t getStateByteSize() const { return particles.size() * kClothParticleStride + 24; }
    void setAnchorPositions(const void* data, uint32_t stride);
    void setAnchorNormals(const void* data, uint32_t stride);
    void setGraphAttachments(const void* data, uint32_t stride);
    void setGraphAttachmentsAndDisableSmoothing(const void* data, uint32_t stride);

    // ---- parameters ----
    void setThickness(float t);
    float getThickness() const { return 2.0f * halfThickness; }
    void setSelfCollisionThickness(float t);
    void setFlags(uint32_t value) { flags = value; }
    virtual uint32_t getFlags() const { return flags; }
    bool setReceiveBuffers(const ClothReceiveBuffers& record);
    bool setClothSplitBuffer(const ClothSplitRecordBuffer& record);
    bool setSoftBodySplitBuffer(const ClothSplitRecordBuffer& record);
    virtual MinMaxBox getWorldBounds() const { return publishedBounds; }
    uint32_t getTypeCode() const { return kind == kClothKindSoftBody ? 4 : 1; }
    uint32_t getParticleStride() const { return kClothParticleStride; }
    const Vector3* getParticleBase() const { return particles.empty() ? nullptr : &particles[0].position; }
    const Vector3* getVelocityBase() const { return particles.empty() ? nullptr : &particles[0].velocity; }
    virtual SceneCore* getScene() const;
    virtual uint32_t getConstraintIterations() const { return constraintIterations; }

    // ---- output (ClothOutput.cpp) ----
    void publishResults();
    void snapHeldParticles();
    bool hasVertexCountChanged() const { return lastPublishedCount != publishedCount; }
    void saveState(PhysicsStream& stream) const;
    // Reads a state stream into a copy; on any fault (a cut stream, another tag, version or particle
    // count, a flag or float that cannot be stored) code 1 is reported and the cloth is unchanged.
    bool loadState(PhysicsStream& stream);
    uint32_t collectAttachmentShapes();
    void setAttachmentShapes(ShapeCore* const* shapes, uint32_t count);
    const void* getAttachmentShapes(ShapeCore** shapesOut, uint32_t* flagsOut) const;
    bool raycast(const Vector3& origin, const Vector3& direction, Vector3& hitPoint, uint32_t& vertex) const;
    bool primitivesInBox(const MinMaxBox& box, uint32_t& count, const uint32_t*& list);

    // ---- the broad-phase proxy of the published bounds ----
    // Nothing when the published bounds are empty; else the scene makes a bounds handle owned by the cloth.
    void createBroadphaseProxy();
    // An empty box releases the proxy; else the proxy takes the published bounds.
    void updateBroadphaseProxy();
    void releaseBroadphaseProxy();

    // ---- paging cells and the rigid core (ClothPaging.cpp, ClothRigidCore.cpp) ----
    // The cells removed and added since the last update (valid until the next call).
    void updatePagingCells(const MinMaxBox*& removed, const MinMaxBox*& added, uint32_t& removedOut,
                           uint32_t& addedOut);
    // When mirrored: the cells updated and the compartment's mirror told of them.
    void reportPagingCells();
    // Whether the process has had its one warning of paging cells past a cloth's budget.
    static bool pagingOverflowReported();
    // True for the first caller in the process: it reports the warning.
    static bool claimPagingWarning();
    // The whole step of a cloth with a rigid core.
    virtual void coreStep(float dt);
    bool attachCore(ShapeCore* shape, float impulseThreshold, float pushDistance, float maxDeformation);
    // The core link goes when the shape is the core shape or one of its sub-shapes; whether it was.
    bool dropCoreShape(ShapeCore* shape);
    bool hasCore() const { return coreLink.getShape() != nullptr; }

    // ---- debug drawing (ClothDebugDrawing.cpp) ----
    // Nothing without kClothVisualize; the SDK parameters choose the categories.
    void visualize(DebugRenderer& renderer);
    void drawClothCategories(DebugRenderer& renderer);

    // ---- self-collision and tearing ----
    void collideSelf(float dt);
    bool splitClothParticle(uint32_t p, const Vector3* normal);
    bool splitSoftBodyParticle(uint32_t p, const Vector3* normal);
    bool tearStretchedEdges();
    bool tearStretchedTetraEdges();

    // ---- members ----
    void* ownerSlots[2] = {nullptr, nullptr};
    uint32_t kind = 0;
    float stretchStiffness = 1.0f;
    float bendStiffness = 1.0f;
    float volumeStiffness = 1.0f;
    float damping = 0.0f;
    float collisionResponse = 0.0f;
    float attachmentResponse = 0.0f;
    float friction = 0.0f;
    float pressure = 0.0f;
    float reservedParamA = 0.0f;
    float reservedParamB = 0.0f;
    float dragDistance = 0.0f;
    float tearStretchLimit = 0.0f;
    float holdTearStretchLimit = 0.0f;
    uint32_t constraintIterations = 5;
    uint32_t hierarchicalIterations = 2;
    float tetherScale = 1.0f;
    Vector3 externalAcceleration{0.0f, 0.0f, 0.0f};
    Vector3 windAcceleration{0.0f, 0.0f, 0.0f};
    float wakeTimer = 0.0f;
    float sleepSpeedLimit = 0.0f;
    float sleepCounter = 0.0f;
    uint32_t flags = 0;
    uint32_t reservedWordA = 0;
    uint32_t reservedWordB = 0;
    uint8_t resultsPending = 1;
    uint8_t topologyChanged = 1;
    uint8_t parentsChanged = 1;
    uint8_t indicesChanged = 1;
    uint32_t removedCount = 0;
    int16_t reservedHalfWord = 0;
    uint16_t collisionGroup = 0;
    uint32_t groupFilterMask[4] = {0, 0, 0, 0};
    const ClothMeshData* meshData = nullptr;
    uint32_t meshFlags = 0;
    ClothReceiveBuffers receiveBuffers;
    ClothSplitRecordBuffer softBodySplitBuffer;
    ClothSplitRecordBuffer clothSplitBuffer;
    CellHashTable cellHash;
    uint32_t registryIndex;
    float halfThickness;
    float selfContactDistance;
    float density = 1.0f;
    Matrix3x4 globalPose = CoreClothDescriptor::identityPose();
    float cellSize = 1.0f;
    MinMaxBox lastCellBounds;
    MinMaxBox bounds;
    MinMaxBox predictedBounds;
    MinMaxBox publishedBounds;
    uint32_t tearParity = 0;
    BoundsHandle* broadphaseProxy = nullptr;
    ClothArray<ShapeCore*> nearbyShapes;
    ClothArray<ShapeCore*> nearbyUserShapes;
    uint32_t nearbyShapeCount = 0;
    MinMaxBox allowedBounds;
    float gridSpacingFactor = 0.0f;
    uint32_t cellCount = 0;
    uint8_t attachmentsMoved = 0;
    SceneClothRegistry* registry;
    ClothArray<ClothParticle> particles;
    uint32_t triangleCount = 0;
    uint32_t tetrahedronCount = 0;
    ClothArray<uint32_t> primitiveIndices;
    ClothArray<uint32_t> publishedIndices;
    ClothArray<uint32_t> externalToInternal;
    ClothArray<uint32_t> parentIndices;
    uint32_t lastPublishedCount = 0;
    uint32_t publishedCount = 0;
    ClothArray<ClothConstraint> constraints;
    ClothArray<uint32_t> tetraRangeOfVertex; // two words per particle: first and count
    ClothArray<uint32_t> tetraOfVertex;
    ClothArray<int32_t> tetraConstraintMap; // two words per tetrahedron: -1 and the constraint
    float restArea = 0.0f;
    float restVolume = 0.0f;
    ClothArray<uint32_t> boxQueryResult;
    ClothArray<ClothSplitRecord> clothSplitRecords;
    ClothArray<ClothSplitRecord> softBodySplitRecords;
    ShapeRefList softBodyShapeLinks;
    ClothArray<uint8_t> particleMarks;
    ClothArray<uint32_t> useCounts;
    ClothArray<ClothForceWeight> forceWeights;
    ClothArray<SelfCollisionEntry> selfCollisionEntries;
    ClothArray<ShapeCore*> attachmentShapes;
    ClothArray<uint32_t> attachmentShapeFlags;
    float clock = 0.0f;
    ClothArray<ClothPin> pins;
    ParticleGraph particleGraph;
    CoreBodyLink coreLink;
    ClothArray<CellEntry> activeCells;
    ClothArray<MinMaxBox> removedCells;
    ClothArray<MinMaxBox> addedCells;
    uint8_t cellsFromBounds = 1;
    // The levels of the hierarchical solver, copied from the mesh at set-up.
    ClothLevelData hierarchy;
    uint32_t passCounter = 0;

private:
    bool buildFromMesh(const ClothMeshData& mesh);
    bool meshIsSound(const ClothMeshData& mesh) const;
    void refreshEdgeActivity();
    void refreshTetraActivity();
    void markRemoved(uint32_t particle);
    void collapseRemovedPrimitives();
    void dragWithAttachments(float dt);
    void dampCentreOfMass();
    void dampEdges();
    void applyPressure();
    void expirePins(float dt);
    void finishContacts(float dt);
    void applyForceInSphere(const Vector3& centre, const Vector3& direction, float magnitude, float radius,
                            uint32_t mode, bool radial);
    bool shapePassesSweepFilter(ShapeCore& shape) const;
    bool groupsCollide(uint16_t shapeGroup) const;
    void appendParticleCopies(uint32_t p, uint32_t copies, bool clearPinned);
    void renumberUserIndices(uint32_t particle, const int32_t* fans, const uint32_t* entries, uint32_t count,
                             uint32_t firstNew);
    bool tearCapacityAllows(uint32_t copies);
    float pagingCellSize() const;
    void markPagingCell(const CellKey& key, uint32_t age);
    void markPagingRange(const MinMaxBox& box, uint32_t age);
    void updateParticlePagingCells();
    void updateCorePagingCells();
    void finishCore(float dt);
    // The core actor's pose (the core shape's world pose for a core without a body).
    Matrix3x4 corePose() const;
    // The hierarchy and the particle graph let go of a split particle's links.
    void tellSplit(uint32_t p);
    float scaledStiffness(float k) const;
};

// The self-collision bucket (0..255) of a point for a pass, or -1 when the point sits out that pass.
int32_t selfCollisionCell(uint32_t pass, const Vector3& p, float cellSize, float inverseCellSize,
                          float thickness);
// A small box around the position, coloured by the bit number of the flag value.
void drawParticleMarker(DebugRenderer& renderer, uint32_t flagValue, const Vector3& position, float size);
// The velocity of a body at a world point; zero for a null body.
Vector3 bodyPointVelocity(const RigidBodyCore* body, const Vector3& point);

} // namespace vireo::physicssdk
