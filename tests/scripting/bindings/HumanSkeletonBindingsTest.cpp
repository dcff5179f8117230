// Scripts ask the human skeleton's catalogue through the registered bindings: every bone axis answers the
// catalogue's dof, that dof's bone, required flag and default limits, ids outside the catalogue answer -1,
// false and 0, and the bone and dof names come in id order as a new array on every read. A script reads a
// human avatar's data for every bone as the avatar answers it, neutral values for bones it does not map,
// and sets a dof range on it; scripts build generic and human avatars from an entity's hierarchy, a failed
// build is reported and still gives the avatar, and a null entity raises the null-reference error.
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarBuilder.h"
#include "animation/avatar/HumanBoneCatalogue.h"
#include "core/objects/ClassRegistry.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include "../ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vireo {

// Three fixtures build on one another to compare what scripts get through the bindings with what
// native code answers. The base registers the bindings and queries the catalogue, the next adds an
// entity hierarchy with a native avatar and its managed wrapper, and the last lets scripts build
// avatars from that hierarchy. Calls go to a probe class through scriptingTestMethod and
// scriptingTestInvoke, and most answers come back as one line of text. The expected line is put
// together from native calls, so field order and number format must match the probe's to the
// character. Each SetUp and TearDown calls its base, so the order of the steps around those calls
// matters.
class HumanSkeletonBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        // The name lists are process-wide and may already be filled, so they are built only when
        // empty and the flag records who has to release them.
        if (copyBoneNameList().empty()) {
            buildHumanNameLists();
            builtNameLists = true;
        }
    }
    void TearDown() override {
        // Lists that were there before this test stay, since other code may still read them.
        if (builtNameLists) {
            releaseHumanNameLists();
        }
        ScriptComponentTestWorld::TearDown();
    }

    // The script's round-trip format: seven digits when they read back as the value, else nine.
    static std::string number(float value) {
        // 0.1f prints as 0.1, which reads back as the same float and is kept. A third prints as
        // 0.3333333, which reads back as a different float, so nine digits give 0.333333343.
        char text[32];
        std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(value));
        if (std::strtof(text, nullptr) != value) {
            std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
        }
        return text;
    }

    // Integers go to the script by address. The parameters are copies local to this call, so the
    // addresses stay valid until the invocation returns.
    std::string ask(int32_t bone, int32_t axis) {
        void* arguments[2] = {&bone, &axis};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "Ask", 2), arguments));
    }

    // Passing 0 asks for the dof names and 1 for the bone names. The answer holds the count, the
    // first name, the last name and a closing 0, separated by bars.
    std::string names(int32_t which) {
        void* arguments[1] = {&which};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "Names", 1), arguments));
    }

    bool builtNameLists = false;
};

