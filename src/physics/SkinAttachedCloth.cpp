/*
 * Drives a cloth from skinned mesh vertices and puts the simulated result back into the same
 * streams. setSkinnedVertices folds the mesh vertices through vertexRemap into the simulated
 * arrays and gives them to the SDK as targets; writeBackSimulatedVertices unfolds them through the
 * same table, using the stream pointers and rotation the hand-over left behind, so those streams
 * must outlive the simulation step. A mesh change met off the main thread passes through a locked
 * pending list that completeSkinnedClothHandOvers empties. Separately, postUpdate turns root
 * motion into acceleration and fades the cloth by moving coefficientWeight towards its target.
 */
#include "physics/SkinAttachedCloth.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "physics/ClothScenePool.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkCloth.h"
#include "physics/sdk/SdkScenes.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/RecordArrayTransfer.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The byte stride of the simulated position and normal arrays handed to the SDK.
constexpr uint32_t kSkinClothVectorStride = sizeof(Vector3);
// A skin-attached cloth does not tear: its receive buffers hold the welded vertices and no more.
constexpr int kSkinClothCapacityFactor = 1;

Object* createSkinAttachedClothObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SkinAttachedCloth, label, label, mode);
}

bool skinClothFinite(float value) {
    return std::isfinite(value);
}

// The cloths whose hand-over off the main thread left them to be made anew, and the lock of the list.
Mutex& skinClothPendingLock() {
    // A function-local static is built on first use and its initialization is thread-safe, so the
    // first hand-over from a worker may be what creates the lock.
    static Mutex lock;
    return lock;
}
DynamicArray<SkinAttachedCloth*>& skinClothPendingList() {
    static DynamicArray<SkinAttachedCloth*> list(kMemLabelPhysicsSdk);
    return list;
}

// recreationPending admits a cloth to the list once at most, so the search can stop at the first
// match. Erasing during the loop is harmless because the function returns straight after.
void skinClothForgetPending(SkinAttachedCloth* cloth) {
    MutexLock hold(skinClothPendingLock());
    DynamicArray<SkinAttachedCloth*>& list = skinClothPendingList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == cloth) {
            list.erase(list.begin() + i);
            return;
        }
    }
}

// The pool job's write-back of one cloth, by its owner (the cloth's user data).
void skinClothWriteBack(void* owner) {
    // The cast from void* adjusts nothing, so the user data must have been stored as an Object
    // pointer. The class id is checked before the downcast because a cloth of another class may
    // arrive here too; it is left alone.
    auto* component = static_cast<Object*>(owner);
    if (component != nullptr && component->getClassId() == SkinAttachedCloth::kClassId) {
        static_cast<SkinAttachedCloth*>(component)->writeBackSimulatedVertices();
    }
}

// The stride counts bytes, not floats: index 3 at stride 40 reads at byte 120. The index is
// widened to size_t before the multiplication, so on a 64-bit platform a large stream does not
// wrap at 32 bits.
const Vector3* skinClothVectorAt(const float* stream, uint32_t index, uint32_t stride) {
    return reinterpret_cast<const Vector3*>(reinterpret_cast<const uint8_t*>(stream) +
                                            static_cast<size_t>(index) * stride);
}

Vector3* skinClothOutputAt(void* stream, uint32_t index, uint32_t stride) {
    return reinterpret_cast<Vector3*>(static_cast<uint8_t*>(stream) + static_cast<size_t>(index) * stride);
}

} // namespace

bool SkinVertexCoefficients::isFinite() const {
    return skinClothFinite(first) && skinClothFinite(second) && skinClothFinite(third) &&
           skinClothFinite(fourth);
}

// Four floats of 4 bytes make up the 16 of kSkinVertexCoefficientsStoredBytes, which is also the
// stride given to the SDK. A field added here has to change that constant and the struct together.
template <typename Kind> void SkinVertexCoefficients::transfer(Kind& kind) {
    kind.transfer(first, "first");
    kind.transfer(second, "second");
    kind.transfer(third, "third");
    kind.transfer(fourth, "fourth");
}

