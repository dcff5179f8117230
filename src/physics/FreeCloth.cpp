/*
 * Keeps a simulated cloth in step with its stored settings: each numeric setter clamps its value,
 * stores it and passes it to the live SDK cloth, or builds the cloth anew where the change needs
 * that. createCloth makes the cloth from the stored fields, so settings stored earlier survive a
 * rebuild. Steps and result fetches compare the received vertex count with the simulated one to
 * detect a tear, and a torn cloth keeps its amountF flag off until the next createCloth. Without a
 * cloth, the numeric setters only store.
 */
#include "physics/FreeCloth.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/mesh/Mesh.h"
#include "physics/Collider.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCloth.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/RecordArrayTransfer.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

using physicssdk::ClothDescriptor;
using physicssdk::PhysicsCloth;

namespace {

constexpr char kFreeClothMeshTypeName[] = "ObjectReference<Mesh>";
constexpr char kClothAttachmentTypeName[] = "ClothAttachment";
constexpr char kClothAttachmentColliderTypeName[] = "ObjectReference<Collider>";
constexpr char kFreeClothStoredNotFinite[] =
    "A free cloth's stored setting is not a finite number; it takes its default";

Object* createFreeClothObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(FreeCloth, label, label, mode);
}

// The setters' clamps, reported.
float freeClothClampUnit(float value) {
    // The negated comparison also catches NaN, for which value >= 0 is false. So -0.2 and NaN give
    // 0, 1.5 and positive infinity give 1, and 0.4 passes unchanged.
    if (!(value >= 0.0f)) {
        VIREO_REPORT(std::isnan(value) ? kClothValueNotFinite : kClothValueBelowZero, kDiagnosticError, 0);
        return 0.0f;
    }
    if (value > 1.0f) {
        VIREO_REPORT(kClothValueAboveOne, kDiagnosticError, 0);
        return 1.0f;
    }
    return value;
}

float freeClothClampNotNegative(float value) {
    // There is no upper bound here, so infinity needs its own test. Both infinities and NaN take
    // the not-finite message, while -3 takes the below-zero one.
    if (!(value >= 0.0f) || !std::isfinite(value)) {
        VIREO_REPORT(std::isfinite(value) ? kClothValueBelowZero : kClothValueNotFinite, kDiagnosticError, 0);
        return 0.0f;
    }
    return value;
}

float freeClothClampPositive(float value) {
    if (!(value > 0.0f) || !std::isfinite(value)) {
        VIREO_REPORT(std::isfinite(value) ? kClothValueNotAboveZero : kClothValueNotFinite, kDiagnosticError,
                     0);
        return 0.0f;
    }
    return value;
}

// A stored float that is not finite takes its default (reported once by the caller); the others take
// the setter's range without a report.
bool freeClothStoredInRange(float& value, float fallback, float lowest, float highest) {
    // This test must come first: fmax drops a NaN in favour of its other operand, so a NaN would
    // quietly become the lowest bound instead of the default.
    if (!std::isfinite(value)) {
        value = fallback;
        return false;
    }
    value = std::fmin(std::fmax(value, lowest), highest);
    return true;
}

} // namespace

template <typename Kind> void ClothAttachment::transfer(Kind& kind) {
    // The order matches the ten bytes of kClothAttachmentStoredBytes: eight for the reference,
    // then one for each switch.
    transferObjectReferenceField(kind, collider, "collider", kClothAttachmentColliderTypeName);
    transferStoredSwitch(kind, firstFlag, "firstFlag");
    transferStoredSwitch(kind, secondFlag, "secondFlag");
}

FreeCloth::FreeCloth(MemoryLabel label, ObjectCreationMode mode)
    : ClothComponent(label, mode), attachments(kMemLabelPhysicsSdk), stepLink(this) {}

FreeCloth::~FreeCloth() {
    // The link is a node inside this object, so it has to leave the step list before the memory
    // goes; otherwise the list would still point at it.
    stepLink.unlink();
    attachments.freeStorage();
}

void FreeCloth::reset() {
    ClothComponent::reset();
    // These assignments change only the fields; a live cloth receives them when awake runs the
    // setters.
    coefficientE = kClothDefaultA;
    creationValue = 1.0f;
    amountF = 0.0f;
    amountG = 0.0f;
    tearAmount = 0.0f;
    amountH = kClothDefaultA;
    coefficientI = kClothDefaultB;
}

