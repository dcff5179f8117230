/*
 * Keeps the project's physics settings and carries them between the stored data, the SDK and the
 * main scene. Gravity, the solver pass count and the layer rows are fields of the manager, while
 * five further settings live in the SDK and are read and written there through setSdkSetting. For
 * loaded data, transfer fills the fields, validate repairs them and awake hands them to the main
 * scene; validate has to come before awake, which checks nothing itself. Setters store a value and
 * pass it on at once when a scene exists. The rest switches collider transform messages, does the
 * interpolation arithmetic, and links bodies into depth buckets.
 */
#include "physics/PhysicsManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "math/Rotation.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/BodyVelocityMessage.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

// The SDK parameters behind the manager's settings and its construction.
constexpr uint32_t kManagerSdkParameterContactSkin = 1;
// The SDK holds this threshold and the next one as squares, so the getters take a root and
// setSdkSetting multiplies the value by itself.
constexpr uint32_t kManagerSdkParameterRestSpeedSquared = 2;
constexpr uint32_t kManagerSdkParameterRestAngularSpeedSquared = 3;
constexpr uint32_t kManagerSdkParameterNegated4 = 4;
constexpr uint32_t kManagerSdkParameterAngularSpeedLimit = 7;
constexpr uint32_t kManagerSdkParameterDrivenMode = 8;
constexpr uint32_t kManagerSdkParameterSweepSkin = 73;
constexpr float kManagerDrivenModeValue = 1.0f;

// The Collider class, whose derived classes' transform messages the write-back switches off.
constexpr int32_t kManagerColliderClassId = 56;

// The five SDK settings in stream order (the order of setSdkSetting's index).
enum ManagerSdkSetting : int32_t {
    // Each value is at once the index into kManagerSettingNames, into the settings array in
    // transfer and the argument of setSdkSetting. The three must stay in the same order, and
    // changing it changes the stored layout.
    kManagerSettingNegatedParameter4,
    kManagerSettingRestSpeed,
    kManagerSettingRestAngularSpeed,
    kManagerSettingAngularSpeedLimit,
    kManagerSettingParameter1,
    kManagerSettingCount,
};
constexpr const char* kManagerSettingNames[kManagerSettingCount] = {
    "negatedParameter4", "restSpeed", "restAngularSpeed", "angularSpeedLimit", "parameter1"};

// The type-tree flag of the gravity and default-material nodes.
constexpr uint32_t kManagerSettingNodeFlags = 0x800;

constexpr char kManagerLayerMasksFieldName[] = "layerCollisionMasks";
// Takes three ints in this order: the last valid layer, then the two layers asked for.
constexpr char kManagerLayerRangeFormat[] =
    "A physics layer must lie in 0-%d; the layer pair (%d, %d) is refused";
constexpr char kManagerLayerCountFormat[] =
    "The stored layer collision matrix holds %u rows where %d are expected; missing rows collide with every "
    "layer, rows past the last are dropped";
constexpr char kManagerLayerCountPastEndFormat[] = "The stored layer collision matrix claims %u rows, more "
                                                   "than the %u bytes left hold; every layer collides "
                                                   "with every other";
constexpr char kManagerGravityNotFiniteText[] = "A physics gravity that is not finite is refused";
constexpr char kManagerStoredGravityNotFiniteText[] =
    "The stored physics gravity is not finite; the default gravity is used";

physicssdk::SdkRoot* managerSdk() {
    return getEnginePhysicsSdk();
}

bool managerIsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool managerLayerInRange(int32_t layer) {
    return layer >= 0 && layer < kPhysicsLayerCount;
}

// The caller passes its own __LINE__, so that the report points at the check that refused the
// layers and not at this helper.
void managerReportLayerRange(int32_t layerA, int32_t layerB, int line) {
    String text;
    formatString(text, kManagerLayerRangeFormat, kPhysicsLayerCount - 1, layerA, layerB);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

// Exactly 32 rows: missing ones collide with every layer, those past the last are dropped.
void managerFitLayerRows(DynamicArray<uint32_t>& rows) {
    // The fill value goes only to rows the resize adds; rows already there keep their bits. With
    // 30 rows, rows 30 and 31 become 0xFFFFFFFF; with 40, the last 8 go.
    rows.resize(kPhysicsLayerCount, kPhysicsLayerRowAll);
}

// Reports a stored row count other than 32 (the count past the end is reported where it is read).
void managerReportLayerRowCount(uint32_t count, int line) {
    String text;
    formatString(text, kManagerLayerCountFormat, count, kPhysicsLayerCount);
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, kDiagnosticError, 0, 0);
}