TEST_F(HumanSkeletonBindingsTest, EveryBoneAxisAnswersTheCataloguesDofBoneFlagAndLimits) {
    // Both loops run one step past each end: bones 0 to 53 and axes 0 to 2 are valid, so -1, 54
    // and 3 exercise the ids outside the catalogue.
    for (int32_t bone = -1; bone <= 54; ++bone) {
        for (int32_t axis = -1; axis <= 3; ++axis) {
            const int32_t dof = dofIndexOfBoneAxis(bone, axis);
            // For a pair without a dof the index is -1, and that -1 is passed on to the bone and
            // limit lookups, so their answers to an invalid id are compared as well.
            const std::string expected = std::to_string(dof) + " " + std::to_string(boneIndexOfDof(dof)) +
                                         " " + (isRequiredBodyBone(bone) ? "1" : "0") + " " +
                                         number(dofDefaultMinimum(dof)) + " " +
                                         number(dofDefaultMaximum(dof));
            EXPECT_EQ(ask(bone, axis), expected) << "bone " << bone << " axis " << axis;
        }
    }
    // A first-hand finger bone's dof lies among the first hand's dofs; ids outside give -1.
    const int32_t fingerDof = dofIndexOfBoneAxis(24, 1);
    // The -1 is accepted because a finger bone need not have a dof on this axis.
    EXPECT_TRUE(fingerDof == -1 || (fingerDof >= 52 && fingerDof <= 71)) << fingerDof;
    // The first five characters hold just the dof and its bone; the flag and limits that follow
    // were compared in the loop above.
    EXPECT_EQ(ask(54, 1).substr(0, 5), "-1 -1");
    EXPECT_EQ(ask(-1, 1).substr(0, 5), "-1 -1");
    EXPECT_FALSE(isRequiredBodyBone(24));

    // Every valid dof maps back to a bone whose axis gives the dof again.
    for (int32_t dof = 0; dof < 92; ++dof) {
        // The round trip goes from dof to bone and then over that bone's three axes. A negative
        // bone stops the test here, as the axis search would mean nothing for it.
        const int32_t bone = boneIndexOfDof(dof);
        ASSERT_GE(bone, 0) << dof;
        bool found = false;
        for (int32_t axis = 0; axis < 3; ++axis) {
            // The flag accumulates, because only one of the axes has to lead back to the dof.
            found = found || dofIndexOfBoneAxis(bone, axis) == dof;
        }
        EXPECT_TRUE(found) << dof;
    }

    const int32_t required = scriptingTestUnboxInt(
        scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "RequiredCount", 0), nullptr));
    EXPECT_EQ(required, countRequiredBodyBones());
    // Comparing with the native count alone would pass if both sides changed together; the fixed
    // 15 catches that.
    EXPECT_EQ(required, 15);
}

TEST_F(HumanSkeletonBindingsTest, TheNamesComeInIdOrderAsANewArrayOnEveryRead) {
    // Index 91 is the last of the 92 dofs, so a shifted or shortened array shows up in the count
    // or in one of the two end names.
    EXPECT_EQ(names(0), "92|" + std::string(copyDofNameList()[0].c_str()) + "|" +
                            std::string(copyDofNameList()[91].c_str()) + "|0");
    EXPECT_EQ(names(1), "54|" + std::string(getHumanBoneName(0).c_str()) + "|" +
                            std::string(getHumanBoneName(53).c_str()) + "|0");
    // The process-wide lists are untouched by the script's change of its copy.
    EXPECT_EQ(std::string(copyBoneNameList()[0].c_str()), std::string(getHumanBoneName(0).c_str()));
}

namespace {

// One row of the test hierarchy, with its position given relative to the parent.
struct AvatarBindingTestBone {
    const char* name;
    // Index of the parent's row, or -1 for the root. A parent must stand before its children,
    // because SetUp fills the transforms in row order: shin.L in row 3 names row 2, thigh.L, which
    // exists by then.
    int parent;
    float x, y, z;
    // Catalogue name the bone is mapped to; null leaves the bone out of the mapping, as for the
    // rig root.
    const char* human;
};

// The twenty bones of a small human: the rig root, the pelvis, two legs of three, the back, the head and
// two arms of four.
constexpr AvatarBindingTestBone kAvatarBindingTestBones[] = {
    {"rig", -1, 0, 0, 0, nullptr},
    {"hips", 0, 0, 1, 0, "Pelvis"},
    {"thigh.L", 1, 0.1f, 0, 0, "Left Thigh"},
    {"shin.L", 2, 0, -0.5f, 0, "Left Shin"},
    {"foot.L", 3, 0, -0.4f, 0, "Left Foot"},
    {"thigh.R", 1, -0.1f, 0, 0, "Right Thigh"},
    {"shin.R", 5, 0, -0.5f, 0, "Right Shin"},
    {"foot.R", 6, 0, -0.4f, 0.3f, "Right Foot"},
    {"spine", 1, 0, 0.2f, 0, "Lower Back"},
    {"chest", 8, 0, 0.2f, 0, "Upper Back"},
    {"neck", 9, 0, 0.2f, 0, "Neck"},
    {"head", 10, 0, 0.1f, 0, "Head"},
    {"collar.L", 9, 0.05f, 0.15f, 0, "Left Collar"},
    {"arm.L", 12, 0.15f, 0, 0, "Left Upper Arm"},
    {"forearm.L", 13, 0.3f, 0, 0, "Left Forearm"},
    {"hand.L", 14, 0.25f, 0, 0, "Left Wrist"},
    {"collar.R", 9, -0.05f, 0.15f, 0, "Right Collar"},
    {"arm.R", 16, -0.15f, 0, 0, "Right Upper Arm"},
    {"forearm.R", 17, -0.3f, 0, 0, "Right Forearm"},
    {"hand.R", 18, -0.25f, 0, 0, "Right Wrist"},
};

// Takes the place of the world's registration step, so it has to register the script asset class
// itself besides the avatar class.
void avatarBindingsTestClasses() {
    registerScriptAssetClass();
    registerAvatarAssetClass();
}

} // namespace

