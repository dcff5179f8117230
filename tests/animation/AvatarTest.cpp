// Covers avatars: a human avatar built from a twenty-bone test hierarchy (skeleton, node identifiers by
// bone path, the body map and its node maps, joint frame lengths) stored and loaded back byte for byte in
// the stream, swapped-stream and converting kinds, with the type tree and the reference remap walked; the
// human bone queries of the built avatar against the catalogue; damaged stored constants (counts that
// disagree, parent, frame and node-map indices out of range, a parent cycle, truncation) reported and
// dropped; the builder's failures; a generic avatar with and without a root-motion bone; the image copy;
// the motion binding table of two clips (slots, constant channels, per-clip maps checked against the
// test's own matching by path hash and their recorded least and greatest entries, layer masks,
// parameters) and its transform bindings bound to the avatar's skeleton transforms, a clip whose constant
// values end early, a destroyed bound transform, one notice per run of changed values of a target, the
// flattened value set, a skinned mesh object placed by its root bone in the flattened binding, and a
// bound skeleton whose parent links loop or leave the skeleton.
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HashNameMapTransfers.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/motion/BoundTransforms.h"
#include "animation/motion/BoundValueSet.h"
#include "animation/motion/MotionBindingTable.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "render/Renderer.h"
#include "serialize/PagedSources.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/EntityTestWorld.h"
#include "support/HumanoidTestAvatar.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "world/AnimationBindingRegistry.h"
#include "world/Transform.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

class AvatarTest : public HumanoidTestAvatar {};

std::vector<uint8_t> avatarTestBytes(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool avatarTestRead(AvatarAsset& asset, DynamicArray<uint8_t>& bytes, bool swapped) {
    ByteArrayPagedInput source(&bytes);
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        asset.transferStreamReadSwapped(reader);
        reader.cursor.close();
        return asset.hasConstant();
    }
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    asset.transferStreamRead(reader);
    reader.cursor.close();
    return asset.hasConstant();
}

TEST_F(AvatarTest, AHumanAvatarBuiltFromTwentyBonesHasItsSkeletonBodyMapAndNames) {
    AvatarAsset* asset = buildHuman();
    ASSERT_TRUE(asset->hasConstant());
    const SkeletonBlob* skeleton = asset->constant->skeleton.get();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->nodeCount, 20u);
    // Node identifiers hash the bone paths below the root; the root itself is the empty path.
    EXPECT_EQ(skeleton->nodeIds.get()[0], 0u);
    EXPECT_EQ(nodeOf(*asset, "hips/spine/chest/collar.L/arm.L/forearm.L/hand.L"), 15);
    EXPECT_EQ(skeleton->nodes.get()[15].parentIndex, 14);
    ASSERT_NE(asset->nameTable.find(crc32OfString("hips/thigh.R/shin.R")), nullptr);
    EXPECT_STREQ(asset->nameTable.find(crc32OfString("hips/thigh.R/shin.R"))->c_str(), "hips/thigh.R/shin.R");
    // The bone name hashes hold each bone's own name.
    ASSERT_EQ(asset->constant->extraWords.count, 20u);
    EXPECT_EQ(asset->constant->extraWords[7], crc32OfString("foot.R"));
    EXPECT_TRUE(asset->isHuman());
    EXPECT_FALSE(asset->hasRootNode());
    // Human node 0 stands for the pelvis' parent; the human nodes map back to the avatar nodes.
    const BodyMapDescription* human = asset->getHuman();
    const int32_t pelvis = asset->getBoneNodeIndex(kBonePelvis);
    ASSERT_GT(pelvis, 0);
    EXPECT_EQ(asset->constant->humanToAvatarNode[0], 0);
    EXPECT_EQ(asset->constant->humanToAvatarNode[static_cast<uint32_t>(pelvis)], 1);
    EXPECT_EQ(asset->constant->avatarToHumanNode[1], pelvis);
    EXPECT_EQ(human->hasFirstHand, 0);
    // The shin's joint frame spans the distance to the thigh.
    EXPECT_NEAR(asset->getBoneLength(kBoneShinLeft), 0.5f, 1e-5f);
    EXPECT_NEAR(asset->getBodyBone6Length(), 0.5f, 1e-5f);
}

TEST_F(AvatarTest, TheHumanQueriesAnswerAsTheCatalogueSays) {
    AvatarAsset* asset = buildHuman();
    for (int32_t bone = -1; bone <= kHumanBoneCount; ++bone) {
        bool mapped = false;
        for (const AvatarTestBone& b : kAvatarTestBones) {
            mapped |= b.human != nullptr && bone >= 0 && getHumanBoneName(bone) == String(b.human);
        }
        EXPECT_EQ(asset->getBoneNodeIndex(bone) != -1, mapped) << bone;
        EXPECT_EQ(asset->findBoneJointFrame(bone) != nullptr, mapped) << bone;
    }
    // A hand bone is never a body bone record; the first hand is not set, the second neither.
    EXPECT_FALSE(asset->hasBoneRecord(24));
    EXPECT_EQ(asset->getBoneNodeIndex(30), -1);
    EXPECT_EQ(asset->getBoneNodeIndex(53), -1);
    // A dof range changes exactly one component of both limits.
    const int32_t dof = dofIndexOfBoneAxis(kBoneThighLeft, 1);
    JointFrame* frame = asset->findBoneJointFrame(kBoneThighLeft);
    const JointLimitRange before = frame->limit;
    asset->setDofRange(dof, -30.0f, 45.0f);
    EXPECT_NEAR(frame->limit.minimum.y, -30.0f * kDofRangeScale, 1e-6f);
    EXPECT_NEAR(frame->limit.maximum.y, 45.0f * kDofRangeScale, 1e-6f);
    EXPECT_EQ(frame->limit.minimum.x, before.minimum.x);
    EXPECT_EQ(frame->limit.maximum.z, before.maximum.z);
    // A dof whose bone has no node changes nothing.
    asset->setDofRange(dofIndexOfBoneAxis(kBoneJaw, 1), 1.0f, 2.0f);
    // Human parameters: 0-6 only.
    asset->setHumanParameter(6, 0.25f);
    asset->setHumanParameter(7, 9.0f);
    EXPECT_EQ(asset->getHuman()->parameters[6], 0.25f);
    EXPECT_EQ(asset->getHumanScale(), 1.0f);
    EXPECT_EQ(asset->getBoneAxisSign(kBoneJaw).x, kDefaultAxisSign.x);
}