// The rows of a binary stream: a count checked against the bytes left (one report when it is past them,
// and no row is read), then the rows, of which the first 32 are kept; a count other than 32 is reported.
template <typename Reader> void managerReadLayerRows(Reader& reader, DynamicArray<uint32_t>& rows) {
    uint32_t count = 0;
    reader.transfer(count);
    // A failed count is not used at all: the rows held before the read stay, only brought to 32.
    if (reader.cursor.hasFailed()) {
        managerFitLayerRows(rows);
        return;
    }
    const uint32_t bytesLeft = reader.cursor.remainingBytes();
    rows.clear();
    // Dividing the bytes left, instead of multiplying the count by 4, keeps a huge count from
    // overflowing past the check. With 10 bytes left, 2 rows fit, so a count of 3 is refused
    // before anything is read.
    if (count > bytesLeft / sizeof(uint32_t)) {
        String text;
        formatString(text, kManagerLayerCountPastEndFormat, count, bytesLeft);
        reportDiagnostic(text.c_str(), nullptr, __FILE__, __LINE__, kDiagnosticError, 0, 0);
        // The rows were cleared above, so this fills all 32 with the collide-with-all value.
        managerFitLayerRows(rows);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t row = 0;
        // Rows past the 32nd are read as well and then dropped, because the cursor has to end
        // behind the whole array for whatever is read next.
        reader.transfer(row);
        if (i < static_cast<uint32_t>(kPhysicsLayerCount)) {
            rows.pushBack(row);
        }
    }
    if (count != static_cast<uint32_t>(kPhysicsLayerCount)) {
        managerReportLayerRowCount(count, __LINE__);
    }
    managerFitLayerRows(rows);
}

// The layer rows in every kind: a vector of 32-bit rows, stored as an int array.
template <typename Kind> void managerTransferLayerRows(Kind& kind, DynamicArray<uint32_t>& rows) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kManagerLayerMasksFieldName, kVectorTypeName, &rows, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // One sample element describes the whole array. It is a signed int, matching the
        // kTypeNameSInt32 the converting reader asks for; the 32 bits of a row are the same either
        // way.
        int32_t element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // When there is no field to read in place, the rows are left as this call leaves them and
        // no count is reported.
        if (!kind.beginFieldOrConvert(&rows, kManagerLayerMasksFieldName, kVectorTypeName)) {
            return;
        }
        uint32_t count = 0;
        transferArrayConvertingRead(
            kind, kTypeNameSInt32, false,
            [&](uint32_t n) {
                // The stored count is remembered here because it is compared with 32 after the
                // read, before the rows are fitted to that size.
                count = n;
                rows.clear();
                rows.resize(n, 0);
            },
            [&](uint32_t k) { kind.readUInt32Field(&rows[k]); }, [](uint32_t, TypeConverterFn) {});
        kind.endField();
        // A read that failed gets no extra report about its count, but the rows are still brought
        // to 32 below, since the layer functions index them without checking the size.
        if (count != static_cast<uint32_t>(kPhysicsLayerCount) && !kind.hasFailed()) {
            managerReportLayerRowCount(count, __LINE__);
        }
        managerFitLayerRows(rows);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)rows;
    } else if constexpr (Kind::kIsReading) {
        managerReadLayerRows(kind, rows);
    } else {
        kind.transferArray(rows, kManagerLayerMasksFieldName);
    }
}

