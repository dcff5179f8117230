/*
 * Keeps the project's 2D physics settings in range and hands them to Box2D. Values come in through
 * the transfer or through a setter, and checkConsistency applies the same clamps as the setters.
 * Awake and the setters then push gravity into the live b2World and the tunables into the global
 * b2_tunables. The iteration counts and the layer matrix are not pushed: the world's step and its
 * contact filter read them from the manager when they need them.
 */
#include "physics2d/PlanarPhysicsSettings.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/entities/ManagerTable.h"

#include <box2d/b2_body.h>
#include <box2d/b2_common.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <type_traits>

namespace vireo {

namespace {

constexpr uint32_t kPlanarSettingsAllLayers = 0xffffffffu;
constexpr char kPlanarSettingsLayerFieldName[] = "layerCollisionBits";
constexpr char kPlanarSettingsLayerRangeError[] =
    "A 2D physics layer must lie in 0-31 (31 is the highest layer number)";

// The lower bound is above 0, so a tunable set to 0 or to a negative number is stored as 0.00001.
float planarSettingsClampTunable(float value) {
    return std::clamp(value, kPhysicsEpsilon, kPhysicsValueMax);
}

bool planarSettingsLayerInRange(int32_t layer) {
    return layer >= 0 && layer < kPlanarLayerCount;
}

// The layer matrix in every kind: a vector of 32-bit rows.
template <typename Kind> void planarSettingsTransferLayers(Kind& kind, DynamicArray<uint32_t>& rows) {
    // The type tree describes the layout without any data: one sample element stands for all rows,
    // so the node comes out the same even when the matrix is empty.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kPlanarSettingsLayerFieldName, kVectorTypeName, &rows, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        uint32_t element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When the stored data gives no such field, the rows stay as they were, and
        // checkConsistency later fills up whatever is missing.
        if (!kind.beginFieldOrConvert(&rows, kPlanarSettingsLayerFieldName, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kTypeNameUInt32, false,
            [&](uint32_t n) {
                // Clearing first makes all n rows start at 0 before they are read; resize alone
                // would keep the old content of rows that already exist.
                rows.clear();
                rows.resize(n, 0);
            },
            [&](uint32_t k) { kind.readUInt32Field(&rows[k]); }, [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)rows;
    } else {
        // The remaining kinds move the rows as a plain array. The reference remapper above skips
        // them, since layer bits name no objects.
        kind.transferArray(rows, kPlanarSettingsLayerFieldName);
    }
}

} // namespace

PlanarPhysicsSettings::PlanarPhysicsSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), layerCollisionBits(kMemLabelPlanarPhysics) {}

// Sets the members only and pushes nothing to Box2D; the new values get there with the next awake
// or apply call.
void PlanarPhysicsSettings::reset() {
    GlobalManager::reset();
    gravity = {0.0f, kPlanarDefaultGravityY};
    velocityIterations = 8;
    positionIterations = 3;
    velocityThreshold = 1.0f;
    maxLinearCorrection = 0.2f;
    maxAngularCorrection = 8.0f;
    maxTranslation = 2.0f;
    maxRotation = 90.0f;
    polygonRadius = 0.01f;
    baumgarte = 0.2f;
    toiBaumgarte = 0.75f;
    timeToSleep = 0.5f;
    linearSleepTolerance = 0.01f;
    angularSleepTolerance = 2.0f;
    queriesReportSensors = true;
    queriesReportStartInside = true;
    invalidatedEventsStopDelivery = false;
    // Cleared before the resize because resize fills only the rows it adds: without this, pairs
    // ignored earlier would survive the reset.
    layerCollisionBits.clear();
    layerCollisionBits.resize(kPlanarLayerCount, kPlanarSettingsAllLayers);
}

// Brings loaded values into the ranges the setters keep. It has to run before awake, which copies
// the members into Box2D without checking them again.
void PlanarPhysicsSettings::checkConsistency() {
    velocityIterations = std::max(velocityIterations, 1);
    positionIterations = std::max(positionIterations, 1);
    for (float* value :
         {&velocityThreshold, &maxLinearCorrection, &maxAngularCorrection, &maxTranslation, &maxRotation,
          &baumgarte, &toiBaumgarte, &timeToSleep, &linearSleepTolerance, &angularSleepTolerance}) {
        *value = planarSettingsClampTunable(*value);
    }
    // The radius has an upper bound of its own, 1, instead of kPhysicsValueMax, so it stays out of
    // the loop above.
    polygonRadius = std::clamp(polygonRadius, kPhysicsEpsilon, 1.0f);
    // Stored data may hold any number of rows: the matrix always has 32, missing rows colliding with all.
    layerCollisionBits.resize(kPlanarLayerCount, kPlanarSettingsAllLayers);
}

void PlanarPhysicsSettings::awake(int32_t mode) {
    GlobalManager::awake(mode);
    // The module start creates the b2World with the default gravity, so the loaded gravity has to
    // be applied here to take effect.
    applyPlanarGravity();
    applyPlanarTunables();
}

void PlanarPhysicsSettings::setGravity(const Vector2& value) {
    gravity = value;
    applyPlanarGravity();
}

// Nothing is pushed to Box2D: PlanarPhysicsWorld::step reads both counts anew for each step, so a
// change counts from the next one. A value of 0 or less becomes 1.
void PlanarPhysicsSettings::setVelocityIterations(int32_t value) {
    velocityIterations = std::max(value, 1);
}

void PlanarPhysicsSettings::setPositionIterations(int32_t value) {
    positionIterations = std::max(value, 1);
}

// Each expansion defines one setter that clamps, stores and then copies the whole set into
// b2_tunables. Copying everything keeps the derived squares and radians in step with their
// sources.
#define VIREO_PLANAR_TUNABLE_SETTER(Setter, field)                                                           \
    void PlanarPhysicsSettings::Setter(float value) {                                                        \
        field = planarSettingsClampTunable(value);                                                           \
        applyPlanarTunables();                                                                               \
    }
VIREO_PLANAR_TUNABLE_SETTER(setVelocityThreshold, velocityThreshold)
VIREO_PLANAR_TUNABLE_SETTER(setMaxLinearCorrection, maxLinearCorrection)
VIREO_PLANAR_TUNABLE_SETTER(setMaxAngularCorrection, maxAngularCorrection)
VIREO_PLANAR_TUNABLE_SETTER(setMaxTranslation, maxTranslation)
VIREO_PLANAR_TUNABLE_SETTER(setMaxRotation, maxRotation)
VIREO_PLANAR_TUNABLE_SETTER(setBaumgarte, baumgarte)
VIREO_PLANAR_TUNABLE_SETTER(setToiBaumgarte, toiBaumgarte)
VIREO_PLANAR_TUNABLE_SETTER(setTimeToSleep, timeToSleep)
VIREO_PLANAR_TUNABLE_SETTER(setLinearSleepTolerance, linearSleepTolerance)
VIREO_PLANAR_TUNABLE_SETTER(setAngularSleepTolerance, angularSleepTolerance)
#undef VIREO_PLANAR_TUNABLE_SETTER

void PlanarPhysicsSettings::setPolygonRadius(float value) {
    // The same bounds as in checkConsistency, so 5 is stored as 1; the two places must be changed
    // together.
    polygonRadius = std::clamp(value, kPhysicsEpsilon, 1.0f);
    applyPlanarTunables();
}

// Keeps the matrix symmetric by writing both halves. Ignoring layers 3 and 8 in a full matrix
// clears bit 8 of row 3 (0xfffffeff) and bit 3 of row 8 (0xfffffff7). When both layers are the
// same, both writes hit the same bit.
void PlanarPhysicsSettings::setIgnoreLayerCollision(int32_t layerA, int32_t layerB, bool ignore) {
    if (!planarSettingsLayerInRange(layerA) || !planarSettingsLayerInRange(layerB)) {
        VIREO_REPORT_ERROR(kPlanarSettingsLayerRangeError);
        return;
    }
    // The matrix is empty after construction and may have another length after a load; the
    // indexing below needs all 32 rows.
    layerCollisionBits.resize(kPlanarLayerCount, kPlanarSettingsAllLayers);
    const uint32_t bitA = 1u << layerA;
    const uint32_t bitB = 1u << layerB;
    if (ignore) {
        layerCollisionBits[static_cast<size_t>(layerA)] &= ~bitB;
        layerCollisionBits[static_cast<size_t>(layerB)] &= ~bitA;
    } else {
        layerCollisionBits[static_cast<size_t>(layerA)] |= bitB;
        layerCollisionBits[static_cast<size_t>(layerB)] |= bitA;
    }
}

bool PlanarPhysicsSettings::getIgnoreLayerCollision(int32_t layerA, int32_t layerB) const {
    if (!planarSettingsLayerInRange(layerA) || !planarSettingsLayerInRange(layerB)) {
        VIREO_REPORT_ERROR(kPlanarSettingsLayerRangeError);
        return false;
    }
    // A row that does not exist yet counts as colliding with everything, which matches the value
    // that resize gives to missing rows.
    if (static_cast<size_t>(layerA) >= layerCollisionBits.size()) {
        return false;
    }
    // One half is enough to read because setIgnoreLayerCollision writes both.
    return (layerCollisionBits[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

// Copies the members into the one global record that Box2D reads, so the values hold for any
// b2World, including one created later. Angles are stored here in degrees and converted on the
// way: a maxRotation of 90 becomes about 1.5708, and its square about 2.467.
void PlanarPhysicsSettings::applyPlanarTunables() const {
    b2_tunables.maxLinearCorrection = maxLinearCorrection;
    b2_tunables.maxAngularCorrection = maxAngularCorrection * kPlanarDegreesToRadians;
    b2_tunables.maxTranslation = maxTranslation;
    b2_tunables.maxTranslationSquared = maxTranslation * maxTranslation;
    b2_tunables.maxRotation = maxRotation * kPlanarDegreesToRadians;
    // Squared from the converted value, not from the member: the square has to be in radians too.
    b2_tunables.maxRotationSquared = b2_tunables.maxRotation * b2_tunables.maxRotation;
    b2_tunables.polygonRadius = polygonRadius;
    b2_tunables.baumgarte = baumgarte;
    b2_tunables.toiBaumgarte = toiBaumgarte;
    b2_tunables.timeToSleep = timeToSleep;
    b2_tunables.linearSleepTolerance = linearSleepTolerance;
    b2_tunables.angularSleepTolerance = angularSleepTolerance * kPlanarDegreesToRadians;
}

void PlanarPhysicsSettings::applyPlanarGravity() const {
    // There is no world before the module starts or after it stops; the member keeps the value,
    // and awake or the next setter applies it.
    b2World* world = getPlanarB2World();
    if (world == nullptr) {
        return;
    }
    world->SetGravity(b2Vec2(gravity.x, gravity.y));
    // Without gravity there is no new pull on a resting body, so the sleeping ones are left alone.
    if (gravity.x == 0.0f && gravity.y == 0.0f) {
        return;
    }
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext()) {
        // Box2D does not integrate sleeping bodies, so a body at rest would hang where it is under
        // the new gravity until something else woke it.
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake()) {
            body->SetAwake(true);
        }
    }
}

// One field list serves every transfer kind, so reading and writing go through the fields in the
// same order. Adding, moving or renaming an entry changes the stored layout.
template <typename Kind> void PlanarPhysicsSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    transferValueField(kind, gravity, "gravity");
    transferObjectReferenceField(kind, fallbackMaterial, "fallbackMaterial",
                                 "ObjectReference<PlanarPhysicsMaterial>");
    kind.transfer(velocityIterations, "velocityIterations");
    kind.transfer(positionIterations, "positionIterations");
    kind.transfer(velocityThreshold, "velocityThreshold");
    kind.transfer(maxLinearCorrection, "maxLinearCorrection");
    kind.transfer(maxAngularCorrection, "maxAngularCorrection");
    kind.transfer(maxTranslation, "maxTranslation");
    kind.transfer(maxRotation, "maxRotation");
    kind.transfer(polygonRadius, "polygonRadius");
    kind.transfer(baumgarte, "baumgarte");
    kind.transfer(toiBaumgarte, "toiBaumgarte");
    kind.transfer(timeToSleep, "timeToSleep");
    kind.transfer(linearSleepTolerance, "linearSleepTolerance");
    kind.transfer(angularSleepTolerance, "angularSleepTolerance");
    kind.transfer(queriesReportSensors, "queriesReportSensors");
    kind.transfer(queriesReportStartInside, "queriesReportStartInside");
    kind.transfer(invalidatedEventsStopDelivery, "invalidatedEventsStopDelivery");
    // Restores the alignment after the three flags, before the matrix follows.
    kind.align();
    planarSettingsTransferLayers(kind, layerCollisionBits);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarPhysicsSettings, PlanarPhysicsSettings::kClassName);

PlanarPhysicsSettings* getPlanarPhysicsSettings() {
    // The cast is unchecked: it relies on the slot holding nothing but this class. An empty slot
    // stays null, and callers test for that.
    return static_cast<PlanarPhysicsSettings*>(getManagerFromTable(kManagerSlotPlanarPhysics));
}

Object* createPlanarPhysicsSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    // The label is passed twice: once for the allocation and once as the constructor's argument.
    return VIREO_NEW(PlanarPhysicsSettings, label, label, mode);
}

void registerPlanarPhysicsSettingsClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(PlanarPhysicsSettings::kClassId, GlobalManager::kClassId,
                   PlanarPhysicsSettings::kClassName, static_cast<int32_t>(sizeof(PlanarPhysicsSettings)),
                   createPlanarPhysicsSettingsObject, false);
}

} // namespace vireo
