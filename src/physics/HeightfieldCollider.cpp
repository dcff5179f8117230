/*
 * Gives a terrain its collision: a heightfield shape made from the height grid and, while the game
 * runs, capsule actors for trees whose prototype has a capsule collider. buildShape drops the old
 * state, asks the terrain module for the heightfield, creates the shape, links the collider to the
 * grid and then makes the trees. Through that link the grid has the shape rebuilt or dropped, and
 * a terrain message can drop it too; destroyShape undoes all of these parts. The free functions
 * near the top wrap SDK heightfields behind an opaque pointer and check their input first.
 */
#include "physics/HeightfieldCollider.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "math/TerrainModuleInterface.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "terrain/TerrainDataAsset.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>

namespace vireo {

using physicssdk::Matrix3x4;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

namespace {

constexpr char kHeightfieldTerrainTypeName[] = "ObjectReference<TerrainData>";
constexpr char kHeightfieldTreeActorText[] =
    "A tree of the terrain cannot be given its capsule actor; the terrain's trees have no collision";
constexpr char kHeightfieldTreePrototypeText[] =
    "Tree instances of the terrain name a tree prototype the terrain does not have; they get no capsule";

Object* heightfieldCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(HeightfieldCollider, label, label, mode);
}

void heightfieldGridChanged(TerrainHeightfieldColliderLink& link, int32_t argument) {
    // The downcast holds because the collider's constructor installs this callback on a
    // HeightfieldColliderLink, whose owner leads back to the collider.
    auto& own = static_cast<HeightfieldColliderLink&>(link);
    if (own.owner != nullptr) {
        own.owner->onGridChanged(argument);
    }
}

int heightfieldTerrainChanged(Object* component, int, MessageData* data) {
    // A message without data counts as the value 0.
    static_cast<HeightfieldCollider*>(component)->onTerrainChanged(data != nullptr ? data->getInt() : 0);
    return 1;
}

// 1 / v per axis; a zero size gives an infinite inverse, as the division does.
Vector3 heightfieldInverse(const Vector3& v) {
    return {1.0f / v.x, 1.0f / v.y, 1.0f / v.z};
}

// The prototype's capsule collider, or null when the prototype is no entity or has none.
const CapsuleCollider* heightfieldPrototypeCapsule(const ObjectReference& prototype, const Object* owner) {
    Entity* entity = resolveStored<Entity>(prototype, owner, "tree prototype");
    if (entity == nullptr) {
        return nullptr;
    }
    // The search is by class id and yields a capsule collider or a class derived from it, which
    // makes the cast valid; a null result stays null.
    return static_cast<const CapsuleCollider*>(entity->findComponentDerivedFrom(CapsuleCollider::kClassId));
}

// The SDK descriptor of an engine description, checked; false, with an error, when it cannot be one.
bool heightfieldSdkDescriptor(const PhysicsHeightfieldDescription& in, physicssdk::HeightFieldDescriptor& out,
                              size_t& sampleBytes) {
    // A sample is a 32-bit word, hence the least stride of 4 bytes; a larger stride leaves a gap
    // between samples.
    if (in.rowCount <= 0 || in.columnCount <= 0 || in.sampleStride < 4 || in.samples == nullptr) {
        VIREO_REPORT_ERROR("A heightfield description has no samples, a count below 1 or a stride below 4 "
                           "bytes; no physics heightfield is made from it");
        return false;
    }
    // Rows times columns times stride: a grid of 513 by 513 with 4-byte samples gives 1,052,676
    // bytes.
    const uint64_t bytes = uint64_t(uint32_t(in.rowCount)) * uint64_t(uint32_t(in.columnCount)) *
                           uint64_t(uint32_t(in.sampleStride));
    if (bytes > uint64_t{SIZE_MAX} / 2) {
        VIREO_REPORT_ERROR("A heightfield description is larger than memory; no physics heightfield is made");
        return false;
    }
    // Starting from a fresh descriptor leaves the fields not set below at their defaults. The
    // samples are only pointed to, so the caller's buffer must stay valid until the SDK call that
    // uses the descriptor has returned.
    out = physicssdk::HeightFieldDescriptor{};
    out.rowCount = static_cast<uint32_t>(in.rowCount);
    out.columnCount = static_cast<uint32_t>(in.columnCount);
    out.format = static_cast<uint32_t>(in.format);
    out.sampleStride = static_cast<uint32_t>(in.sampleStride);
    out.samples = in.samples;
    out.heightfieldValueB = in.thickness;
    sampleBytes = static_cast<size_t>(bytes);
    return true;
}

} // namespace

// ---- engine heightfields ----