// The rotation starts as identity because only a hand-over computes it. The link needs its owner
// before onEnable puts it into the post-update list.
SkinAttachedCloth::SkinAttachedCloth(MemoryLabel label, ObjectCreationMode mode)
    : ClothComponent(label, mode), vertexCoefficients(kMemLabelPhysicsSdk) {
    skinToLocalRotation.setIdentity();
    postUpdateLink.owner = this;
}

// A pending cloth must leave the list before its memory goes, or completeSkinnedClothHandOvers
// would call into a destroyed object. The same holds for the post-update link, which points back
// to its owner.
SkinAttachedCloth::~SkinAttachedCloth() {
    if (isRecreationPending()) {
        skinClothForgetPending(this);
    }
    postUpdateLink.unlink();
}

void SkinAttachedCloth::reset() {
    ClothComponent::reset();
    worldMotionVelocityFactor = kClothDefaultA;
    worldMotionAccelerationFactor = 1.0f;
}

void SkinAttachedCloth::validate() {
    ClothComponent::validate();
    // Each factor is tested again inside, so one bad value does not cost the other its stored
    // setting.
    if (!skinClothFinite(worldMotionVelocityFactor) || !skinClothFinite(worldMotionAccelerationFactor)) {
        VIREO_REPORT(kSkinClothStoredFactorNotFinite, kDiagnosticError, getInstanceId());
        if (!skinClothFinite(worldMotionVelocityFactor)) {
            worldMotionVelocityFactor = kClothDefaultA;
        }
        if (!skinClothFinite(worldMotionAccelerationFactor)) {
            worldMotionAccelerationFactor = 1.0f;
        }
    }
    bool damaged = false;
    for (SkinVertexCoefficients& record : vertexCoefficients) {
        if (!record.isFinite()) {
            // One bad float replaces the whole record: (2, NaN, 0, 0) becomes (1, 0,
            // kClothDefaultA, 0). The report waits until after the loop, so a thousand damaged
            // records still give one message.
            record = SkinVertexCoefficients();
            damaged = true;
        }
    }
    if (damaged) {
        VIREO_REPORT(kSkinClothStoredCoefficientNotFinite, kDiagnosticError, getInstanceId());
    }
}

// ---- the renderer ----

SkinningRenderer* SkinAttachedCloth::findRenderer() const {
    // The renderer is looked up on each call and not cached, so a replaced or removed component is
    // noticed. Callers must cope with null, which also covers a component without an entity.
    Entity* entity = getEntity();
    return entity != nullptr
               ? static_cast<SkinningRenderer*>(entity->findComponentDerivedFrom(SkinningRenderer::kClassId))
               : nullptr;
}

Transform* SkinAttachedCloth::rootTransform() const {
    SkinningRenderer* renderer = findRenderer();
    return renderer != nullptr ? renderer->getRootTransform() : nullptr;
}