// Whether the stored field just transferred was there (every kind but the converting reader reads all).
template <typename Kind> bool managerFieldWasRead(const Kind& kind) {
    // The converting reader matches fields by name and may not find one. Kinds that write answer
    // false, so transfer does not push values back into the SDK while saving.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        return kind.wasFieldRead();
    } else {
        return Kind::kIsReading;
    }
}

} // namespace

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), gravity{0.0f, kPhysicsDefaultGravityY, 0.0f},
      layerCollisionMasks(kMemLabelObject), colliderClassIds(kMemLabelObject),
      colliderClassesTookTransformMessages(kMemLabelObject) {
    // Done with or without an SDK, because the layer functions rely on 32 rows being there.
    layerCollisionMasks.resize(kPhysicsLayerCount, kPhysicsLayerRowAll);
    if (managerSdk() != nullptr) {
        setEnginePhysicsSdkParameter(kManagerSdkParameterContactSkin, kPhysicsContactSkin);
        setEnginePhysicsSdkParameter(kManagerSdkParameterDrivenMode, kManagerDrivenModeValue);
        setEnginePhysicsSdkParameter(kManagerSdkParameterSweepSkin, kPhysicsContactSkin);
        applyDefaultMaterial();
        // The scene's report objects get this manager's own arrays to fill, which ties them to its
        // lifetime; the destructor undoes it.
        installSceneReportQueues(triggerReports, contactReports, jointBreakReports);
    }
    // Filled once and kept: setColliderTransformMessagesEnabled pairs this list by index with the
    // recorded message bits.
    findDerivedClassIds(kManagerColliderClassId, colliderClassIds, true);
}

PhysicsManager::~PhysicsManager() {
    // Runs before the members are destroyed, so the report queues are still alive while the scene
    // lets go of them.
    removeSceneReports();
}

// The base class is reset even without an SDK. Rows that already exist keep their bits, and of the
// five SDK settings only parameter1 is put back; the other four stay as the SDK has them.
void PhysicsManager::reset() {
    GlobalManager::reset();
    if (managerSdk() == nullptr) {
        return;
    }
    gravity = {0.0f, kPhysicsDefaultGravityY, 0.0f};
    managerFitLayerRows(layerCollisionMasks);
    solverPassCount = kPhysicsSolverPassesDefault;
    setParameter1(kPhysicsContactSkin);
}

void PhysicsManager::validate() {
    // Needs no SDK and tells no scene: the repaired gravity reaches the main scene through awake.
    if (!managerIsFinite(gravity)) {
        VIREO_REPORT(kManagerStoredGravityNotFiniteText, kDiagnosticError, getInstanceId());
        gravity = {0.0f, kPhysicsDefaultGravityY, 0.0f};
    }
    managerFitLayerRows(layerCollisionMasks);
}

void PhysicsManager::awake(int32_t mode) {
    GlobalManager::awake(mode);
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    if (managerSdk() == nullptr || scene == nullptr) {
        return;
    }
    scene->setGravity(toSdkVector(gravity));
    applyLayerCollisionMatrix();
    // The default material belongs to the scene, so a manager object that is not the one in the
    // table must not replace it.
    if (getPhysicsManager() == this) {
        applyDefaultMaterial();
    }
}

// ---- gravity ----

void PhysicsManager::setGravity(const Vector3& value) {
    // Has to come before the comparison below: a NaN is equal to nothing, so it would pass as a
    // new value and be stored.
    if (!managerIsFinite(value)) {
        VIREO_REPORT_ERROR(kManagerGravityNotFiniteText);
        return;
    }
    // Stops here for an unchanged value, because going on would wake every dynamic actor for
    // nothing.
    if (value == gravity) {
        return;
    }
    // Stored before the scene is looked up, so a gravity set while there is no scene is kept and
    // handed over by a later awake.
    gravity = value;
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    if (managerSdk() == nullptr || scene == nullptr) {
        return;
    }
    scene->setGravity(toSdkVector(gravity));
    // Sleeping actors are not simulated, so without this they would rest on under the old gravity.
    wakeMainSceneDynamicActors(kPhysicsWakeCounter);
}

// ---- the five SDK parameters ----

float PhysicsManager::getNegatedParameter4() const {
    return managerSdk() != nullptr ? -getEnginePhysicsSdkParameter(kManagerSdkParameterNegated4) : 0.0f;
}

// The root of the stored square, so the sign of a value set earlier is lost: -0.2 is stored as
// 0.04 and answered as 0.2.
float PhysicsManager::getRestSpeed() const {
    return managerSdk() != nullptr
               ? std::sqrt(getEnginePhysicsSdkParameter(kManagerSdkParameterRestSpeedSquared))
               : 0.0f;
}

float PhysicsManager::getRestAngularSpeed() const {
    return managerSdk() != nullptr
               ? std::sqrt(getEnginePhysicsSdkParameter(kManagerSdkParameterRestAngularSpeedSquared))
               : 0.0f;
}