physicssdk::PhysicsHeightField* sdkHeightFieldOf(PhysicsHeightfield* heightfield) {
    // The engine type is only an opaque name for the SDK object, so this cast reverses the one in
    // createEngineHeightfield. The pointer must have come from there.
    return reinterpret_cast<physicssdk::PhysicsHeightField*>(heightfield);
}

PhysicsHeightfield* createEngineHeightfield(const PhysicsHeightfieldDescription& description) {
    physicssdk::HeightFieldDescriptor descriptor;
    size_t bytes = 0;
    // The SDK is tested first, so without one a bad description is not even reported.
    if (getEnginePhysicsSdk() == nullptr || !heightfieldSdkDescriptor(description, descriptor, bytes)) {
        return nullptr;
    }
    return reinterpret_cast<PhysicsHeightfield*>(createEngineHeightField(descriptor, bytes));
}

void reloadEngineHeightfield(PhysicsHeightfield* heightfield,
                             const PhysicsHeightfieldDescription& description) {
    physicssdk::HeightFieldDescriptor descriptor;
    size_t bytes = 0;
    // The samples are loaded into the existing object, so pointers to it remain usable. A
    // description that fails the check leaves the old contents in place.
    if (heightfield != nullptr && heightfieldSdkDescriptor(description, descriptor, bytes)) {
        sdkHeightFieldOf(heightfield)->loadFromDescriptor(descriptor, bytes);
    }
}

void writeEngineHeightfieldBlock(PhysicsHeightfield* heightfield, int32_t firstRow, int32_t firstColumn,
                                 int32_t rows, int32_t columns, int32_t rowStrideBytes,
                                 const uint32_t* samples) {
    if (heightfield == nullptr) {
        return;
    }
    // The casts below would turn -1 into 4294967295, so negative numbers are stopped here with a
    // clear message.
    if (firstRow < 0 || firstColumn < 0 || rows < 0 || columns < 0 || rowStrideBytes < 0) {
        VIREO_REPORT_ERROR("A heightfield block with a negative place or size is not written");
        return;
    }
    // The SDK refuses a block outside its grid.
    sdkHeightFieldOf(heightfield)
        ->modifySamples(static_cast<uint32_t>(firstRow), static_cast<uint32_t>(firstColumn),
                        static_cast<uint32_t>(rows), static_cast<uint32_t>(columns),
                        static_cast<uint32_t>(rowStrideBytes), samples);
}

void releaseEngineHeightfield(PhysicsHeightfield* heightfield) {
    if (heightfield != nullptr) {
        releaseEngineHeightField(sdkHeightFieldOf(heightfield));
    }
}

// ---- the collider ----

HeightfieldCollider::HeightfieldCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), treeShapes(kMemLabelPhysicsSdk) {
    // The node gets its owner and callback once, here, but joins a grid's list only when
    // buildShape has a live shape.
    terrainUserNode.owner = this;
    terrainUserNode.onHeightfieldChanged = heightfieldGridChanged;
}

HeightfieldCollider::~HeightfieldCollider() {
    // Trees and the grid link belong to this class and must go while its members still exist; the
    // base destructor can no longer reach this override.
    HeightfieldCollider::destroyShape();
}

void HeightfieldCollider::reset() {
    Collider::reset();
    terrainAsset = ObjectReference();
    buildTreeActors = 1;
}

void HeightfieldCollider::validate() {
    Collider::validate();
    checkStoredSwitch(buildTreeActors, "buildTreeActors");
}

TerrainDataAsset* HeightfieldCollider::getTerrainAsset() const {
    return resolveStored<TerrainDataAsset>(terrainAsset, this, "terrainAsset");
}

void HeightfieldCollider::buildShape(RigidBody* excluded) {
    // Dropping everything first means that each early return below leaves neither a shape, nor
    // trees, nor a grid link, and that a rebuild does not add a second set of trees.
    destroyShape();
    TerrainDataAsset* terrain = getTerrainAsset();
    TerrainModuleInterface* module = getTerrainModuleInterface();
    if (terrain == nullptr || module == nullptr) {
        return;
    }
    TerrainHeightGrid& grid = terrain->heightGrid;
    PhysicsHeightfield* heightfield = module->getHeightfieldShape(&grid);
    if (heightfield == nullptr) {
        return;
    }
    physicssdk::HeightfieldShapeDescriptor descriptor;
    descriptor.heightField = sdkHeightFieldOf(heightfield);
    // Samples are integers, so this is the height of one sample step: a sample equal to
    // kHeightSampleRange comes out at exactly grid.scale.y, up to rounding. The division is done
    // in double and narrowed once.
    descriptor.heightScale = static_cast<float>(static_cast<double>(grid.scale.y) / kHeightSampleRange);
    descriptor.rowScale = grid.scale.x;
    descriptor.columnScale = grid.scale.z;
    const auto surfaceWord = static_cast<uint32_t>(module->getPhysicsMaterialIndex(&grid));
    // Only the bits of the material index inside the mask go into the shape; the others are
    // dropped before the value is narrowed to 16 bits.
    descriptor.materialIndexHighBits = static_cast<uint16_t>(surfaceWord & kHeightfieldSurfaceHighBits);
    descriptor.auxMaterialIndex = kHeightfieldColliderAuxMaterial;
    descriptor.heightFieldFlags = kHeightfieldColliderShapeFlags;
    Vector3 size;
    module->getHeightGridSize(size, &grid);
    // Stored before the shape is created, so it is current even if the creation fails.
    inverseSize = heightfieldInverse(size);
    createShape(descriptor, true, excluded);
    // Without a live shape the collider does not join the grid's list, so it gets no grid
    // callbacks until a later buildShape succeeds.
    if (getLiveShape() == nullptr) {
        return;
    }
    grid.attachCollider(terrainUserNode);
    // Trees become actors only in a running game; elsewhere the heightfield shape stands alone.
    if (buildTreeActors != 0 && isGameRunning()) {
        createTreeActors();
    }
}

