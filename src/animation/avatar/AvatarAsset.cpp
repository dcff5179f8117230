/*
 * Holds an avatar's constant data, reads and writes its stored form, and answers questions about
 * the human bones in it. The constant is one record tree living in the asset's arena, so resetting
 * the arena ends the constant and each pointer handed out into it. Reading checks the record
 * afterwards and drops it when damaged; installConstant replaces it with a compact copy and tells
 * the users. The bone queries go through getHuman, getBoneNodeIndex and findBoneJointFrame in
 * turn, and fall back to neutral values when one of them finds nothing.
 */
#include "animation/avatar/AvatarAsset.h"

#include "animation/avatar/HashNameMapTransfers.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/avatar/HumanChannelNames.h"
#include "animation/avatar/JointRotation.h"
#include "animation/clips/BlobFields.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"

#include <cstring>
#include <type_traits>

namespace vireo {

const MessageIdentifier kAvatarChangedMessage("OnAvatarChanged", kMessageDefaultFlags, kMessageParameterNone);

namespace {

constexpr char kAvatarConstantSizeName[] = "constantSize";
constexpr char kAvatarConstantName[] = "constant";
constexpr char kAvatarNameTableName[] = "nameTable";
// A stored constant size sizes the first arena block only when the stream could have described that much:
// an image holds at most this many bytes per stored byte.
constexpr uint64_t kAvatarImageBytesPerStoredByte = 4;

} // namespace

AvatarAsset::AvatarAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), users(this, kMemLabelScriptHandlers) {
    arena.minimumBlockSize = kAvatarArenaBlockSize;
}

AvatarAsset::~AvatarAsset() {
    // The message goes out first, while the constant and name table still exist for whoever
    // handles it.
    users.notifyUsers(kAvatarChangedMessage);
    users.clear();
    nameTable.clear();
    // The record belongs to the arena and is not deleted by itself; the pointer is cleared before
    // its memory goes.
    constant = nullptr;
    arena.reset();
}

Object* AvatarAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AvatarAsset, label, label, mode);
}

// ---- stored form ----

template <typename Kind> void AvatarAsset::transferConstant(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        // Describing the type needs only the layout, so an empty record is walked and the asset's
        // own constant and arena stay untouched.
        AvatarRootRecord scratch;
        BlobArena spare;
        kind.beginNode(kAvatarConstantName, kAvatarRootRecordTypeName, &scratch, 0);
        transferAvatarRootRecord(kind, scratch, spare);
        kind.endNode();
    } else {
        // This also runs when writing, so an asset without a constant stores a freshly created
        // record.
        if (constant == nullptr) {
            constant = createAvatarRootRecord(arena);
        }
        AvatarRootRecord scratch;
        BlobArena spare;
        // If no record could be created, the data still passes through a scratch one. The stream
        // then moves on by the right amount and the name table after it is read from its proper
        // place.
        AvatarRootRecord& target = constant != nullptr ? *constant : scratch;
        AnimationAllocator& allocator = constant != nullptr ? static_cast<AnimationAllocator&>(arena) : spare;
        if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            // Converted data may lack this field; the record then keeps the contents it already
            // had.
            if (kind.beginField(kAvatarConstantName, kAvatarRootRecordTypeName, nullptr, true) !=
                kFieldMissing) {
                transferAvatarRootRecord(kind, target, allocator);
                kind.endField();
            }
        } else {
            transferAvatarRootRecord(kind, target, allocator);
        }
    }
}