// With no root the origin stands in. As long as the root stays absent, successive positions are
// equal and the motion terms come out as zero.
Vector3 SkinAttachedCloth::rootWorldPosition() const {
    Transform* root = rootTransform();
    return root != nullptr ? root->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

// Attaching overwrites whatever cloth the renderer held, so the last one wins. Detaching is
// conditional so that a cloth being switched off cannot disconnect another that has since taken
// its place.
void SkinAttachedCloth::attachToRenderer(bool attach) {
    SkinningRenderer* renderer = findRenderer();
    if (renderer == nullptr) {
        return;
    }
    if (attach) {
        renderer->attachedCloth = this;
    } else if (renderer->attachedCloth == this) {
        renderer->attachedCloth = nullptr;
    }
}

// ---- enabling ----

void SkinAttachedCloth::setEnabled(bool value) {
    if (value == isEnabled()) {
        return;
    }
    ClothComponent::setEnabled(value);
    if (!value) {
        attachToRenderer(false);
        return;
    }
    // The next hand-over will place the particles on the skinned pose instead of leaving them
    // where they were when the cloth was switched off.
    firstHandOver = 1;
    coefficientWeight = 0.0f;
    targetCoefficientWeight = 1.0f;
    weightBlendDuration = kSkinBlendDuration;
    attachToRenderer(true);
    // The motion history restarts here. Otherwise the distance the root travelled while disabled
    // would be taken for the movement of a single frame and give a huge acceleration.
    previousPosition = rootWorldPosition();
    previousRelativeVelocity = {0.0f, 0.0f, 0.0f};
}

void SkinAttachedCloth::onEnable() {
    // Without a list the link stays out, and neither the root's motion nor the weight blend is
    // processed.
    if (ComponentUpdateList* list = getPostUpdateComponentList()) {
        list->add(&postUpdateLink, kSkinClothPostUpdateOrder);
    }
}

void SkinAttachedCloth::onDisable() {
    postUpdateLink.unlink();
}

// Reversing during a blend carries on from the current weight, so nothing jumps. Since duration is
// the time for the full range, going from 0.5 to 0 takes half of it.
void SkinAttachedCloth::setActive(bool on, float duration) {
    if (on) {
        if (!isEnabled()) {
            setEnabled(true);
        }
        targetCoefficientWeight = 1.0f;
    } else {
        targetCoefficientWeight = 0.0f;
    }
    // Has to follow setEnabled, which puts weightBlendDuration back to kSkinBlendDuration and
    // would discard the caller's value.
    weightBlendDuration = duration;
}

// ---- creation ----

bool SkinAttachedCloth::createCloth() {
    // The old cloth goes first, even if no new one can be made. destroyCloth also clears the
    // renderer's pointer to this component, which is why it is set again further down.
    destroyCloth();
    SkinningRenderer* renderer = findRenderer();
    Mesh* source = renderer != nullptr ? renderer->getMesh() : nullptr;
    if (source == nullptr) {
        return false;
    }
    previousPosition = rootWorldPosition();
    previousRelativeVelocity = {0.0f, 0.0f, 0.0f};
    renderer->attachedCloth = this;
    // clothMatchesRenderer compares this id with the renderer's current mesh to decide whether the
    // cloth must be made anew.
    mesh.instanceId = source->getInstanceId();
    // A failed extraction leaves empty buffers, which the SDK refuses below.
    rebuildVertexChannels(false, true, kSkinClothCapacityFactor);
    physicssdk::ClothDescriptor descriptor;
    fillDescriptor(descriptor, false);
    descriptor.flags |= kClothFlagPausedSecond;
    scene = pickClothScene();
    cloth = scene != nullptr ? scene->createCloth(descriptor) : nullptr;
    // On failure, whether for lack of a scene or by the SDK's refusal, no cloth holds the mesh
    // that fillDescriptor supplied, so it is released here.
    if (cloth == nullptr && descriptor.mesh != nullptr) {
        releaseEngineClothMesh(const_cast<physicssdk::PhysicsClothMesh*>(descriptor.mesh));
    }
    // Runs after a failure as well: the records are still fitted to simulatedVertexCount, and the
    // SDK call is skipped when there is no cloth.
    applyVertexCoefficients();
    forgetSkinOutputs();
    return cloth != nullptr;
}

void SkinAttachedCloth::destroyCloth() {
    ClothComponent::destroyCloth();
    forgetSkinOutputs();
    if (getEntity() != nullptr) {
        attachToRenderer(false);
    }
}

// A null skinPositionsOut is what makes writeBackSimulatedVertices do nothing, so clearing these
// pointers keeps a rebuilt cloth from writing into streams of the old mesh.
void SkinAttachedCloth::forgetSkinOutputs() {
    skinPositionsOut = nullptr;
    skinNormalsOut = nullptr;
    skinTangentsOut = nullptr;
    outputStride = 0;
}

// ---- coefficients ----

void SkinAttachedCloth::setVertexCoefficients(const SkinVertexCoefficients* records) {
    if (records != nullptr && !vertexCoefficients.empty()) {
        std::memcpy(vertexCoefficients.data(), records,
                    vertexCoefficients.size() * sizeof(SkinVertexCoefficients));
    }
    applyVertexCoefficients();
}

void SkinAttachedCloth::applyVertexCoefficients() {
    // Existing records keep their index, new ones get the defaults and surplus ones are dropped:
    // 100 records for 80 simulated vertices lose the last 20.
    vertexCoefficients.resize(simulatedVertexCount, SkinVertexCoefficients());
    if (cloth == nullptr) {
        return;
    }
    // The exact comparison works because the blend clamps onto its target, so a finished fade-in
    // lands on 1 and needs no copy.
    if (coefficientWeight == 1.0f) {
        cloth->setVertexCoefficients(vertexCoefficients.data(), kSkinVertexCoefficientsStoredBytes);
        return;
    }
    // The scaling is done on a copy because the stored values must stay unweighted; scaling them
    // in place would compound from frame to frame. A first of 2 at weight 0.25 is sent as 0.5.
    DynamicArray<SkinVertexCoefficients> weighted = vertexCoefficients;
    for (SkinVertexCoefficients& record : weighted) {
        record.first *= coefficientWeight;
    }
    cloth->setVertexCoefficients(weighted.data(), kSkinVertexCoefficientsStoredBytes);
}

// ---- per frame ----

void SkinAttachedCloth::postUpdate() {
    // The blend runs even without a cloth, so a fade-out still ends in the component being
    // disabled.
    if (cloth != nullptr) {
        applyWorldMotionAcceleration();
    }
    blendCoefficientWeight();
}

void SkinAttachedCloth::applyWorldMotionAcceleration() {
    Vector3 acceleration = constantAcceleration + drawClothJitter(getClothRandom(), jitterAcceleration);
    const TimeManager* time = getTimeManager();
    const float inverseDelta = time != nullptr ? time->getInverseDeltaTime() : 0.0f;
    const Vector3 position = rootWorldPosition();
    // The negated velocity of the root: the air the cloth moves through.
    const Vector3 relative = (previousPosition - position) * inverseDelta;
    // Multiplying the vector by its own length makes the drag quadratic. If a resting root moves
    // 0.1 along x in 0.05 s, inverseDelta is 20 and relative.x is -2, so this adds -4 times the
    // velocity factor. The next term subtracts (0 + 2) * 20 = 40 times the acceleration factor.
    // Both push against the motion.
    acceleration = acceleration + relative * lengthVector3(relative) * worldMotionVelocityFactor;
    acceleration =
        acceleration - (previousRelativeVelocity - relative) * inverseDelta * worldMotionAccelerationFactor;
    // Stored only after use, since both terms need the previous frame's values.
    previousPosition = position;
    previousRelativeVelocity = relative;
    cloth->setAcceleration(acceleration.x, acceleration.y, acceleration.z);
}

void SkinAttachedCloth::blendCoefficientWeight() {
    if (coefficientWeight != targetCoefficientWeight) {
        const TimeManager* time = getTimeManager();
        const float delta = time != nullptr ? time->getDeltaTime() : 0.0f;
        // Written as a negated comparison so that NaN also takes the jump and never reaches the
        // division.
        if (!(weightBlendDuration > 0.0f)) {
            coefficientWeight = targetCoefficientWeight;
        } else {
            // With a duration of 2 s and frames of 0.5 s the step is 0.25, so the weight goes 0,
            // 0.25, 0.5, 0.75, 1. The clamp stops a long frame from overshooting and lets the
            // inequality above become false.
            const float step = delta / weightBlendDuration;
            coefficientWeight = coefficientWeight < targetCoefficientWeight
                                    ? std::min(coefficientWeight + step, targetCoefficientWeight)
                                    : std::max(coefficientWeight - step, targetCoefficientWeight);
        }
        applyVertexCoefficients();
    }
    // Also when the weight was 0 already as the blend towards 0 was asked for.
    if (coefficientWeight == 0.0f && targetCoefficientWeight == 0.0f) {
        setEnabled(false);
    }
}

// ---- the hand-over of skinned vertices ----

bool SkinAttachedCloth::clothMatchesRenderer() {
    // The vertex count is compared as well as the id, because the same mesh object may have been
    // given other vertices, and vertexRemap has one entry per mesh vertex.
    SkinningRenderer* renderer = findRenderer();
    Mesh* current = renderer != nullptr ? renderer->getMesh() : nullptr;
    return current != nullptr && current->getInstanceId() == mesh.instanceId &&
           static_cast<size_t>(current->getVertexCount()) == vertexRemap.size();
}

const float* SkinAttachedCloth::setSkinnedVertices(const float* positions, const float* normals,
                                                   void* tangents, uint32_t strideBytes) {
    if (!clothMatchesRenderer()) {
        if (!isMainThread()) {
            // Left for the main thread: no write-back into streams the old cloth does not fit.
            forgetSkinOutputs();
            // The four pending values are written under the lock that
            // completeSkinnedClothHandOvers reads them under, so it cannot see a mixture of two
            // hand-overs.
            MutexLock hold(skinClothPendingLock());
            pendingPositions = positions;
            pendingNormals = normals;
            pendingTangents = tangents;
            pendingStride = strideBytes;
            // Only the change from 0 to 1 adds the cloth to the list. A second hand-over before
            // completion just replaces the streams, so the newest ones are used.
            if (recreationPending.exchange(1, std::memory_order_acq_rel) == 0) {
                skinClothPendingList().pushBack(this);
            }
            return positions;
        }
        createCloth();
    }
    return takeSkinnedVertices(positions, normals, tangents, strideBytes);
}

const float* SkinAttachedCloth::takeSkinnedVertices(const float* positions, const float* normals,
                                                    void* tangents, uint32_t strideBytes) {
    if (positions == nullptr) {
        return positions;
    }
    Transform* root = rootTransform();
    const Quaternion rotation =
        root != nullptr ? root->getWorldRotation() : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    // Negating x, y and z gives the conjugate, which undoes a unit rotation. With the root turned
    // 90 degrees about z, a vector along y is turned back to x. The matrix is kept for the
    // write-back; the targets themselves are passed on unturned.
    quaternionToMatrix3x3(Quaternion{-rotation.x, -rotation.y, -rotation.z, rotation.w}, skinToLocalRotation);
    const uint32_t count = static_cast<uint32_t>(vertexRemap.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t target = vertexRemap[i];
        if (target >= simulatedPositions.size()) {
            continue;
        }
        // Welded mesh vertices share a target and the last one wins: with a remap of {0, 1, 0},
        // vertex 2 overwrites what vertex 0 stored. The write-back then gives both the same
        // simulated position.
        simulatedPositions[target] = *skinClothVectorAt(positions, i, strideBytes);
        if (normals != nullptr && target < simulatedNormals.size()) {
            simulatedNormals[target] = *skinClothVectorAt(normals, i, strideBytes);
        }
    }
    if (cloth != nullptr && !simulatedPositions.empty()) {
        if (firstHandOver != 0) {
            firstHandOver = 0;
            cloth->setParticlePositions(simulatedPositions.data(), kSkinClothVectorStride);
        }
        cloth->setTargetPositions(simulatedPositions.data(), kSkinClothVectorStride);
        if (normals != nullptr && !simulatedNormals.empty()) {
            cloth->setTargetNormals(simulatedNormals.data(), kSkinClothVectorStride);
        }
    }
    // Remembered last, after any createCloth call in setSkinnedVertices, because creating a cloth
    // clears these pointers.
    skinPositionsOut = const_cast<float*>(positions);
    skinNormalsOut = const_cast<float*>(normals);
    skinTangentsOut = tangents;
    outputStride = strideBytes;
    return positions;
}

void completeSkinnedClothHandOvers() {
    // Taken out under the lock; the list keeps its own storage and label (a worker may append to it).
    DynamicArray<SkinAttachedCloth*> pending(kMemLabelTemp);
    {
        MutexLock hold(skinClothPendingLock());
        DynamicArray<SkinAttachedCloth*>& list = skinClothPendingList();
        for (SkinAttachedCloth* cloth : list) {
            pending.pushBack(cloth);
        }
        list.clear();
    }
    for (SkinAttachedCloth* cloth : pending) {
        const float* positions = nullptr;
        const float* normals = nullptr;
        void* tangents = nullptr;
        uint32_t stride = 0;
        {
            MutexLock hold(skinClothPendingLock());
            // The flag is cleared under the lock, together with reading the streams, so a later
            // hand-over can list the cloth again. The lock is released before setSkinnedVertices,
            // so workers need not wait while a cloth is built.
            cloth->recreationPending.store(0, std::memory_order_release);
            positions = cloth->pendingPositions;
            normals = cloth->pendingNormals;
            tangents = cloth->pendingTangents;
            stride = cloth->pendingStride;
        }
        cloth->setSkinnedVertices(positions, normals, tangents, stride);
    }
}

// ---- the write-back ----

void SkinAttachedCloth::writeBackSimulatedVertices() {
    if (skinPositionsOut == nullptr) {
        return;
    }
    // The smaller of the two counts keeps the loop inside the array. The turning happens in place
    // and before the copying, so a simulated vertex shared by several mesh vertices is turned once
    // and not once per copy.
    const size_t simulated = std::min<size_t>(simulatedVertexCount, simulatedPositions.size());
    for (size_t k = 0; k < simulated; ++k) {
        Vector3 turned;
        simulatedPositions[k] = skinToLocalRotation.multiplyVector3(turned, simulatedPositions[k]);
        if (k < simulatedNormals.size()) {
            simulatedNormals[k] = skinToLocalRotation.multiplyVector3(turned, simulatedNormals[k]);
        }
    }
    const uint32_t count = static_cast<uint32_t>(vertexRemap.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t source = vertexRemap[i];
        // A mesh vertex without a simulated counterpart is skipped and keeps its skinned position
        // and normal.
        if (source >= simulatedPositions.size()) {
            continue;
        }
        *skinClothOutputAt(skinPositionsOut, i, outputStride) = simulatedPositions[source];
        if (skinNormalsOut != nullptr && source < simulatedNormals.size()) {
            *skinClothOutputAt(skinNormalsOut, i, outputStride) = simulatedNormals[source];
        }
    }
    // Tangents are not simulated; each mesh vertex's own skinned tangent is turned in place, so
    // every write-back relies on freshly skinned ones. Only a Vector3 is rewritten at each step,
    // leaving any further bytes of the stride as they were.
    if (skinTangentsOut != nullptr) {
        for (uint32_t i = 0; i < count; ++i) {
            Vector3* tangent = skinClothOutputAt(skinTangentsOut, i, outputStride);
            Vector3 turned;
            *tangent = skinToLocalRotation.multiplyVector3(turned, *tangent);
        }
    }
}

// ---- stored form ----

template <typename Kind> void SkinAttachedCloth::transfer(Kind& kind) {
    // The blend weight, its target and the motion history are not stored; they are runtime state
    // that setEnabled starts afresh.
    ClothComponent::transfer(kind);
    kind.transfer(worldMotionVelocityFactor, "worldMotionVelocityFactor");
    kind.transfer(worldMotionAccelerationFactor, "worldMotionAccelerationFactor");
    transferRecordArrayField(kind, vertexCoefficients, "vertexCoefficients", "SkinVertexCoefficients",
                             kSkinVertexCoefficientsStoredBytes);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SkinAttachedCloth, SkinAttachedCloth::kClassName);

void registerSkinAttachedClothClass() {
    // The base record has to exist first because addClassRecord names it as the parent. The check
    // keeps the base from being registered twice.
    if (findClassRecord(ClothComponent::kClassId) == nullptr) {
        registerClothComponentClass();
    }
    addClassRecord(SkinAttachedCloth::kClassId, ClothComponent::kClassId, SkinAttachedCloth::kClassName,
                   static_cast<int32_t>(sizeof(SkinAttachedCloth)), createSkinAttachedClothObject, false);
    setClothWriteBackFunction(skinClothWriteBack);
}

} // namespace vireo