void HeightfieldCollider::destroyShape() {
    // This also runs when nothing has been built, since buildShape starts with it. Unlinking ends
    // the grid's callbacks to this collider, which matters most when the collider or the grid is
    // about to go away.
    Collider::destroyShape();
    releaseTreeActors();
    terrainUserNode.unlink();
}

void HeightfieldCollider::releaseTreeActors() {
    PhysicsScene* scene = getMainPhysicsScene();
    for (PhysicsShape* tree : treeShapes) {
        // A main scene released before the collider took the tree actors with it.
        if (scene != nullptr && tree != nullptr) {
            scene->releaseActor(tree->getActor());
        }
    }
    // Cleared even without a scene, so no pointers to released shapes stay behind.
    treeShapes.clear();
}

void HeightfieldCollider::getStaticFrame(Quaternion& rotation, Vector3& position) const {
    // The transform's rotation is ignored: the heightfield stays aligned with the world axes, and
    // only the position follows the entity.
    rotation = kQuaternionIdentity;
    Transform* transform = getTransform();
    position = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

void HeightfieldCollider::updateStaticPose() {
    PhysicsShape* live = getLiveShape();
    if (live == nullptr) {
        return;
    }
    Quaternion rotation;
    Vector3 position;
    getStaticFrame(rotation, position);
    live->setWorldPose(sdkPoseOf(rotation, position));
}

void HeightfieldCollider::onTransformChanged(uint32_t flags) {
    // The rigid-body check runs before the live shape is looked up, so the pose goes to the shape
    // that is live afterwards.
    checkRigidBodyChange(flags);
    if (getLiveShape() != nullptr) {
        updateStaticPose();
    }
}

void HeightfieldCollider::setTerrainAsset(const ObjectReference& reference) {
    // The same asset does not cause a rebuild. A reference that resolves to no terrain still
    // reaches buildShape, which then removes the old shape and stops.
    if (reference.instanceId == terrainAsset.instanceId) {
        return;
    }
    terrainAsset = reference;
    buildShape(nullptr);
}

void HeightfieldCollider::onTerrainChanged(int32_t value) {
    // Other values are ignored here; rebuilding after a change of the grid comes through
    // onGridChanged instead.
    if (value == kHeightfieldColliderDropShapeChange) {
        destroyShape();
    }
}

void HeightfieldCollider::onGridChanged(int32_t argument) {
    // The grid is about to go, so the collider must leave its list and not build from it again.
    // Any other argument means a full rebuild, trees included.
    if (argument == kHeightGridColliderGridGoing) {
        destroyShape();
        return;
    }
    buildShape(nullptr);
}

// ---- tree actors ----

void HeightfieldCollider::createTreeActors() {
    TerrainDataAsset* terrain = getTerrainAsset();
    TerrainModuleInterface* module = getTerrainModuleInterface();
    PhysicsScene* scene = getMainPhysicsScene();
    Entity* entity = getEntity();
    if (terrain == nullptr || module == nullptr || scene == nullptr || entity == nullptr) {
        return;
    }
    const DynamicArray<TerrainInstancePrototype>& prototypes = terrain->instanceSet.prototypes;
    const DynamicArray<TerrainInstance>& instances = terrain->instanceSet.instances;
    if (prototypes.empty() || instances.empty()) {
        return;
    }
    // One capsule and one actor descriptor serve all trees. The actor holds a pointer to the
    // capsule, so the changes made to it in the loop are seen by the next createActor call; both
    // must therefore outlive the loop.
    physicssdk::CapsuleShapeDescriptor capsule;
    // Tree shapes carry this collider as their user data and use its material, not that of the
    // prototype's capsule; the layer, by contrast, comes from the prototype.
    capsule.userData = this;
    capsule.materialIndex = getMaterialIndex();
    physicssdk::ActorDescriptor actor;
    actor.group = actorGroupForMessageInterest(entity->getComponentFlags());
    actor.shapes.pushBack(&capsule);
    Vector3 size;
    module->getHeightGridSize(size, &terrain->heightGrid);
    Transform* transform = getTransform();
    const Vector3 base = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};

    size_t unknownPrototypes = 0;
    for (const TerrainInstance& instance : instances) {
        // Instances with a bad index are counted and reported once after the loop, so a large
        // terrain does not flood the log.
        if (instance.prototypeIndex < 0 ||
            static_cast<size_t>(instance.prototypeIndex) >= prototypes.size()) {
            ++unknownPrototypes;
            continue;
        }
        const ObjectReference& prototype = prototypes[static_cast<size_t>(instance.prototypeIndex)].object;
        const CapsuleCollider* source = heightfieldPrototypeCapsule(prototype, this);
        if (source == nullptr) {
            continue;
        }
        // A negative scale mirrors the tree, but a capsule's dimensions must be positive, hence
        // the absolute values.
        const float widthScale = std::fabs(instance.horizontalScale);
        const float radius = source->getRadius() * widthScale;
        // The collider's height includes both round ends, while the SDK capsule takes the part
        // between them. Height 2 scaled by 1.5 is 3, and radius 0.5 scaled by 2 is 1, which leaves
        // 3 - 2 = 1. With a scaled radius of 2 the result would be -1, so the minimum dimension is
        // used.
        capsule.height = std::max(
            kColliderMinimumDimension,
            std::max(kColliderMinimumDimension, std::fabs(source->getHeight() * instance.verticalScale)) -
                2.0f * radius);
        capsule.radius = std::max(kColliderMinimumDimension, radius);
        const Entity* prototypeEntity = source->getEntity();
        capsule.group = static_cast<uint16_t>(prototypeEntity != nullptr ? prototypeEntity->getLayer() : 0);
        const Vector3& c = source->getCenter();
        // Instance positions are fractions of the terrain's size, and the capsule's centre offset
        // grows with the tree. With base 100, position 0.25, size 1000, centre 0.5 and scale 2, x
        // is 100 + 250 + 1 = 351.
        const Vector3 position{base.x + instance.position.x * size.x + c.x * instance.horizontalScale,
                               base.y + instance.position.y * size.y + c.y * instance.verticalScale,
                               base.z + instance.position.z * size.z + c.z * instance.horizontalScale};
        actor.worldPose = sdkPoseOf(kQuaternionIdentity, position);
        PhysicsActor* made = scene->createActor(actor);
        // An actor without a shape is useless here, since trees are tracked by shape, so it is
        // released at once. A failure then removes the trees made so far: the terrain has all its
        // tree capsules or none, while the heightfield shape stays.
        if (made == nullptr || made->getShapeCount() == 0) {
            if (made != nullptr) {
                scene->releaseActor(made);
            }
            VIREO_REPORT(kHeightfieldTreeActorText, kDiagnosticError, getInstanceId());
            releaseTreeActors();
            return;
        }
        // The actor has the one shape from its descriptor; keeping that is enough, because
        // releaseTreeActors gets back to the actor through it.
        treeShapes.pushBack(made->getShapes()[0]);
    }
    if (unknownPrototypes != 0) {
        VIREO_REPORT(kHeightfieldTreePrototypeText, kDiagnosticError, getInstanceId());
    }
}