TEST_F(AvatarTest, ABuiltAvatarLoadsBackByteForByteInEveryTransferKind) {
    AvatarAsset* original = buildHuman();
    original->setName("walker");
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    for (const bool swapped : {false, true}) {
        DynamicArray<uint8_t> bytes = writeObjectStream(*original, swapped ? kTransferSwapBytes : 0);
        AvatarAsset* loaded = make<AvatarAsset>();
        ASSERT_TRUE(avatarTestRead(*loaded, bytes, swapped));
        EXPECT_EQ(avatarTestBytes(writeObjectStream(*loaded, swapped ? kTransferSwapBytes : 0)),
                  avatarTestBytes(bytes));
        EXPECT_EQ(loaded->getBoneNodeIndex(kBoneHead), original->getBoneNodeIndex(kBoneHead));
        EXPECT_EQ(loaded->nameTable.size(), original->nameTable.size());
        EXPECT_EQ(loaded->constantSize, original->constantSize);
    }
    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    AvatarAsset* converted = make<AvatarAsset>();
    readObjectConverting(*converted, tree, stored);
    ASSERT_TRUE(converted->hasConstant());
    EXPECT_EQ(avatarTestBytes(writeObjectStream(*converted, 0)), avatarTestBytes(stored));
    // The remap walks the asset and changes nothing.
    ReferenceRemapper remapper(0, false);
    converted->transferRemapReferences(remapper);
    EXPECT_EQ(avatarTestBytes(writeObjectStream(*converted, 0)), avatarTestBytes(stored));
    // An installed copy of a loaded constant stores the same constant (its image is larger: reading made
    // the hand blocks the built constant did not have).
    AvatarAsset* copy = make<AvatarAsset>();
    copy->installConstant(*converted->constant, converted->nameTable);
    copy->setName("walker");
    const std::vector<uint8_t> copied = avatarTestBytes(writeObjectStream(*copy, 0));
    const std::vector<uint8_t> expected = avatarTestBytes(stored);
    // The name "walker" (length and six bytes, padded) and the constant size come first.
    const size_t constantAt = 4 + 8 + 4;
    EXPECT_GT(copy->constantSize, original->constantSize);
    EXPECT_EQ(std::vector<uint8_t>(copied.begin() + constantAt, copied.end()),
              std::vector<uint8_t>(expected.begin() + constantAt, expected.end()));
}

TEST_F(AvatarTest, AFreshAssetWritesADefaultConstant) {
    AvatarAsset* fresh = make<AvatarAsset>();
    DynamicArray<uint8_t> bytes = writeObjectStream(*fresh, 0);
    ASSERT_TRUE(fresh->hasConstant());
    EXPECT_EQ(fresh->constant->rootNodeIndex, -1);
    AvatarAsset* loaded = make<AvatarAsset>();
    ASSERT_TRUE(avatarTestRead(*loaded, bytes, false));
    EXPECT_EQ(loaded->constant->skeleton.get()->nodeCount, 0u);
    EXPECT_FALSE(loaded->isHuman());
    // A human written without hands reads back with two hand blocks of -1.
    ASSERT_NE(loaded->constant->human.get(), nullptr);
    ASSERT_TRUE(loaded->constant->human.get()->firstHand.isSet());
    EXPECT_EQ(loaded->constant->human.get()->secondHand.get()->nodeIndex[14], -1);
}

// ---- damaged constants ----

struct AvatarDamageCase {
    const char* name;
    void (*damage)(AvatarRootRecord& root, BlobArena& arena);
    const char* report;
};

SkeletonBlob& avatarDamageSkeleton(AvatarRootRecord& root) {
    return *root.skeleton.get();
}

const AvatarDamageCase kAvatarDamageCases[] = {
    {"parent out of range",
     [](AvatarRootRecord& r, BlobArena&) { avatarDamageSkeleton(r).nodes.get()[3].parentIndex = 40; },
     "parent index"},
    {"parent below -1",
     [](AvatarRootRecord& r, BlobArena&) { avatarDamageSkeleton(r).nodes.get()[3].parentIndex = -7; },
     "parent index"},
    {"parent cycle",
     [](AvatarRootRecord& r, BlobArena&) { avatarDamageSkeleton(r).nodes.get()[1].parentIndex = 3; },
     "cycle"},
    {"frame out of range",
     [](AvatarRootRecord& r, BlobArena&) { avatarDamageSkeleton(r).nodes.get()[2].frameIndex = 1; },
     "joint frame index"},
    {"human to avatar map out of range", [](AvatarRootRecord& r, BlobArena&) { r.humanToAvatarNode[0] = 20; },
     "node map"},
    {"avatar to human map out of range", [](AvatarRootRecord& r, BlobArena&) { r.avatarToHumanNode[0] = 99; },
     "node map"},
    {"body bone node out of range",
     [](AvatarRootRecord& r, BlobArena&) { r.human.get()->boneNodeIndex[kBoneHead] = 500; }, "body bone"},
    {"root node out of range", [](AvatarRootRecord& r, BlobArena&) { r.rootNodeIndex = 20; }, "root node"},
    {"root skeleton map out of range",
     [](AvatarRootRecord& r, BlobArena& arena) {
         ASSERT_TRUE(resizeOffsetArray(r.rootSkeletonNodeMap, 2, arena, true));
         r.rootSkeletonNodeMap[1] = 21;
     },
     "node map"},
};