float PhysicsManager::getAngularSpeedLimit() const {
    return managerSdk() != nullptr ? getEnginePhysicsSdkParameter(kManagerSdkParameterAngularSpeedLimit)
                                   : 0.0f;
}

// The one getter of the five whose answer without an SDK is not 0.
float PhysicsManager::getParameter1() const {
    return managerSdk() != nullptr ? getEnginePhysicsSdkParameter(kManagerSdkParameterContactSkin)
                                   : kPhysicsParameter1WithoutSdk;
}

// The one place where a setting is turned into its SDK form; the public setters and transfer both
// go through it, so a loaded value and a set one end up the same. A rest speed of 0.5 goes to the
// SDK as 0.25.
void PhysicsManager::setSdkSetting(int32_t setting, float value) {
    if (getEnginePhysicsSdk() == nullptr) {
        return;
    }
    switch (setting) {
    case kManagerSettingNegatedParameter4:
        setEnginePhysicsSdkParameter(kManagerSdkParameterNegated4, -value);
        break;
    case kManagerSettingRestSpeed:
        setEnginePhysicsSdkParameter(kManagerSdkParameterRestSpeedSquared, value * value);
        break;
    case kManagerSettingRestAngularSpeed:
        setEnginePhysicsSdkParameter(kManagerSdkParameterRestAngularSpeedSquared, value * value);
        break;
    case kManagerSettingAngularSpeedLimit:
        setEnginePhysicsSdkParameter(kManagerSdkParameterAngularSpeedLimit, value);
        break;
    // Takes kManagerSettingParameter1 and also any index outside the enum, so callers must keep to
    // the enum's values.
    default:
        setEnginePhysicsSdkParameter(kManagerSdkParameterContactSkin, value);
        break;
    }
}

void PhysicsManager::setNegatedParameter4(float value) {
    setSdkSetting(kManagerSettingNegatedParameter4, value);
}

void PhysicsManager::setRestSpeed(float value) {
    setSdkSetting(kManagerSettingRestSpeed, value);
}

void PhysicsManager::setRestAngularSpeed(float value) {
    setSdkSetting(kManagerSettingRestAngularSpeed, value);
}

void PhysicsManager::setAngularSpeedLimit(float value) {
    setSdkSetting(kManagerSettingAngularSpeedLimit, value);
}

void PhysicsManager::setParameter1(float value) {
    setSdkSetting(kManagerSettingParameter1, value);
}

// ---- solver passes ----

void PhysicsManager::setSolverPassCount(int32_t n) {
    if (managerSdk() == nullptr) {
        return;
    }
    // For example 0 becomes 1, 250 becomes 100, and 6 stays 6.
    solverPassCount = std::clamp(n, kPhysicsSolverPassesMin, kPhysicsSolverPassesMax);
}

// ---- the layer matrix ----

void PhysicsManager::setLayerCollisionIgnored(int32_t layerA, int32_t layerB, bool ignore) {
    // Guards the shifts and the row indices below: a shift by 32 or more, or by a negative count,
    // is undefined for a 32-bit value.
    if (!managerLayerInRange(layerA) || !managerLayerInRange(layerB)) {
        managerReportLayerRange(layerA, layerB, __LINE__);
        return;
    }
    if (physicssdk::PhysicsScene* scene = getMainPhysicsScene()) {
        // The SDK's flag means "collide", the opposite of ignore, hence the negation.
        scene->setGroupCollision(static_cast<uint16_t>(layerA), static_cast<uint16_t>(layerB), !ignore);
    }
    // Both rows are changed to keep the matrix symmetric. Ignoring layers 3 and 5 clears 0x20 in
    // row 3 and 0x08 in row 5; for a layer paired with itself both steps touch the same bit.
    const uint32_t bitA = 1u << layerA;
    const uint32_t bitB = 1u << layerB;
    if (ignore) {
        layerCollisionMasks[static_cast<size_t>(layerA)] &= ~bitB;
        layerCollisionMasks[static_cast<size_t>(layerB)] &= ~bitA;
    } else {
        layerCollisionMasks[static_cast<size_t>(layerA)] |= bitB;
        layerCollisionMasks[static_cast<size_t>(layerB)] |= bitA;
    }
}