// Adds a human avatar built natively from the table above and a managed wrapper bound to it, which
// the probe receives as its avatar.
class AvatarBindingsTest : public HumanSkeletonBindingsTest {
protected:
    void SetUp() override {
        // The step is saved and replaced before the base set-up, so that the avatar class can be
        // registered before an avatar is produced below.
        previousAssets = registerScriptAssets;
        registerScriptAssets = avatarBindingsTestClasses;
        HumanSkeletonBindingsTest::SetUp();
        // Holds one slot per row of the bone table; a longer table needs a larger array.
        Transform* transforms[20] = {};
        AvatarBuildDescription description;
        int i = 0;
        for (const AvatarBindingTestBone& bone : kAvatarBindingTestBones) {
            Entity* entity = makeEntity(false);
            entity->setName(bone.name);
            // Only the first row sets the root; later rows keep it.
            root = i == 0 ? entity : root;
            // The entity's first component is taken to be its Transform, without a check of its
            // class.
            transforms[i] = static_cast<Transform*>(entity->getComponentAt(0));
            transforms[i]->localPosition = Vector3{bone.x, bone.y, bone.z};
            if (bone.parent >= 0) {
                ASSERT_TRUE(transforms[i]->setParent(transforms[bone.parent]));
            }
            // Every row but the rig adds a mapping, which makes nineteen.
            if (bone.human != nullptr) {
                HumanBoneMapping mapping;
                mapping.boneName = bone.name;
                mapping.humanName = bone.human;
                description.human.pushBack(mapping);
            }
            ++i;
        }
        avatar = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        String error;
        const uint8_t flags[2] = {1, 0};
        buildAvatarFromDescription(error, *avatar, *root, description, kAvatarBuildHuman, flags);
        ASSERT_STREQ(error.c_str(), "");
        wrapper = newManagedObject(scriptingEngineClass("Avatar"));
        ASSERT_NE(wrapper, nullptr);
        // A new managed object has no native side of its own; this ties it to the avatar, so
        // script calls on the wrapper reach the object the tests query directly.
        bindScriptWrapper(asScriptWrapper(wrapper), avatar);
    }
    void TearDown() override {
        HumanSkeletonBindingsTest::TearDown();
        // The earlier registration step comes back last, mirroring SetUp, so later tests do not
        // register with this fixture's step.
        registerScriptAssets = previousAssets;
    }

    static std::string quaternion(const Float4& q) {
        return number(q.x) + "," + number(q.y) + "," + number(q.z) + "," + number(q.w);
    }

    // The wrapper is a managed reference and is passed as it is, while the bone number is passed
    // by address.
    std::string askAvatar(int32_t bone) {
        void* arguments[2] = {wrapper, &bone};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AvatarBindingProbe", "Ask", 2), arguments));
    }

    EntityTestWorldStep previousAssets = nullptr;
    Entity* root = nullptr;
    AvatarAsset* avatar = nullptr;
    ManagedObject* wrapper = nullptr;
};