void FreeCloth::validate() {
    ClothComponent::validate();
    // Just under the largest float, about 3.4028e38, so in practice it does not limit a finite
    // value.
    constexpr float kNoTop = 3.4e38f;
    // The results are joined with &= rather than &&, so each call runs and repairs its field even
    // after an earlier one failed.
    bool finite = freeClothStoredInRange(coefficientE, kClothDefaultA, 0.0f, 1.0f);
    finite &= freeClothStoredInRange(creationValue, 1.0f, 0.0f, kNoTop);
    finite &= freeClothStoredInRange(amountF, 0.0f, 0.0f, kNoTop);
    finite &= freeClothStoredInRange(amountG, 0.0f, 0.0f, kNoTop);
    finite &= freeClothStoredInRange(tearAmount, 0.0f, 0.0f, kNoTop);
    finite &= freeClothStoredInRange(amountH, kClothDefaultA, 0.0f, kNoTop);
    finite &= freeClothStoredInRange(coefficientI, kClothDefaultB, 0.0f, 1.0f);
    if (!finite) {
        VIREO_REPORT(kFreeClothStoredNotFinite, kDiagnosticError, 0);
    }
    for (ClothAttachment& attachment : attachments) {
        attachment.firstFlag = attachment.firstFlag != 0 ? 1 : 0;
        attachment.secondFlag = attachment.secondFlag != 0 ? 1 : 0;
    }
}

void FreeCloth::awake(int32_t mode) {
    if (cloth != nullptr) {
        // A rebuild can fail and leave cloth null; the setters below then only store.
        if (mesh.instanceId != meshInUse.instanceId) {
            createCloth();
        }
        // Each setter receives its own field, so a value already in range does not count as
        // changed, yet it is still pushed to the SDK.
        setCoefficientE(coefficientE);
        setAmountF(amountF);
        setAmountG(amountG);
        setAmountH(amountH);
        setCoefficientI(coefficientI);
        setTearAmount(tearAmount);
        setCreationValue(creationValue);
    }
    ClothComponent::awake(mode);
}

void FreeCloth::onEnable() {
    if (ComponentUpdateList* list = getFixedStepComponentList()) {
        list->add(&stepLink, kClothFixedStepOrder);
    }
}

void FreeCloth::onDisable() {
    stepLink.unlink();
}

// The second argument of changeClothFlags names the flags to clear, the first those to set. torn
// stays 1 until createCloth resets it, and setAmountF reads it so that a later change of the
// amount does not turn the flag on again.
void FreeCloth::markTorn() {
    torn = 1;
    changeClothFlags(0, kClothFlagAmountF);
}

void FreeCloth::stepUpdate() {
    ClothComponent::stepUpdate();
    // Tearing splits vertices, so more come back than were simulated: with 100 simulated, a
    // received count of 101 means torn.
    if (cloth != nullptr && receivedVertexCount > simulatedVertexCount) {
        markTorn();
    }
}

uint32_t FreeCloth::fetchSimulationResults() {
    // Checked before the base fetch, so the tear is judged on the counts as they stood when this
    // call began.
    if (receivedVertexCount > simulatedVertexCount) {
        markTorn();
    }
    return ClothComponent::fetchSimulationResults();
}

void FreeCloth::pauseSimulation() {
    ClothComponent::pauseSimulation();
    changeClothFlags(kClothFlagPausedFirst | kClothFlagPausedSecond, 0);
}

void FreeCloth::resumeSimulation() {
    ClothComponent::resumeSimulation();
    changeClothFlags(0, kClothFlagPausedFirst | kClothFlagPausedSecond);
}

// ---- creation ----

