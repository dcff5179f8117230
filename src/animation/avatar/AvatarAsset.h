#pragma once
// AvatarAsset (class 90): one avatar's constant data (an AvatarRootRecord and everything below it, in an
// arena of the asset's own), the byte size of that constant, the texts of the hashes it uses and the list
// of its users, who are sent kAvatarChangedMessage whenever the constant is replaced and when the asset
// goes away.
//
// Stored form: the named-asset fields, the constant's size, the constant (AvatarRecords.h), the name map
// (HashNameMapTransfers.h). A constant whose stored counts, indices or links are damaged (a truncated
// stream, nodes and identifiers of different counts, indices outside what they index, a parent cycle) is
// reported and dropped: the asset then has no constant, and every query answers its default.
//
// The human queries read the body map of the constant and the joint frames of the human's skeleton; an
// asset without constant or without human answers -1, 0, false, the identity, kDefaultAxisSign or a scale
// of 1, and its setters do nothing.

#include "animation/avatar/AvatarRecords.h"
#include "animation/binding/HashNameMap.h"
#include "animation/clips/BlobArena.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/NamedAsset.h"
#include "world/entities/UserList.h"

#include <cstdint>

namespace vireo {

extern const MessageIdentifier kAvatarChangedMessage;

inline constexpr Float4 kDefaultAxisSign{1.0f, 1.0f, 1.0f, 0.0f};
// Degrees to the radians the joint limits are kept in.
inline constexpr float kDofRangeScale = 3.14159265f / 180.0f;
inline constexpr float kSwingTwistReplacement = 0.0f;
inline constexpr uint32_t kAvatarArenaBlockSize = 4096;

class AvatarAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 90;
    static constexpr char kClassName[] = "Avatar";

    AvatarAsset(MemoryLabel label, ObjectCreationMode mode);
    // Tells every user, detaches them, and releases the name map and the arena with the constant.
    ~AvatarAsset() override;
    int32_t getClassId() const override { return kClassId; }
    static int32_t classId() { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Copies the constant under root into the arena as one image (root may lie in the arena itself), takes
    // a copy of names unless they are this asset's own, and tells the users.
    void installConstant(const AvatarRootRecord& root, const HashNameMap& names);
    // Rebuilds humanToAvatarNode by node identifiers when its count is not the human skeleton's node count.
    void refreshHumanNodeMap();

    bool hasConstant() const { return constant != nullptr; }
    bool hasRootNode() const { return constant != nullptr && constant->rootNodeIndex != -1; }
    void notifyUsersChanged(int unused);

    // ---- human queries ----
    bool isHuman() const;
    float getHumanScale() const;
    float getBodyBone5Length() const;
    float getBodyBone6Length() const;
    void setHumanParameter(int32_t index, float value);
    int32_t getBoneNodeIndex(int32_t bone) const;
    bool hasBoneRecord(int32_t bone) const;
    float getBoneLength(int32_t bone) const;
    Float4 getBonePreRotation(int32_t bone) const;
    Float4 getBonePostRotation(int32_t bone) const;
    // x, y, z of the frame's axis signs (w 0).
    Float4 getBoneAxisSign(int32_t bone) const;
    void setDofRange(int32_t dof, float minimumDegrees, float maximumDegrees);
    Float4 getBoneSwingRotation(int32_t bone, const Float4& a, const Float4& b) const;
    Float4 getBoneRotationFromDof(int32_t bone, const Float4& dof) const;

    // The human body map when the avatar is human, else null.
    const BodyMapDescription* getHuman() const;
    // The joint frame of a human bone, or null.
    JointFrame* findBoneJointFrame(int32_t bone) const;

    BlobArena arena;
    AvatarRootRecord* constant = nullptr;
    HashNameMap nameTable;
    uint32_t constantSize = 0;
    UserList users;

private:
    template <typename Kind> void transferConstant(Kind& kind);
    // Drops the constant read from damaged data, with a report naming the damage.
    void checkConstantAfterRead(bool streamFailed);
};

void registerAvatarAssetClass();
void registerAvatarAssetCallbacks();

} // namespace vireo
