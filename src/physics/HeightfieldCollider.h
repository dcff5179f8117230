#pragma once
// HeightfieldCollider (class 154): makes a terrain solid. It builds an SDK heightfield shape from the height
// grid of a terrain data asset, placed at the collider's world position without rotation or scale, and,
// while the game runs, gives every tree instance of the terrain a static upright capsule actor taken from
// its prototype's CapsuleCollider. The terrain module provides the SDK heightfield and the terrain's size
// (TerrainModuleInterface); the collider joins the grid's collider list while it has a shape and rebuilds
// the shape whenever the grid tells it of a change.
//
// The shape and the tree actors are made together and released together by destroyShape, which the
// collider's own destructor runs first: no SDK actor names a destroyed collider.
//
// The engine heightfields (below the class) are the SDK heightfields the physics module interface makes,
// reloads and releases for the terrain: PhysicsHeightfield is the engine's opaque name of an SDK
// PhysicsHeightField.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "physics/Collider.h"
#include "terrain/TerrainHeightGrid.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsHeightField;
} // namespace physicssdk

class HeightfieldCollider;
class TerrainDataAsset;
struct PhysicsHeightfieldDescription;

// The stored value that stands for the full height scale: a sample v lies at v x scale.y / this.
inline constexpr double kHeightSampleRange = 32766.0;
// What the collider gives its heightfield shape: triangles of the auxiliary material are holes, so it is
// the one material no terrain sample carries (127; a terrain's material index 1, the first a project's
// physics material gets, would otherwise make the whole terrain a hole), and contact normals are smoothed.
inline constexpr uint16_t kHeightfieldColliderAuxMaterial = 0x7F;
inline constexpr uint32_t kHeightfieldColliderShapeFlags = 1;
// The bits of the terrain's surface word that are the shape's material high bits: bits 7 to 15, kept in
// place (shifted down, their low bits would be a triangle's own material, which the shape refuses).
inline constexpr uint32_t kHeightfieldSurfaceHighBits = 0xFF80;
// The terrain change value after which the shape goes (the terrain data is being destroyed).
inline constexpr int32_t kHeightfieldColliderDropShapeChange = 256;

// The collider's membership in the grid's collider list.
struct HeightfieldColliderLink : TerrainHeightfieldColliderLink {
    HeightfieldCollider* owner = nullptr;
};

class HeightfieldCollider : public Collider {
public:
    static constexpr int32_t kClassId = 154;
    static constexpr char kClassName[] = "HeightfieldCollider";

    HeightfieldCollider(MemoryLabel label, ObjectCreationMode mode);
    // Runs this kind's destroyShape first: the tree actors go with the shape.
    ~HeightfieldCollider() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // As the base, and a stored createTreeColliders byte other than 0 and 1 reported and read as set.
    void validate() override;

    // Nothing without a terrain data asset or without the terrain module's heightfield for its grid; else
    // the shape (and, while the game runs and buildTreeActors is set, the tree actors).
    void buildShape(RigidBody* excluded) override;
    // The terrain's scale never reaches the shape.
    void applyScale() override {}
    // The base's, then every tree actor released, the list emptied and the collider out of the grid's list.
    void destroyShape() override;
    // The shape at the transform's world position with the identity rotation.
    void updateStaticPose() override;
    void getStaticFrame(Quaternion& rotation, Vector3& position) const override;
    // The rigid-body check, then the static pose (whether the shape is static or on a body).
    void onTransformChanged(uint32_t flags) override;

    // When the reference differs: stored, and the shape built whatever the entity's or collider's state.
    void setTerrainAsset(const ObjectReference& reference);
    // The resolved terrain data asset, or null.
    TerrainDataAsset* getTerrainAsset() const;
    // A static capsule actor for every tree instance whose prototype carries a CapsuleCollider. Instances
    // naming no prototype of the terrain are skipped with one error; an actor the scene refuses releases
    // every tree actor made so far, with an error, and keeps the heightfield shape.
    void createTreeActors();
    // The terrain change value 256: the shape goes; other values change nothing.
    void onTerrainChanged(int32_t value);
    // The grid's notice: the shape goes before the grid releases its heightfield, else it is built again.
    void onGridChanged(int32_t argument);

    const DynamicArray<physicssdk::PhysicsShape*>& getTreeShapes() const { return treeShapes; }
    const Vector3& getInverseSize() const { return inverseSize; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    ObjectReference terrainAsset;
    uint8_t buildTreeActors = 1;

private:
    void releaseTreeActors();

    HeightfieldColliderLink terrainUserNode;
    DynamicArray<physicssdk::PhysicsShape*> treeShapes;
    Vector3 inverseSize{1.0f, 1.0f, 1.0f};
};

void registerHeightfieldColliderClass();
void registerHeightfieldColliderMessageHandlers();

// ---- engine heightfields ----
// The SDK heightfield of a description: rows and columns above 0, a stride of at least 4 bytes, samples
// given, and rows x columns x stride within the address range; else null with an error (the SDK's own
// refusals are reported by the SDK). Null without an SDK.
PhysicsHeightfield* createEngineHeightfield(const PhysicsHeightfieldDescription& description);
// The heightfield's grid replaced by the description's (refused as at creation; the old grid is kept).
void reloadEngineHeightfield(PhysicsHeightfield* heightfield,
                             const PhysicsHeightfieldDescription& description);
// A block of samples rewritten in place; negative or out-of-grid blocks are refused.
void writeEngineHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                                 int32_t rows, int32_t columns, int32_t rowStrideBytes,
                                 const uint32_t* samples);
// Released through the SDK (refused by it while a shape still uses it).
void releaseEngineHeightfield(PhysicsHeightfield* heightfield);
physicssdk::PhysicsHeightField* sdkHeightFieldOf(PhysicsHeightfield* heightfield);

} // namespace vireo