TEST_F(AvatarTest, DamagedStoredConstantsAreReportedAndDropped) {
    AvatarAsset* original = buildHuman();
    for (const AvatarDamageCase& c : kAvatarDamageCases) {
        SCOPED_TRACE(c.name);
        AvatarAsset* damaged = make<AvatarAsset>();
        damaged->installConstant(*original->constant, original->nameTable);
        c.damage(*damaged->constant, damaged->arena);
        for (const bool swapped : {false, true}) {
            DynamicArray<uint8_t> bytes = writeObjectStream(*damaged, swapped ? kTransferSwapBytes : 0);
            AvatarAsset* loaded = make<AvatarAsset>();
            ReportCapture reports;
            EXPECT_FALSE(avatarTestRead(*loaded, bytes, swapped));
            EXPECT_TRUE(reports.contains(c.report));
            EXPECT_EQ(loaded->getBoneNodeIndex(kBoneHead), -1);
            EXPECT_EQ(loaded->getBoneLength(kBoneHead), 0.0f);
        }
    }
}

TEST_F(AvatarTest, NodeIdentifiersOfAnotherCountThanTheNodesDropTheSkeleton) {
    AvatarAsset* asset = make<AvatarAsset>();
    asset->setName("a");
    BlobArena arena;
    AvatarRootRecord* root = createAvatarRootRecord(arena);
    root->skeleton.set(createSkeletonBlob(3, 0, arena));
    asset->installConstant(*root, asset->nameTable);
    DynamicArray<uint8_t> bytes = writeObjectStream(*asset, 0);
    // The name (length, one byte, padding), the constant size, the node count and three nodes: then the
    // identifier count, which now says 2.
    const size_t idCountAt = 4 + 4 + 4 + 4 + 3 * 8;
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + idCountAt, 4);
    ASSERT_EQ(stored, 3u);
    stored = 2;
    std::memcpy(bytes.data() + idCountAt, &stored, 4);
    AvatarAsset* loaded = make<AvatarAsset>();
    ReportCapture reports;
    EXPECT_FALSE(avatarTestRead(*loaded, bytes, false));
    EXPECT_TRUE(reports.contains("differ in count"));
}

TEST_F(AvatarTest, TruncatedStoredAvatarsNeverCrashAndKeepNoDamagedConstant) {
    AvatarAsset* original = buildHuman();
    DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    for (size_t cut = 0; cut < stored.size(); cut += 37) {
        DynamicArray<uint8_t> bytes;
        for (size_t i = 0; i < cut; ++i) {
            bytes.pushBack(stored[i]);
        }
        AvatarAsset* loaded = make<AvatarAsset>();
        ReportCapture reports;
        avatarTestRead(*loaded, bytes, false);
        EXPECT_FALSE(loaded->hasConstant()) << cut;
        EXPECT_EQ(loaded->getBoneNodeIndex(kBonePelvis), -1);
    }
}

// ---- builder ----