TEST_F(AvatarBindingsTest, AScriptReadsEveryBonesHumanDataAsTheAvatarAnswersIt) {
    const Float4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t mapped = 0;
    for (int32_t bone = -1; bone <= 54; ++bone) {
        const Float4 sign = avatar->getBoneAxisSign(bone);
        // A node index of -1 marks a bone the avatar does not map.
        const bool isMapped = avatar->getBoneNodeIndex(bone) != -1;
        mapped += isMapped ? 1 : 0;
        // The fields are the avatar's data flag, the mapped flag, the length, the pre and post
        // rotations, the three axis signs, the swing rotation and the rotation from dof values.
        const std::string expected =
            std::string("1 ") + (isMapped ? "1 " : "0 ") + number(avatar->getBoneLength(bone)) + " " +
            quaternion(avatar->getBonePreRotation(bone)) + " " +
            quaternion(avatar->getBonePostRotation(bone)) + " " + number(sign.x) + "," + number(sign.y) +
            "," + number(sign.z) + " " + quaternion(avatar->getBoneSwingRotation(bone, identity, identity)) +
            " " + quaternion(avatar->getBoneRotationFromDof(bone, Float4{0.25f, -0.5f, 0.125f, 0.0f}));
        EXPECT_EQ(askAvatar(bone), expected) << "bone " << bone;
    }
    // Twenty rows less the unmapped rig give 19, so no mapping was lost in the build.
    EXPECT_EQ(mapped, 19);
    // A bone the avatar does not map answers no length and the identity.
    EXPECT_EQ(askAvatar(kHumanBoneCount).substr(0, 22), "1 0 0 0,0,0,1 0,0,0,1 ");
}

TEST_F(AvatarBindingsTest, AScriptSetsADofRangeAndAnAvatarWithoutDataSaysSo) {
    int32_t axis = 0;
    // Not every axis has to carry a dof, so the first one that does is searched for; the assertion
    // below stops the test if there is none.
    while (axis < 3 && dofIndexOfBoneAxis(kBoneShinLeft, axis) == -1) {
        ++axis;
    }
    ASSERT_LT(axis, 3);
    int32_t dof = dofIndexOfBoneAxis(kBoneShinLeft, axis);
    float minimum = -20.0f;
    float maximum = 35.0f;
    void* arguments[4] = {wrapper, &dof, &minimum, &maximum};
    scriptingTestInvoke(scriptingTestMethod("AvatarBindingProbe", "SetDofRange", 4), arguments);
    // The range is read back from the native joint frame, which shows that the script's call
    // changed the avatar itself.
    const JointFrame* frame = avatar->findBoneJointFrame(kBoneShinLeft);
    ASSERT_NE(frame, nullptr);
    // The limit's components are read as consecutive floats starting at x, so axis 2 would read z.
    // The stored value is the script's number times kDofRangeScale.
    EXPECT_FLOAT_EQ((&frame->limit.minimum.x)[axis], -20.0f * kDofRangeScale);
    EXPECT_FLOAT_EQ((&frame->limit.maximum.x)[axis], 35.0f * kDofRangeScale);

    auto* empty = static_cast<AvatarAsset*>(
        produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // This avatar holds no data after the reset, and it gets a wrapper of its own so the fixture's
    // avatar is left alone.
    empty->reset();
    ManagedObject* emptyWrapper = newManagedObject(scriptingEngineClass("Avatar"));
    bindScriptWrapper(asScriptWrapper(emptyWrapper), empty);
    int32_t bone = kBonePelvis;
    void* emptyArguments[2] = {emptyWrapper, &bone};
    // Only the data flag and the mapped flag are compared; the remaining fields are not checked
    // here.
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("AvatarBindingProbe", "Ask", 2), emptyArguments))
                  .substr(0, 4),
              "0 0 ");
}