bool PhysicsManager::isLayerCollisionIgnored(int32_t layerA, int32_t layerB) const {
    if (!managerLayerInRange(layerA) || !managerLayerInRange(layerB)) {
        managerReportLayerRange(layerA, layerB, __LINE__);
        // False reads as "not ignored", so a caller cannot tell a refused layer from a pair that
        // collides except by the report.
        return false;
    }
    if (physicssdk::PhysicsScene* scene = getMainPhysicsScene()) {
        return !scene->getGroupCollision(static_cast<uint16_t>(layerA), static_cast<uint16_t>(layerB));
    }
    return (layerCollisionMasks[static_cast<size_t>(layerA)] & (1u << layerB)) == 0;
}

void PhysicsManager::applyLayerCollisionMatrix() {
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    for (int32_t i = 0; i < kPhysicsLayerCount; ++i) {
        const uint32_t row = layerCollisionMasks[static_cast<size_t>(i)];
        // Starts at i, so a layer's pair with itself is included and each pair is sent once, 528
        // in all. Only bits j >= i are looked at: for layers 3 and 5, bit 5 of row 3 decides and
        // bit 3 of row 5 is not consulted.
        for (int32_t j = i; j < kPhysicsLayerCount; ++j) {
            scene->setGroupCollision(static_cast<uint16_t>(i), static_cast<uint16_t>(j),
                                     ((row >> j) & 1u) != 0);
        }
    }
}

// ---- transform messages of the colliders ----

void PhysicsManager::setColliderTransformMessagesEnabled(bool enabled) {
    MessageHandlerTable* table = getMessageHandlerTable();
    const int32_t messageId = kTransformChangedMessage.id;
    if (table != nullptr && messageId >= 0 && messageId < table->messageCount) {
        // Entries recorded by an earlier switch-off survive the resize; only new ones start at 0.
        colliderClassesTookTransformMessages.resize(colliderClassIds.size(), 0);
        const uint32_t classes = static_cast<uint32_t>(table->classCount);
        for (size_t i = 0; i < colliderClassIds.size(); ++i) {
            // As an unsigned value a negative class id becomes very large, so the one comparison
            // below skips it along with ids past the table.
            const uint32_t classIndex = static_cast<uint32_t>(colliderClassIds[i]);
            if (classIndex >= classes) {
                continue;
            }
            // The table's bits lie message after message, one bit per class. With 200 classes,
            // class 56 and message 3 meet at bit 56 + 3 * 200 = 656.
            const uint32_t bit = classIndex + static_cast<uint32_t>(messageId) * classes;
            if (!enabled) {
                // The state is recorded only on the change from on to off. A second switch-off
                // would record the bits already cleared, and switching on again would then restore
                // nothing.
                if (colliderTransformMessagesEnabled != 0) {
                    colliderClassesTookTransformMessages[i] = table->bits.test(bit) ? 1 : 0;
                }
                table->bits.set(bit, false);
            } else if (colliderTransformMessagesEnabled == 0) {
                table->bits.set(bit, colliderClassesTookTransformMessages[i] != 0);
            }
        }
    }
    // Changed last, because the loop above compares against the old state.
    colliderTransformMessagesEnabled = enabled ? 1 : 0;
}

Quaternion rotationFromAngularVelocity(const Vector3& angularVelocity, float dt) {
    const float speed = lengthVector3(angularVelocity);
    // Written as a negated comparison so that a NaN speed gives the identity too. It also keeps
    // the division by speed below away from zero.
    if (!(speed > kPhysicsExtrapolationTurnThreshold)) {
        return kQuaternionIdentity;
    }
    // A quaternion holds the half angle. For (0, 2, 0) over 0.5 s the speed is 2 and half is 0.5,
    // so y = sin(0.5) = 0.479 and w = cos(0.5) = 0.878: a turn of 1 radian about y.
    const float half = speed * dt * 0.5f;
    // Dividing by speed here makes the axis unit length and applies the sine in one factor.
    const float scale = std::sin(half) / speed;
    return normalizeQuaternionSafe(
        {angularVelocity.x * scale, angularVelocity.y * scale, angularVelocity.z * scale, std::cos(half)});
}