TEST_F(AvatarTest, BuilderFailuresNameTheFaultAndLeaveTheAssetAlone) {
    struct Case {
        const char* name;
        void (*change)(AvatarBuildDescription& d);
        const char* fragment;
    };
    const Case cases[] = {
        {"required bone missing", [](AvatarBuildDescription& d) { d.human.erase(d.human.begin() + 3); },
         "'Left Foot' is not mapped"},
        {"one bone twice", [](AvatarBuildDescription& d) { d.human[5].boneName = "shin.L"; },
         "'shin.L' is mapped twice"},
        {"one human bone twice", [](AvatarBuildDescription& d) { d.human[9].humanName = "Left Shin"; },
         "'Left Shin' is mapped twice"},
        {"bone not in the hierarchy", [](AvatarBuildDescription& d) { d.human[2].boneName = "knee"; },
         "'knee' mapped as 'Left Shin'"},
        {"pelvis without parent", [](AvatarBuildDescription& d) { d.human[0].boneName = "rig"; },
         "has no parent"},
        {"foot outside its leg",
         [](AvatarBuildDescription& d) {
             d.human[3].boneName = "foot.R";
             d.human[6].boneName = "foot.L";
         },
         "does not lie below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AvatarBuildDescription saved = description;
        c.change(description);
        String error;
        AvatarAsset* asset = build(kAvatarBuildHuman, error);
        EXPECT_NE(std::strstr(error.c_str(), c.fragment), nullptr) << error.c_str();
        EXPECT_NE(std::strstr(error.c_str(), "'rig'"), nullptr);
        EXPECT_FALSE(asset->hasConstant());
        description = saved;
    }
}

TEST_F(AvatarTest, AGenericAvatarGetsARootSkeletonOnlyForItsRootMotionBone) {
    String error;
    AvatarAsset* plain = build(kAvatarBuildGeneric, error);
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_FALSE(plain->isHuman());
    EXPECT_FALSE(plain->hasRootNode());
    EXPECT_EQ(plain->constant->rootSkeleton.get(), nullptr);
    description.rootMotionBoneName = "spine";
    AvatarAsset* rooted = build(kAvatarBuildGeneric, error);
    EXPECT_STREQ(error.c_str(), "");
    ASSERT_TRUE(rooted->hasRootNode());
    EXPECT_EQ(rooted->constant->rootNodeIndex, 8);
    const SkeletonBlob* chain = rooted->constant->rootSkeleton.get();
    ASSERT_EQ(chain->nodeCount, 3u);
    EXPECT_EQ(chain->nodeIds.get()[2], crc32OfString("hips/spine"));
    EXPECT_EQ(rooted->constant->rootSkeletonNodeMap[1], 1);
    // The root transform is the bone's global default transform.
    EXPECT_NEAR(rooted->constant->rootTransform.translation.y, 1.2f, 1e-5f);
    description.rootMotionBoneName = "tail";
    build(kAvatarBuildGeneric, error);
    EXPECT_NE(std::strstr(error.c_str(), "'tail'"), nullptr);
}

TEST_F(AvatarTest, KeepingDescribedBonesDropsTheOthersButKeepsTheirNamedDescendants) {
    RigBoneEntry hips;
    hips.name = "hips";
    RigBoneEntry foot;
    foot.name = "foot.L";
    foot.position[1] = -0.75f;
    description.skeleton.pushBack(hips);
    description.skeleton.pushBack(foot);
    AvatarAsset* asset = make<AvatarAsset>();
    const uint8_t flags[2] = {0, 1};
    String error;
    buildAvatarFromDescription(error, *asset, *entities[0], description, kAvatarBuildGeneric, flags);
    EXPECT_STREQ(error.c_str(), "");
    const SkeletonBlob* skeleton = asset->constant->skeleton.get();
    ASSERT_EQ(skeleton->nodeCount, 2u);
    EXPECT_EQ(skeleton->nodeIds.get()[1], crc32OfString("hips/thigh.L/shin.L/foot.L"));
    // The described position sets the default pose.
    EXPECT_EQ(asset->constant->defaultPose.get()->transforms[1].translation.y, -0.75f);
}

// ---- motion binding ----

// The channel value of a float curve on the entity's active state.
constexpr int32_t kMotionTestEntityActive = -1;

struct MotionTestCurve {
    const char* path;
    int32_t channel; // 0: a float property
    bool constant;
    float values[4];
};

PropertyBindingKey motionTestKey(const MotionTestCurve& curve) {
    PropertyBindingKey key;
    key.path = crc32OfString(curve.path);
    if (curve.channel == kMotionTestEntityActive) {
        key.classId = kBindingClassEntity;
        key.attribute = crc32OfString(kEntityActiveAttributeName);
    } else if (curve.channel != 0) {
        key.classId = kBindingClassTransform;
        key.attribute = static_cast<uint32_t>(curve.channel);
    } else {
        key.classId = kBindingClassAnimator;
        key.attribute = crc32OfString("speed");
    }
    return key;
}

// An animator clip whose curves are the list in order, the constant ones last; constantFloats drops that
// many values from the end of its constant values (a damaged clip).
AnimationClipAsset* motionTestClip(AnimationClipAsset* clip, const std::vector<MotionTestCurve>& curves,
                                   uint32_t constantFloatsMissing = 0) {
    clip->animationType = kClipTypeAnimator;
    void* memory = clip->blockAllocator.allocate(sizeof(ClipRuntimeConstant), alignof(ClipRuntimeConstant));
    clip->runtimeConstant = new (memory) ClipRuntimeConstant();
    clip->runtimeConstantSize = static_cast<uint32_t>(sizeof(ClipRuntimeConstant));
    auto* data = static_cast<ClipCurveData*>(clip->blockAllocator.allocate(sizeof(ClipCurveData), 16));
    new (data) ClipCurveData();
    clip->runtimeConstant->curveData.set(data);
    std::vector<float> constants;
    uint32_t streamed = 0;
    for (const MotionTestCurve& curve : curves) {
        clip->compiledBindings.bindings.pushBack(motionTestKey(curve));
        const int32_t components = curve.channel > 0 ? channelComponentCount(curve.channel) : 1;
        if (curve.constant) {
            constants.insert(constants.end(), curve.values, curve.values + components);
        } else {
            streamed += static_cast<uint32_t>(components);
        }
    }
    data->words.tail = streamed;
    const uint32_t kept = static_cast<uint32_t>(constants.size()) - constantFloatsMissing;
    EXPECT_TRUE(resizeOffsetArray(data->floats, kept, clip->blockAllocator, true));
    for (uint32_t i = 0; i < kept; ++i) {
        data->floats[i] = constants[i];
    }
    return clip;
}

TEST_F(AvatarTest, TheMotionBindingTableBindsTheClipsCurvesToTheSkeletonTransforms) {
    AvatarAsset* avatar = buildHuman();
    const std::vector<MotionTestCurve> first = {
        {"hips", kChannelPosition, false, {}},
        {"hips", kChannelRotation, false, {}},
        {"", 0, false, {}},
        {"hips/spine", kChannelPosition, true, {0.1f, 0.2f, 0.3f}},
        {"hips/spine/chest/neck", kChannelPosition, true, {1.0f, 2.0f, 3.0f}},
    };
    // The same bindings in another order; the neck's constant differs, so it varies.
    const std::vector<MotionTestCurve> second = {
        {"", 0, false, {}},
        {"hips", kChannelRotation, false, {}},
        {"hips", kChannelPosition, false, {}},
        {"hips/spine", kChannelPosition, true, {0.1f, 0.2f, 0.3f}},
        {"hips/spine/chest/neck", kChannelPosition, true, {1.0f, 2.0f, 4.0f}},
    };
    AnimationClipAsset* a = motionTestClip(make<AnimationClipAsset>(), first);
    AnimationClipAsset* b = motionTestClip(make<AnimationClipAsset>(), second);
    a->runtimeConstant->indexTable[5] = 20;
    DynamicArray<ObjectReference> clips;
    clips.pushBack(ObjectReference{a->getInstanceId()});
    clips.pushBack(ObjectReference{avatar->getInstanceId()}); // not a clip: contributes nothing
    clips.pushBack(ObjectReference{b->getInstanceId()});
    const SkeletonMaskElement maskElements[] = {{crc32OfString("hips"), 1.0f},
                                                {crc32OfString("hips/spine/chest/neck"), 0.0f}};
    const SkeletonMask mask{2, maskElements};
    const ControllerLayerConstant layer{&mask};
    const uint32_t parameters[] = {crc32OfString("jump"), crc32OfString("speed")};
    const ControllerConstant controller{1, &layer, 2, parameters};
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    ReportCapture reports;
    MotionBindingTable* table = buildMotionBindingTable(&controller, clips, allocator);
    ASSERT_NE(table, nullptr);
    // Position channels first (hips and neck vary), rotation, then the constant spine position.
    ASSERT_EQ(table->transformCount, 4u);
    EXPECT_EQ(table->varyingTransformCount, 3);
    EXPECT_EQ(table->transformBindings[3].pathHash, crc32OfString("hips/spine"));
    EXPECT_EQ(table->transformBindings[2].channel, kChannelRotation);
    ASSERT_EQ(table->constantValueCount, 3u);
    EXPECT_EQ(table->constantValues[2], 0.3f);
    ASSERT_EQ(table->floatCount, 1u);
    EXPECT_EQ(table->clipSet->parameterMap[1], 0);
    EXPECT_EQ(table->clipSet->parameterMap[0], -1);
    // The per-clip maps against the test's own matching of each binding by path hash and channel.
    ClipSet& set = *table->clipSet;
    for (uint32_t c : {0u, 2u}) {
        const std::vector<MotionTestCurve>& curves = c == 0 ? first : second;
        const ClipSetEntry& entry = set.entries[c];
        int32_t position = 0;
        for (const MotionTestCurve& curve : curves) {
            if (curve.channel == 0) {
                EXPECT_EQ(entry.maps[kSlotFloat][0], position);
                position += 1;
                continue;
            }
            const uint32_t kind = curve.channel == kChannelPosition ? kSlotPosition : kSlotRotation;
            int32_t index = -1;
            for (uint32_t t = 0, inChannel = 0; t < table->transformCount; ++t) {
                if (table->transformBindings[t].channel == curve.channel) {
                    if (table->transformBindings[t].pathHash == crc32OfString(curve.path)) {
                        index = static_cast<int32_t>(inChannel);
                    }
                    ++inChannel;
                }
            }
            ASSERT_GE(index, 0);
            EXPECT_EQ(entry.maps[kind][index], position) << c << " " << curve.path;
            position += channelComponentCount(curve.channel);
        }
    }
    // Each map's recorded least and greatest entry, against a walk of the map.
    for (uint32_t c : {0u, 2u}) {
        const ClipSetEntry& entry = set.entries[c];
        ASSERT_EQ(entry.mapRangesRecorded, 1) << c;
        for (uint32_t kind = 0; kind < kSlotKindCount; ++kind) {
            int32_t lowest = INT16_MAX;
            int32_t highest = INT16_MIN;
            for (uint32_t i = 0; entry.maps[kind] != nullptr && i < entry.mapCounts[kind]; ++i) {
                lowest = std::min<int32_t>(lowest, entry.maps[kind][i]);
                highest = std::max<int32_t>(highest, entry.maps[kind][i]);
            }
            EXPECT_EQ(entry.mapLowest[kind], lowest) << c << " " << kind;
            EXPECT_EQ(entry.mapHighest[kind], highest) << c << " " << kind;
        }
    }
    EXPECT_EQ(set.entries[1].constant, nullptr);
    EXPECT_EQ(set.entries[1].maps[kSlotPosition], nullptr);
    // The first clip evaluates up to its index table's largest entry; the second up to its varying neck
    // (after the constant spine).
    EXPECT_EQ(set.entries[0].evaluationCount, 21u);
    EXPECT_EQ(set.entries[2].evaluationCount, 14u);
    // The layer's mask enables the hips and every float, not the neck of weight 0.
    AnimatorValueMask& layerMask = *set.layerMasks[0];
    EXPECT_EQ(layerMask.enables[kSlotFloat][0], 1);
    EXPECT_EQ(layerMask.enables[kSlotPosition][0], 1);
    EXPECT_EQ(layerMask.enables[kSlotPosition][1], 0);
    // The transform bindings bind to the skeleton's transforms of the same path.
    BoundTransforms* bound = bindSkeletonTransforms(transforms[0], avatar->constant, allocator);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->changeMask, 3);
    for (uint32_t t = 0; t < table->transformCount; ++t) {
        const uint32_t path = table->transformBindings[t].pathHash;
        const int32_t expected = findSkeletonNodeById(avatar->constant->skeleton.get(), path);
        ASSERT_GE(expected, 0);
        Transform* own = nullptr;
        for (int i = 0; i < kAvatarTestBoneCount; ++i) {
            String boneName;
            for (int at = i; at > 0; at = kAvatarTestBones[at].parent) {
                boneName = String(kAvatarTestBones[at].name) +
                           (boneName.empty() ? String() : String("/") + boneName);
            }
            if (crc32OfString(boneName.c_str()) == path) {
                own = transforms[i];
            }
        }
        EXPECT_EQ(bound->nodeTransforms[expected], own);
    }
    // A pose written into the bound transforms moves them; a destroyed one is dropped from the table.
    NodePoseSet* pose = createNodePoseSet(avatar->constant->skeleton.get(), avatar->arena);
    pose->transforms[8].translation = Float4{0.0f, 5.0f, 0.0f, 0.0f};
    pose->transforms[8].rotation = Float4{0.0f, 0.0f, 0.0f, 0.0f};
    writeSkeletonLocalPose(*bound, *pose);
    EXPECT_EQ(transforms[8]->localPosition.y, 5.0f);
    EXPECT_EQ(transforms[8]->localRotation.w, 1.0f);
    destroyEntityHierarchy(entities[11]);
    entities[11] = nullptr;
    EXPECT_EQ(bound->nodeTransforms[11], nullptr);
    writeSkeletonLocalPose(*bound, *pose);
    destroyBoundTransforms(bound, allocator);
    destroyMotionBindingTable(table, allocator);
    // The one report: the reference that names an avatar, not a clip.
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.contains("not of class"));
}