// Adds the helpers that let a script build avatars and that find the native object behind the
// result.
class AvatarBuildBindingsTest : public AvatarBindingsTest {
protected:
    // Goes from the managed result to its instance id and from there to the registered object. A
    // null result, an unknown id or an object of another class gives null, so the class is checked
    // before the cast.
    AvatarAsset* built(ManagedObject* result) {
        if (result == nullptr) {
            return nullptr;
        }
        Object* native = findObjectByInstanceId(getScriptWrapperInstanceId(asScriptWrapper(result)));
        return native != nullptr && native->getClassId() == AvatarAsset::kClassId
                   ? static_cast<AvatarAsset*>(native)
                   : nullptr;
    }
    // The two lists run in parallel: the bone at an index is mapped to the human name at the same
    // index.
    AvatarAsset* buildHuman(const StringVector& bones, const StringVector& humans) {
        void* arguments[3] = {bindingWrapperResult(root), stringVectorToManagedArray(bones),
                              stringVectorToManagedArray(humans)};
        return built(
            scriptingTestInvoke(scriptingTestMethod("AvatarBindingProbe", "BuildHuman", 3), arguments));
    }
    // Counts all avatars the object lookup finds, including the one SetUp produced, so tests
    // compare differences rather than totals.
    size_t avatarCount() {
        DynamicArray<Object*> avatars;
        findObjectsOfClass(AvatarAsset::kClassId, &avatars, false);
        return avatars.size();
    }
};

TEST_F(AvatarBuildBindingsTest, ScriptsBuildGenericAndHumanAvatarsFromTheHierarchy) {
    ManagedString* rootBone = newManagedString("hips");
    void* arguments[2] = {bindingWrapperResult(root), rootBone};
    AvatarAsset* generic =
        built(scriptingTestInvoke(scriptingTestMethod("AvatarBindingProbe", "BuildGeneric", 2), arguments));
    ASSERT_NE(generic, nullptr);
    // Asserted rather than expected, because the node count below is read through the constant.
    ASSERT_TRUE(generic->hasConstant());
    EXPECT_FALSE(generic->isHuman());
    EXPECT_TRUE(generic->hasRootNode());
    // All twenty entities become nodes, including the rig above the named root bone.
    EXPECT_EQ(generic->constant->skeleton.get()->nodeCount, 20u);

    StringVector bones;
    StringVector humans;
    for (const AvatarBindingTestBone& bone : kAvatarBindingTestBones) {
        if (bone.human != nullptr) {
            bones.pushBack(String(bone.name));
            humans.pushBack(String(bone.human));
        }
    }
    AvatarAsset* human = buildHuman(bones, humans);
    ASSERT_NE(human, nullptr);
    ASSERT_TRUE(human->hasConstant());
    EXPECT_TRUE(human->isHuman());
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
        // SetUp built its avatar from the same hierarchy and mapping, so both must place each bone
        // at the same node.
        EXPECT_EQ(human->getBoneNodeIndex(bone), avatar->getBoneNodeIndex(bone)) << bone;
    }
}

TEST_F(AvatarBuildBindingsTest, AFailedBuildIsReportedAndANullEntityRaises) {
    // Taken after SetUp, so the fixture's own avatar is already counted; starting from 1, the
    // later counts would be 2 and 3.
    const size_t before = avatarCount();
    {
        ReportCapture reports;
        // Without any mapping the human build fails, yet the script still returns an avatar, one
        // that is not human.
        AvatarAsset* human = buildHuman(StringVector(), StringVector());
        ASSERT_NE(human, nullptr);
        EXPECT_FALSE(human->isHuman());
        EXPECT_TRUE(reports.contains("could not be built"));
    }
    EXPECT_EQ(avatarCount(), before + 1);
    // The probe returns the raised exception's name as its text, so the error is compared like any
    // other answer.
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("AvatarBindingProbe", "BuildFromNothing", 0), nullptr)),
              "NullReferenceException");
    // The avatar made before the entity was looked at stays registered.
    EXPECT_EQ(avatarCount(), before + 2);
}

} // namespace vireo