template <typename Kind> void AvatarAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    // The remapper is done after the base class.
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // The constant holds no object references.
        return;
    } else {
        if constexpr (Kind::kIsWriting) {
            clipTransferValue(kind, constantSize);
        } else {
            kind.transfer(constantSize, kAvatarConstantSizeName);
        }
        if constexpr (Kind::kIsReading) {
            // Reserving must come before transferConstant, which allocates the record from the
            // arena. The test for null keeps an arena already in use as it is.
            if (constant == nullptr && constantSize != 0) {
                bool plausible = true;
                if constexpr (kIsStreamReadKind<Kind>) {
                    // With 1000 bytes left, a size up to 4000 is reserved in advance. A larger one
                    // does not end the read; the arena just starts without that block.
                    plausible = constantSize <= kAvatarImageBytesPerStoredByte * kind.cursor.remainingBytes();
                } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
                    plausible = constantSize <= kAvatarImageBytesPerStoredByte * kind.objectSize;
                }
                if (plausible) {
                    arena.reserve(constantSize);
                }
            }
        }
        transferConstant(kind);
        // The stored order is size, constant, name table, and reading has to follow it.
        transferHashNameMap(kind, nameTable, kAvatarNameTableName);
        if constexpr (kIsStreamReadKind<Kind>) {
            // Runs after the name table too, so a stream that fails there also costs the asset its
            // constant.
            checkConstantAfterRead(kind.cursor.hasFailed());
        } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
            checkConstantAfterRead(kind.hasFailed());
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AvatarAsset, AvatarAsset::kClassName);

// Leaves the asset either with a constant that passed the check or with none, in which case the
// human queries give their neutral answers. The name table is kept. A failed stream is reported
// without looking into the half-read record.
void AvatarAsset::checkConstantAfterRead(bool streamFailed) {
    if (constant == nullptr) {
        return;
    }
    const char* damage = streamFailed ? "Avatar constant: the stored data ended early or is damaged"
                                      : findAvatarRecordDamage(*constant);
    if (damage == nullptr) {
        return;
    }
    VIREO_REPORT_ERROR(damage);
    constant = nullptr;
    constantSize = 0;
    arena.reset();
}

// ---- constant ----

void AvatarAsset::installConstant(const AvatarRootRecord& root, const HashNameMap& names) {
    // The image is made before the arena is reset, so a root inside this arena survives until copied.
    BlobArena staging;
    uint32_t size = 0;
    const AvatarRootRecord* image = buildAvatarRootRecordImage(root, staging, size);
    arena.reset();
    constant = nullptr;
    constantSize = 0;
    // When the image or its copy can't be made, the asset is left without a constant; the names
    // are still replaced and the users still told.
    if (image != nullptr) {
        arena.reserve(size);
        void* copy = arena.allocate(size, 16);
        if (copy != nullptr) {
            // One copy of size bytes moves the whole tree, which works only because the image is a
            // single block that does not depend on its own address.
            std::memcpy(copy, image, size);
            constant = static_cast<AvatarRootRecord*>(copy);
            constantSize = size;
        }
    }
    // A caller may pass this asset's own table, which then simply stays.
    if (&names != &nameTable) {
        nameTable.assign(names);
    }
    users.notifyUsers(kAvatarChangedMessage);
}

// Fills, for each node of the human skeleton, the index of the avatar skeleton's node with the
// same identifier.
void AvatarAsset::refreshHumanNodeMap() {
    const BodyMapDescription* human = getHuman();
    if (human == nullptr) {
        return;
    }
    const SkeletonBlob* humanSkeleton = human->skeleton.get();
    // Only the count is compared: a map of the right length is taken as filled and is not
    // recomputed.
    if (constant->humanToAvatarNode.count == humanSkeleton->nodeCount) {
        return;
    }
    if (!resizeOffsetArray(constant->humanToAvatarNode, humanSkeleton->nodeCount, arena, true)) {
        return;
    }
    for (uint32_t i = 0; i < humanSkeleton->nodeCount; ++i) {
        constant->humanToAvatarNode[i] =
            findSkeletonNodeById(constant->skeleton.get(), humanSkeleton->nodeIds.get()[i]);
    }
}

void AvatarAsset::notifyUsersChanged(int) {
    users.notifyUsers(kAvatarChangedMessage);
}

// ---- human queries ----