TEST_F(AvatarTest, AClipWhoseConstantValuesEndEarlyIsReportedAndItsChannelVaries) {
    const std::vector<MotionTestCurve> curves = {{"hips/spine", kChannelPosition, true, {0.1f, 0.2f, 0.3f}}};
    AnimationClipAsset* clip = motionTestClip(make<AnimationClipAsset>(), curves, 2);
    DynamicArray<ObjectReference> clips;
    clips.pushBack(ObjectReference{clip->getInstanceId()});
    const ControllerConstant controller{};
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    ReportCapture reports;
    MotionBindingTable* table = buildMotionBindingTable(&controller, clips, allocator);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(reports.contains("constant values"));
    EXPECT_EQ(table->varyingTransformCount, 1);
    EXPECT_EQ(table->constantValueCount, 0u);
    destroyMotionBindingTable(table, allocator);
    EXPECT_EQ(buildMotionBindingTable(nullptr, clips, allocator), nullptr);
}

TEST_F(AvatarTest, TheBoundValueSetBindsTrimsCapturesAndWritesBack) {
    createAnimationBindingRegistry();
    AvatarAsset* avatar = buildHuman();
    const std::vector<MotionTestCurve> curves = {
        {"", kChannelPosition, false, {}},
        {"hips", kChannelPosition, false, {}},
        {"hips/spine/chest/neck", kChannelPosition, false, {}},
        {"hips", kChannelRotation, false, {}},
        {"hips/spine", kMotionTestEntityActive, false, {}},
        {"hips/spine", kChannelPosition, true, {0.0f, 0.2f, 0.0f}},
    };
    AnimationClipAsset* clip = motionTestClip(make<AnimationClipAsset>(), curves);
    DynamicArray<ObjectReference> clips;
    clips.pushBack(ObjectReference{clip->getInstanceId()});
    const ControllerConstant controller{};
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    MotionBindingTable* table = buildMotionBindingTable(&controller, clips, allocator);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->transformCount, 5u);
    // The spine rests at its constant position: trimmed. Moved, it is written.
    BoundValueSet* resting =
        bindValueSetHierarchy(*table, transforms[0], avatar->constant, &controller, true, allocator);
    ASSERT_NE(resting, nullptr);
    EXPECT_EQ(resting->transformCount, 4u);
    EXPECT_EQ(resting->allConstantChannelsAtRest, 1);
    destroyBoundValueSet(resting, allocator);
    transforms[8]->localPosition = Vector3{0.0f, 0.25f, 0.0f};
    BoundValueSet* set =
        bindValueSetHierarchy(*table, transforms[0], avatar->constant, &controller, true, allocator);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->transformCount, 5u);
    EXPECT_EQ(set->allConstantChannelsAtRest, 0);
    EXPECT_EQ(set->changeMask, kBoundChangeMaskPositionRotation);
    // Each record's target is the transform at the binding's path, by the test's own path matching.
    for (uint32_t b = 0; b < set->transformCount; ++b) {
        Transform* own = nullptr;
        for (int i = 0; i < kAvatarTestBoneCount; ++i) {
            String path;
            for (int at = i; at > 0; at = kAvatarTestBones[at].parent) {
                path = String(kAvatarTestBones[at].name) + (path.empty() ? String() : String("/") + path);
            }
            own = crc32OfString(path.c_str()) == table->transformBindings[b].pathHash ? transforms[i] : own;
        }
        EXPECT_EQ(set->transforms[b].target, own) << b;
        EXPECT_EQ(set->transforms[b].kind, table->transformBindings[b].channel);
    }
    EXPECT_TRUE(hasRootTransformBinding(*set));
    EXPECT_EQ(set->rootPositionIndex, 0);
    // The float binding on the spine's entity is bound to it.
    ASSERT_EQ(set->floatCount, 1u);
    EXPECT_EQ(set->floats[0].target, entities[8]);
    // Defaults are the scene's values; the node map gives the hips' rotation binding.
    const AnimatorValues& defaults = *set->defaults->values;
    EXPECT_EQ(defaults.positions[1].y, 1.0f);
    EXPECT_EQ(defaults.rotations[0].w, 1.0f);
    EXPECT_EQ(set->defaults->nodeBindingMap[3 * 1 + 1], 0);
    // Written values reach the transforms but the excluded root; a destroyed neck stops only its writes
    // (it sits inside the leading run of positions that the write takes without per-record checks).
    AnimatorValues* values = createAnimatorValues(*table, allocator);
    for (uint32_t i = 0; i < values->counts[kSlotPosition]; ++i) {
        values->positions[i] = Float4{0.0f, 7.0f + static_cast<float>(i), 0.0f, 0.0f};
    }
    values->rotations[0] = Float4{0.0f, 0.0f, 0.0f, 2.0f};
    destroyEntityHierarchy(entities[10]);
    entities[10] = nullptr;
    writeTransformValues(*set, *values, transforms[0]);
    EXPECT_EQ(transforms[0]->localPosition.y, 0.0f);
    EXPECT_EQ(transforms[1]->localPosition.y, 8.0f);
    EXPECT_EQ(transforms[8]->localPosition.y, 10.0f);
    EXPECT_EQ(transforms[1]->localRotation.w, 1.0f);
    writeRootTransformValues(*set, *values, *transforms[0]);
    EXPECT_EQ(transforms[0]->localPosition.y, 7.0f);
    flushRootChanges(*transforms[0], *set, nullptr);
    destroyAnimatorValues(values, allocator);
    destroyBoundValueSet(set, allocator);
    destroyMotionBindingTable(table, allocator);
    destroyAnimationBindingRegistry();
}