PhysicsInterpolationTime computePhysicsInterpolationTime(double frameTime, double fixedTime,
                                                         float fixedDelta) {
    const float elapsed = static_cast<float>(frameTime - fixedTime);
    // The negated form catches a NaN delta as well as zero and negative ones.
    if (!(fixedDelta > 0.0f)) {
        return {elapsed, 1.0f};
    }
    // With a frame time of 10.03, a fixed time of 10.02 and a delta of 0.02, elapsed is 0.01 and
    // the share 0.5. Only the share is clamped; elapsed is returned as it is, even when negative
    // or longer than a step.
    const float fraction = elapsed / fixedDelta;
    if (fraction > 1.0f) {
        return {elapsed, 1.0f};
    }
    // A negative share gives 0, and so does a NaN, which fails both comparisons.
    return {elapsed, fraction >= 0.0f ? fraction : 0.0f};
}

// ---- transfer ----

template <typename Kind> void PhysicsManager::transfer(Kind& kind) {
    // The order of the calls from here on is the stored order, so fields cannot be moved without
    // changing the layout of the data.
    GlobalManager::transfer(kind);
    transferValueField(kind, gravity, "gravity", kManagerSettingNodeFlags);
    transferObjectReferenceField(kind, defaultMaterial, "defaultMaterial", "ObjectReference<PhysicsMaterial>",
                                 kManagerSettingNodeFlags);
    // The five settings live in the SDK: written from it, read into it.
    float settings[kManagerSettingCount] = {getNegatedParameter4(), getRestSpeed(), getRestAngularSpeed(),
                                            getAngularSpeedLimit(), getParameter1()};
    for (int32_t i = 0; i < kManagerSettingCount; ++i) {
        kind.transfer(settings[i], kManagerSettingNames[i]);
        // A setting that was not in the data is not written back, which leaves the SDK's value
        // untouched instead of passing it through a root and a square again.
        if (managerFieldWasRead(kind)) {
            setSdkSetting(i, settings[i]);
        }
    }
    // Goes through a local, so that a stored count takes effect only after clamping and only with
    // an SDK; otherwise the member keeps its value.
    int32_t passes = solverPassCount;
    kind.transfer(passes, "solverPassCount");
    if (managerFieldWasRead(kind) && managerSdk() != nullptr) {
        solverPassCount = std::clamp(passes, kPhysicsSolverPassesMin, kPhysicsSolverPassesMax);
    }
    kind.transfer(triggersWithoutFlag64, "triggersWithoutFlag64");
    // The field before is a single byte, so the stream is aligned again before the 32-bit row
    // data.
    kind.align();
    managerTransferLayerRows(kind, layerCollisionMasks);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager, PhysicsManager::kClassName);

PhysicsManager* getPhysicsManager() {
    // The cast is unchecked: the slot must hold a PhysicsManager or null.
    return static_cast<PhysicsManager*>(getManagerFromTable(kManagerSlotPhysics));
}

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PhysicsManager, label, label, mode);
}

// ---- body lists ----

void PhysicsBodyListHead::detachAll() noexcept {
    ListNode* node = next;
    while (node != nullptr && node != this) {
        // Read before the links are cleared, since the walk could not go on from a node whose next
        // is null.
        ListNode* following = node->next;
        node->next = nullptr;
        node->previous = nullptr;
        node = following;
    }
    // The head still points at nodes that no longer point back, so it is made an empty list again.
    initAsHead();
}

void PhysicsManager::linkBodyAtDepth(int32_t depth, RigidBodyListNode& node) {
    // A negative depth counts as a root. Depth 63 is already reported, though it lands in bucket
    // 63 either way; depth 70 is reported and lowered to 63.
    int32_t bucket = depth < 0 ? 0 : depth;
    if (bucket >= kPhysicsBodyDeepestBucket) {
        VIREO_REPORT_ERROR("A rigid body is nested 63 or more levels deep in its hierarchy; its pose is "
                           "written back with the deepest bodies");
        bucket = kPhysicsBodyDeepestBucket;
    }
    // Linking right behind the head puts the newest node first, so the order inside a bucket says
    // nothing about parents and children; only the order of the buckets does.
    node.insertAfter(bodiesByDepth[bucket]);
}

void registerPhysicsManagerClass() {
    // The base class record must exist before a class that names it as its base is added; the
    // check keeps it from being registered twice.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(PhysicsManager::kClassId, GlobalManager::kClassId, PhysicsManager::kClassName,
                   static_cast<int32_t>(sizeof(PhysicsManager)), createPhysicsManagerObject, false);
}

} // namespace vireo