const BodyMapDescription* AvatarAsset::getHuman() const {
    if (constant == nullptr) {
        return nullptr;
    }
    const BodyMapDescription* human = constant->human.get();
    if (human == nullptr) {
        return nullptr;
    }
    const SkeletonBlob* skeleton = human->skeleton.get();
    return skeleton != nullptr && skeleton->nodeCount != 0 ? human : nullptr;
}

bool AvatarAsset::isHuman() const {
    return getHuman() != nullptr;
}

float AvatarAsset::getHumanScale() const {
    const BodyMapDescription* human = getHuman();
    return human != nullptr ? human->scale : 1.0f;
}

float AvatarAsset::getBodyBone5Length() const {
    const JointFrame* frame = findBoneJointFrame(kBoneFootLeft);
    return frame != nullptr ? frame->length : 0.0f;
}

float AvatarAsset::getBodyBone6Length() const {
    const JointFrame* frame = findBoneJointFrame(kBoneFootRight);
    return frame != nullptr ? frame->length : 0.0f;
}

// Needs only the human part, not a skeleton as getHuman does. The value is changed in place and no
// message is sent.
void AvatarAsset::setHumanParameter(int32_t index, float value) {
    if (constant == nullptr || !constant->human.isSet() || index < 0 ||
        index >= static_cast<int32_t>(kHumanParameterCount)) {
        return;
    }
    constant->human.get()->parameters[index] = value;
}

// Maps a human bone number to a node of the human skeleton. Bone 30 is entry 30 - 24 = 6 of the
// first hand, bone 40 is entry 40 - 39 = 1 of the second. A hand that isn't set gives -1. The
// stored entry is returned unchecked; findBoneJointFrame tests it against the node count.
int32_t AvatarAsset::getBoneNodeIndex(int32_t bone) const {
    const BodyMapDescription* human = getHuman();
    if (bone < 0 || human == nullptr) {
        return -1;
    }
    if (bone < kHumanFirstHandBone) {
        return human->boneNodeIndex[bone];
    }
    if (bone < kHumanSecondHandBone) {
        return human->firstHand.isSet() ? human->firstHand.get()->nodeIndex[bone - kHumanFirstHandBone] : -1;
    }
    if (bone < kHumanBoneCount) {
        return human->secondHand.isSet() ? human->secondHand.get()->nodeIndex[bone - kHumanSecondHandBone]
                                         : -1;
    }
    return -1;
}

// Covers body bones only; hand bones give false.
bool AvatarAsset::hasBoneRecord(int32_t bone) const {
    const BodyMapDescription* human = getHuman();
    return human != nullptr && bone >= 0 && bone < kHumanBodyBoneCount && human->boneRecordIndex[bone] != -1;
}

// Follows bone to node to frame and checks both stored indexes against their counts. The frame is
// writable although the method is const, and setDofRange changes limits through it. The pointer
// lasts until the constant is replaced or dropped.
JointFrame* AvatarAsset::findBoneJointFrame(int32_t bone) const {
    const int32_t node = getBoneNodeIndex(bone);
    if (node < 0) {
        return nullptr;
    }
    // A node that isn't negative means getHuman succeeded just before, so its result needs no
    // test.
    const SkeletonBlob* skeleton = getHuman()->skeleton.get();
    if (static_cast<uint32_t>(node) >= skeleton->nodeCount) {
        return nullptr;
    }
    const int32_t frame = skeleton->nodes.get()[node].frameIndex;
    if (frame < 0 || static_cast<uint32_t>(frame) >= skeleton->frameCount) {
        return nullptr;
    }
    return &skeleton->frames.get()[frame];
}

float AvatarAsset::getBoneLength(int32_t bone) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    return frame != nullptr ? frame->length : 0.0f;
}

Float4 AvatarAsset::getBonePreRotation(int32_t bone) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    return normalizeQuaternionFast(frame != nullptr ? frame->preRotation : kBlobIdentityRotation);
}