// Records the order in which animation tells its targets that it wrote them.
std::vector<const Object*> g_avatarTestNotified;

class AvatarTestNotedTarget : public Object {
public:
    AvatarTestNotedTarget() : Object(kMemLabelObject, kCreateRegistered) {}
    void awake(int32_t mode) override {
        if (mode == kAwakeFromAnimation) {
            g_avatarTestNotified.push_back(this);
        }
    }
};

// Float records of targets a and b, written with values that change some of them: each run of changed
// records of one target notifies it once, an unchanged record neither notifies nor ends a run, and a
// second write of the same values notifies nobody.
TEST_F(AvatarTest, ARunOfChangedValuesOfOneTargetNotifiesItOnce) {
    AvatarTestNotedTarget a;
    AvatarTestNotedTarget b;
    struct Case {
        const char* what;
        std::vector<const Object*> targets;
        std::vector<float> written; // 0 leaves the stored 0 unchanged
        std::vector<const Object*> notified;
    };
    const Case cases[] = {
        {"a, a, b, a changed", {&a, &a, &b, &a, &b}, {1, 2, 3, 4, 0}, {&a, &b, &a}},
        {"an unchanged b inside a's run", {&a, &b, &a}, {1, 0, 2}, {&a}},
        {"nothing changed", {&a, &b}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t n = static_cast<uint32_t>(c.targets.size());
        std::vector<float> stored(n, 0.0f);
        std::vector<BoundValue> records(n);
        for (uint32_t i = 0; i < n; ++i) {
            records[i].kind = kBoundValueFloat;
            records[i].address = &stored[i];
            records[i].target = const_cast<Object*>(c.targets[i]);
        }
        std::vector<float> written = c.written;
        BoundValueSet set;
        set.floats = records.data();
        set.floatCount = n;
        AnimatorValues values;
        values.counts[kSlotFloat] = n;
        values.floats = written.data();
        g_avatarTestNotified.clear();
        writeFloatValues(set, values);
        EXPECT_EQ(g_avatarTestNotified, c.notified);
        EXPECT_EQ(stored, c.written);
        g_avatarTestNotified.clear();
        writeFloatValues(set, values);
        EXPECT_TRUE(g_avatarTestNotified.empty());
    }
}

// Flattened: the bones hang below the root by their own names. The set writes no transform itself; the
// float binding finds the bone of its skeleton node, trimming and the transform defaults use the avatar's
// default pose, and the node map comes from the skeleton.
TEST_F(AvatarTest, TheFlattenedValueSetBindsByTheSkeletonAndRestsAgainstTheDefaultPose) {
    createAnimationBindingRegistry();
    AvatarAsset* avatar = buildHuman();
    for (int i : {8, 11}) {
        ASSERT_TRUE(transforms[i]->setParent(transforms[0]));
    }
    struct Case {
        const char* what;
        float spineY; // the constant of the spine's position; the default pose has 0.2
        uint32_t atRest;
    };
    const Case cases[] = {{"a constant at the default pose", 0.2f, 1}, {"a constant elsewhere", 0.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<MotionTestCurve> curves = {
            {"hips", kChannelPosition, false, {}},
            {"hips/spine", kMotionTestEntityActive, false, {}},
            {"hips/spine", kChannelPosition, true, {0.0f, c.spineY, 0.0f}},
        };
        AnimationClipAsset* clip = motionTestClip(make<AnimationClipAsset>(), curves);
        DynamicArray<ObjectReference> clips;
        clips.pushBack(ObjectReference{clip->getInstanceId()});
        const ControllerConstant controller{};
        LabeledAnimationAllocator allocator(kMemLabelAnimation);
        MotionBindingTable* table = buildMotionBindingTable(&controller, clips, allocator);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->transformCount, 2u);
        BoundValueSet* set =
            bindValueSetFlattened(*table, transforms[0], avatar->constant, &controller, true, allocator);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->transformCount, 0u);
        EXPECT_EQ(set->changeMask, 0);
        EXPECT_EQ(static_cast<uint32_t>(set->allConstantChannelsAtRest), c.atRest);
        ASSERT_EQ(set->floatCount, 1u);
        EXPECT_EQ(set->floats[0].target, entities[8]);
        const AnimatorValues& defaults = *set->defaults->values;
        EXPECT_EQ(defaults.positions[0].y, 1.0f);
        const int32_t hips = nodeOf(*avatar, "hips");
        const int32_t spine = nodeOf(*avatar, "hips/spine");
        EXPECT_EQ(set->defaults->nodeBindingMap[3 * hips], 0);
        EXPECT_EQ(set->defaults->nodeBindingMap[3 * spine], c.atRest != 0 ? -1 : 1);
        // Destroying the bound bone drops its record.
        if (c.atRest == 0) {
            destroyEntityHierarchy(entities[8]);
            entities[8] = nullptr;
            EXPECT_EQ(set->floats[0].kind, 0);
        }
        destroyBoundValueSet(set, allocator);
        destroyMotionBindingTable(table, allocator);
    }
    destroyAnimationBindingRegistry();
}