bool FreeCloth::createCloth() {
    // The old cloth goes first, so each failure below leaves the component without a cloth rather
    // than with an outdated one. meshInUse is set before the mesh is resolved, so it names the
    // last mesh tried even when creation fails, and setMesh compares against it.
    destroyCloth();
    meshInUse = mesh;
    if (resolveMesh() == nullptr) {
        return false;
    }
    torn = 0;
    // A tearing cloth gains vertices while it runs, so its receive buffers need spare room: 400
    // vertices get space for 800 with the factor 2, and for 400 with the factor 1.
    const bool tearing = tearAmount > 0.0f;
    if (!rebuildVertexChannels(true, false,
                               tearing ? kClothTearingCapacityFactor : kClothPlainCapacityFactor)) {
        return false;
    }
    ClothDescriptor descriptor;
    fillDescriptor(descriptor, true);
    descriptor.scalar3 = creationValue;
    descriptor.scalar8 = coefficientE;
    descriptor.scalar9 = amountF;
    descriptor.scalar11 = amountG;
    descriptor.scalar12 = coefficientI;
    if (tearing) {
        // The field holds the excess over one and the SDK takes the whole factor: a tearAmount of
        // 0.5 becomes 1.5. amountH is converted the same way below.
        descriptor.scalar10 = 1.0f + tearAmount;
        descriptor.flags |= kClothFlagTearable;
    }
    if (amountH > 0.0f) {
        descriptor.scalar13 = 1.0f + amountH;
    }
    if (amountF > 0.0f) {
        descriptor.flags |= kClothFlagAmountF;
    }
    if (amountG > 0.0f) {
        descriptor.flags |= kClothFlagAmountG;
    }
    scene = getMainPhysicsScene();
    cloth = scene != nullptr ? scene->createCloth(descriptor) : nullptr;
    if (cloth == nullptr) {
        // No cloth took over the mesh named by the descriptor, so it must be released here or it
        // would leak.
        if (descriptor.mesh != nullptr) {
            releaseEngineClothMesh(const_cast<physicssdk::PhysicsClothMesh*>(descriptor.mesh));
        }
        return false;
    }
    pinStoredAttachments();
    return true;
}

void FreeCloth::pinStoredAttachments() {
    for (const ClothAttachment& attachment : attachments) {
        auto* collider = resolveStored<Collider>(attachment.collider, this, "attachments");
        // An instance id of 0 is an empty slot and is skipped silently; another id that finds no
        // collider is reported. Either way the remaining attachments are still pinned.
        if (collider == nullptr) {
            if (attachment.collider.instanceId != 0) {
                VIREO_REPORT(kClothAttachmentMissingCollider, kDiagnosticError, 0);
            }
            continue;
        }
        // A collider that has no shape now is passed over without a report, and its pin is not
        // tried again before the next createCloth.
        if (physicssdk::PhysicsShape* shape = collider->getShape()) {
            cloth->pinToShape(shape, attachment.pinFlags());
            settingsChanged = 1;
        }
    }
}

// ---- setters ----

void FreeCloth::setCoefficientE(float value) {
    const float clamped = freeClothClampUnit(value);
    if (clamped != coefficientE) {
        coefficientE = clamped;
        settingsChanged = 1;
    }
    // Pushed even when the field did not change, because awake passes the field its own value and
    // relies on this call.
    if (cloth != nullptr) {
        cloth->setUnitCoefficientB(coefficientE);
    }
}

void FreeCloth::setCreationValue(float value) {
    const float clamped = freeClothClampPositive(value);
    if (clamped != creationValue) {
        creationValue = clamped;
        settingsChanged = 1;
    }
    // The comparison is with the value the live cloth was built with, not with the old field, so
    // awake also finds a change that was loaded straight into the field.
    if (cloth != nullptr && cloth->getCreationValue() != creationValue) {
        createCloth();
    }
}

void FreeCloth::setAmountF(float value) {
    const float clamped = freeClothClampNotNegative(value);
    if (clamped != amountF) {
        amountF = clamped;
        settingsChanged = 1;
    }
    if (cloth == nullptr) {
        return;
    }
    // A torn cloth stores the new amount but keeps the flag off. An amount of 0 is expressed by
    // clearing the flag, without sending 0 to the SDK.
    if (amountF > 0.0f && torn == 0) {
        cloth->setMagnitudeA(amountF);
        changeClothFlags(kClothFlagAmountF, 0);
    } else {
        changeClothFlags(0, kClothFlagAmountF);
    }
}

void FreeCloth::setAmountG(float value) {
    const float clamped = freeClothClampNotNegative(value);
    if (clamped != amountG) {
        amountG = clamped;
        settingsChanged = 1;
    }
    if (cloth == nullptr) {
        return;
    }
    if (amountG > 0.0f) {
        cloth->setAmountG(amountG);
    }
    applyFlag(kClothFlagAmountG, amountG > 0.0f);
}