// ---- transfers and registration ----

template <typename Kind> void HeightfieldCollider::transfer(Kind& kind) {
    Collider::transfer(kind);
    // The alignment stands between the base part and the reference, so it belongs to the stored
    // layout; moving or dropping it would shift what follows for data read by position.
    kind.align();
    transferObjectReferenceField(kind, terrainAsset, "terrainAsset", kHeightfieldTerrainTypeName, 0);
    transferStoredSwitch(kind, buildTreeActors, "buildTreeActors", 0);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(HeightfieldCollider, HeightfieldCollider::kClassName);

void registerHeightfieldColliderClass() {
    // The base record must exist before a class that names it as its base is added.
    if (findClassRecord(Collider::kClassId) == nullptr) {
        registerColliderClass();
    }
    addClassRecord(HeightfieldCollider::kClassId, Collider::kClassId, HeightfieldCollider::kClassName,
                   static_cast<int32_t>(sizeof(HeightfieldCollider)), heightfieldCreate, false);
}

void registerHeightfieldColliderMessageHandlers() {
    // Registered with an integer parameter because the handler reads the message data with getInt.
    registerMessageHandler(HeightfieldCollider::kClassId, kTerrainChangedMessage, heightfieldTerrainChanged,
                           kMessageParameterInt);
}

} // namespace vireo