TEST_F(AvatarTest, TheFlattenedBindingKeepsTheRootsChildrenNamedByTheAvatar) {
    AvatarAsset* avatar = buildHuman();
    // Flattened: the bones hang straight below the root; only those whose own name the avatar lists stay.
    for (int i : {8, 11}) {
        ASSERT_TRUE(transforms[i]->setParent(transforms[0]));
    }
    Transform* extra = nullptr;
    makeEntity("prop", extra);
    ASSERT_TRUE(extra->setParent(transforms[0]));
    LabeledAnimationAllocator allocator(kMemLabelAnimation);
    BoundTransforms* bound = bindFlattenedTransforms(transforms[0], avatar->constant, allocator);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->nodeCount, 0u);
    EXPECT_EQ(bound->changeMask, 0);
    ASSERT_EQ(bound->flattenedCount, 3u);
    EXPECT_EQ(bound->flattened[0].transform, transforms[1]);
    EXPECT_EQ(bound->flattened[1].transform, transforms[8]);
    EXPECT_EQ(bound->flattened[1].writeIndex, 8);
    NodePoseSet* pose = createNodePoseSet(avatar->constant->skeleton.get(), avatar->arena);
    pose->transforms[11].translation = Float4{0.0f, 3.0f, 0.0f, 0.0f};
    writeFlattenedPose(*bound, *pose);
    EXPECT_NEAR(transforms[11]->getWorldPosition().y, 3.0f, 1e-5f);
    destroyBoundTransforms(bound, allocator);
}