Float4 AvatarAsset::getBonePostRotation(int32_t bone) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    return normalizeQuaternionFast(frame != nullptr ? frame->postRotation : kBlobIdentityRotation);
}

Float4 AvatarAsset::getBoneAxisSign(int32_t bone) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    return frame != nullptr ? Float4{frame->axisSign.x, frame->axisSign.y, frame->axisSign.z, 0.0f}
                            : kDefaultAxisSign;
}

// Finds the bone of the dof, then the axis by asking which one maps back to the same dof. The
// limit is stored times kDofRangeScale, not in plain degrees. An unknown dof or a bone without a
// frame changes nothing, and users are not notified.
void AvatarAsset::setDofRange(int32_t dof, float minimumDegrees, float maximumDegrees) {
    const int32_t bone = boneIndexOfDof(dof);
    if (bone == -1) {
        return;
    }
    JointFrame* frame = findBoneJointFrame(bone);
    if (frame == nullptr) {
        return;
    }
    // Indexing by axis relies on x, y and z standing next to each other in the limit vectors.
    float* minimum = &frame->limit.minimum.x;
    float* maximum = &frame->limit.maximum.x;
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (dofIndexOfBoneAxis(bone, axis) == dof) {
            minimum[axis] = minimumDegrees * kDofRangeScale;
            maximum[axis] = maximumDegrees * kDofRangeScale;
            return;
        }
    }
}

Float4 AvatarAsset::getBoneSwingRotation(int32_t bone, const Float4& a, const Float4& b) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    if (frame == nullptr) {
        return kBlobIdentityRotation;
    }
    // The rotation of b relative to a; for equal unit rotations it is the identity.
    const Float4 relative = normalizeQuaternionFast(quaternionProduct4(b, quaternionConjugate(a)));
    Float4 dof = jointRotationToDof(*frame, relative);
    // Overwriting x discards the twist that was measured, so only the swing about y and z goes
    // back into a rotation.
    dof.x = kSwingTwistReplacement;
    // a (x) swing (x) post, the right factor applied first.
    const Float4 swing = jointDofToRotation(*frame, dof);
    return normalizeQuaternionFast(quaternionProduct4(quaternionProduct4(frame->postRotation, swing), a));
}

// Maps the dof values through the bone's limits to angles, takes their half-angle tangents,
// applies the frame's axis signs and composes twist and swing. The frame's preRotation and
// postRotation are not applied, and dof.w is ignored.
Float4 AvatarAsset::getBoneRotationFromDof(int32_t bone, const Float4& dof) const {
    const JointFrame* frame = findBoneJointFrame(bone);
    if (frame == nullptr) {
        return kBlobIdentityRotation;
    }
    const Float4 v{dof.x, dof.y, dof.z, 0.0f};
    const Float4 tangents = halfAngleTangent4(mapDofThroughLimits(frame->limit, v));
    const Float4 sgn = jointAxisSigns(*frame);
    return composeTwistSwing(Float4{sgn.x * tangents.x, sgn.y * tangents.y, sgn.z * tangents.z, 0.0f});
}

// ---- class ----

void registerAvatarAssetClass() {
    // The base class has to be known before a class derived from it is added; the test avoids
    // registering it twice.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(AvatarAsset::kClassId, NamedAsset::kClassId, AvatarAsset::kClassName,
                   static_cast<int32_t>(sizeof(AvatarAsset)), &AvatarAsset::create, false);
}

namespace {
// The name lists built here are released in avatarModuleShutdown.
void avatarModuleInitialize() {
    buildHumanNameLists();
    initHumanChannelTables();
}
void avatarModuleShutdown() {
    releaseHumanNameLists();
}
} // namespace

// Only hands over the functions; the class record is added when registerAvatarAssetClass is
// called.
void registerAvatarAssetCallbacks() {
    registerClassCallbacks(AvatarAsset::kClassId, registerAvatarAssetClass, avatarModuleInitialize, nullptr,
                           avatarModuleShutdown);
}

} // namespace vireo