void FreeCloth::setTearAmount(float value) {
    const float clamped = freeClothClampNotNegative(value);
    if (clamped != tearAmount) {
        tearAmount = clamped;
        settingsChanged = 1;
    }
    if (cloth == nullptr) {
        return;
    }
    // The live cloth's flag decides, not the old field. Going from 0 to 0.5 finds the flag missing
    // and rebuilds with larger buffers; going from 0.5 to 0.8 only sends the factor 1.8.
    const bool tearingNow = (cloth->getFlags() & kClothFlagTearable) != 0;
    if ((tearAmount > 0.0f) != tearingNow) {
        createCloth();
    } else if (tearAmount > 0.0f) {
        cloth->setFactorAboveOneA(1.0f + tearAmount);
    }
}

void FreeCloth::setAmountH(float value) {
    const float clamped = freeClothClampNotNegative(value);
    if (clamped != amountH) {
        amountH = clamped;
        settingsChanged = 1;
    }
    if (cloth != nullptr && amountH > 0.0f) {
        cloth->setFactorAboveOneB(1.0f + amountH);
    }
}

void FreeCloth::setCoefficientI(float value) {
    const float clamped = freeClothClampUnit(value);
    if (clamped != coefficientI) {
        coefficientI = clamped;
        settingsChanged = 1;
    }
    if (cloth != nullptr) {
        cloth->setCoefficientI(coefficientI);
    }
}

void FreeCloth::setMesh(Mesh* value) {
    // A null mesh counts as id 0; if another mesh was in use, the cloth is destroyed and none is
    // made.
    const int32_t id = value != nullptr ? value->getInstanceId() : 0;
    if (id == meshInUse.instanceId) {
        return;
    }
    mesh.instanceId = id;
    createCloth();
}

// ---- live operations ----

void FreeCloth::applyForceAction(const Vector3& first, const Vector3& second, float value, int mode) {
    if (cloth == nullptr) {
        return;
    }
    if (sleptByEngine == 0) {
        cloth->wakeUp(kClothWakeCounter);
    }
    // The SDK call takes the centre before the direction, while this method receives the direction
    // first, so the two swap places here.
    const physicssdk::Vector3 centre = toSdkVector(second);
    const physicssdk::Vector3 direction = toSdkVector(first);
    cloth->applyInputC(&centre, &direction, value, static_cast<uint32_t>(mode));
}

void FreeCloth::pinToCollider(Collider* collider, bool secondFlag, bool firstFlag) {
    if (cloth == nullptr || collider == nullptr) {
        return;
    }
    if (physicssdk::PhysicsShape* shape = collider->getShape()) {
        // secondFlag alone gives 2, both give 3. The pin is not added to attachments, so it is
        // lost when a setter rebuilds the cloth.
        cloth->pinToShape(shape, (firstFlag ? kClothPinFirst : 0u) | (secondFlag ? kClothPinSecond : 0u));
        settingsChanged = 1;
    }
}

void FreeCloth::unpinFromCollider(Collider* collider) {
    if (cloth == nullptr || collider == nullptr) {
        return;
    }
    // A collider whose entity is missing or inactive is left alone, and settingsChanged stays as
    // it was.
    Entity* entity = collider->getEntity();
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    if (physicssdk::PhysicsShape* shape = collider->getLiveShape()) {
        cloth->detachFromShape(shape);
        settingsChanged = 1;
    }
}

// ---- transfers and registration ----

template <typename Kind> void FreeCloth::transfer(Kind& kind) {
    // The base fields go first, and tearAmount follows coefficientI although the class declares it
    // earlier. Data read by position depends on this order, so do not rearrange it to match the
    // header.
    ClothComponent::transfer(kind);
    transferObjectReferenceField(kind, mesh, "mesh", kFreeClothMeshTypeName);
    kind.transfer(coefficientE, "coefficientE");
    kind.transfer(creationValue, "creationValue");
    kind.transfer(amountF, "amountF");
    kind.transfer(amountG, "amountG");
    kind.transfer(amountH, "amountH");
    kind.transfer(coefficientI, "coefficientI");
    kind.transfer(tearAmount, "tearAmount");
    transferRecordArrayField(kind, attachments, "attachments", kClothAttachmentTypeName,
                             kClothAttachmentStoredBytes);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(FreeCloth, FreeCloth::kClassName);

void registerFreeClothClass() {
    // The new record names its base by id, so the base class is registered first; the lookup keeps
    // it from being registered twice.
    if (findClassRecord(ClothComponent::kClassId) == nullptr) {
        registerClothComponentClass();
    }
    addClassRecord(FreeCloth::kClassId, ClothComponent::kClassId, FreeCloth::kClassName,
                   static_cast<int32_t>(sizeof(FreeCloth)), createFreeClothObject, false);
}

} // namespace vireo