void avatarSkinTestClasses() {
    avatarTestClasses();
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
}

// The avatar's world with meshes and skinned renderers as well.
class AvatarSkinnedTest : public AvatarTest {
protected:
    EntityTestWorldStep classesStep() const override { return avatarSkinTestClasses; }
    EntityTestWorldStep handlersStep() const override { return runClassInitCallbacks; }
    EntityTestWorldStep cleanupStep() const override { return runClassCleanupCallbacks; }
};

// A direct child of the flattened root that is no bone but carries a skinned mesh follows the mesh's root
// bone when the skeleton has it; without a root bone, or with one the skeleton lacks, it is not kept.
TEST_F(AvatarSkinnedTest, TheFlattenedBindingPlacesASkinnedMeshObjectByItsRootBone) {
    AvatarAsset* avatar = buildHuman();
    for (int i : {8, 11}) {
        ASSERT_TRUE(transforms[i]->setParent(transforms[0]));
    }
    const int32_t chest = nodeOf(*avatar, "hips/spine/chest");
    ASSERT_GT(chest, 0);
    struct Case {
        const char* what;
        uint32_t rootBone;
        int32_t writeIndex; // -1: the mesh object is not kept
    };
    const Case cases[] = {
        {"a root bone of the skeleton", crc32OfString("hips/spine/chest"), chest},
        {"no root bone", 0, -1},
        {"a root bone the skeleton lacks", crc32OfString("tail"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transform* body = nullptr;
        Entity* bodyEntity = makeEntity("body", body);
        ASSERT_TRUE(body->setParent(transforms[0]));
        auto* mesh = make<Mesh>();
        mesh->extraBoneId = c.rootBone;
        auto* renderer = make<SkinningRenderer>();
        bodyEntity->attachComponent(renderer);
        renderer->setMesh(mesh);
        LabeledAnimationAllocator allocator(kMemLabelAnimation);
        BoundTransforms* bound = bindFlattenedTransforms(transforms[0], avatar->constant, allocator);
        ASSERT_NE(bound, nullptr);
        const FlattenedTransform* found = nullptr;
        for (uint32_t i = 0; i < bound->flattenedCount; ++i) {
            if (bound->flattened[i].transform == body) {
                found = &bound->flattened[i];
            }
        }
        if (c.writeIndex == -1) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->nodeIndexByName, -1);
            EXPECT_EQ(found->writeIndex, c.writeIndex);
            NodePoseSet* pose = createNodePoseSet(avatar->constant->skeleton.get(), avatar->arena);
            pose->transforms[static_cast<uint32_t>(chest)].translation = Float4{0.0f, 5.0f, 0.0f, 0.0f};
            writeFlattenedPose(*bound, *pose);
            EXPECT_NEAR(body->getWorldPosition().y, 5.0f, 1e-5f);
        }
        destroyBoundTransforms(bound, allocator);
        destroyEntityHierarchy(bodyEntity);
    }
}

// Parent links that were damaged after loading (a loop, a link past the skeleton, a negative one) never
// hang or misread the walk up from the human mapping's first node, the skeleton root: every mapped node
// still binds to its own transform.
TEST_F(AvatarTest, ABoundSkeletonWhoseParentLinksLoopOrLeaveTheSkeletonStillBindsItsMappedNodes) {
    struct Case {
        const char* what;
        int32_t rawParent;   // the root's parent link, used when towards is null
        const char* towards; // the path of the node the root's parent link points to
    };
    const Case cases[] = {
        {"a loop through the hips", 0, "hips"},
        {"a loop through the head", 0, "hips/spine/chest/neck/head"},
        {"a link past the skeleton", 4000, nullptr},
        {"a negative link", -7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AvatarAsset* avatar = buildHuman();
        const int32_t root = avatar->constant->humanToAvatarNode[0];
        ASSERT_EQ(root, nodeOf(*avatar, ""));
        SkeletonNode* nodes = avatar->constant->skeleton.get()->nodes.get();
        nodes[root].parentIndex = c.towards != nullptr ? nodeOf(*avatar, c.towards) : c.rawParent;
        LabeledAnimationAllocator allocator(kMemLabelAnimation);
        BoundTransforms* bound = bindSkeletonTransforms(transforms[0], avatar->constant, allocator);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->nodeTransforms[root], transforms[0]);
        EXPECT_EQ(bound->nodeTransforms[nodeOf(*avatar, "hips")], transforms[1]);
        EXPECT_EQ(bound->nodeTransforms[nodeOf(*avatar, "hips/spine/chest/neck/head")], transforms[11]);
        destroyBoundTransforms(bound, allocator);
    }
}

TEST(HashNameMapTest, AStoredMapReadsBackInKeyOrderWithTheFirstOfTwoEqualKeys) {
    DynamicArray<uint8_t> bytes;
    {
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer(0);
        writer.cursor.open(&sink);
        // Three entries, the key 7 twice.
        const uint32_t count = 3;
        writer.writeValue(count);
        const char* texts[3] = {"first", "second", "other"};
        const uint32_t keys[3] = {7, 7, 2};
        for (int i = 0; i < 3; ++i) {
            writer.writeValue(keys[i]);
            String text(texts[i]);
            transferStringStreamWrite(writer, text);
            writer.align();
        }
        writer.cursor.finish();
    }
    HashNameMap map;
    map.addName("stale");
    ByteArrayPagedInput source(&bytes);
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    transferHashNameMap(reader, map, "names");
    reader.cursor.close();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_STREQ(map.find(7)->c_str(), "first");
    EXPECT_EQ(map.find(crc32OfString("stale")), nullptr);
    EXPECT_EQ(map.getEntries().begin()->first, 2u);
}

} // namespace
} // namespace vireo
