// Scripts ask the human skeleton's catalogue through the registered bindings: every bone axis answers the
// catalogue's dof, that dof's bone, required flag and default limits, ids outside the catalogue answer -1,
// false and 0, and the bone and dof names come in id order as a new array on every read.
#include "animation/avatar/HumanBoneCatalogue.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vireo {

class HumanSkeletonBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        registerAllScriptBindings();
        if (copyBoneNameList().empty()) {
            buildHumanNameLists();
            builtNameLists = true;
        }
    }
    void TearDown() override {
        if (builtNameLists) {
            releaseHumanNameLists();
        }
        ScriptComponentTestWorld::TearDown();
    }

    static std::string number(float value) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
        return text;
    }

    std::string ask(int32_t bone, int32_t axis) {
        void* arguments[2] = {&bone, &axis};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "Ask", 2), arguments));
    }

    std::string names(int32_t which) {
        void* arguments[1] = {&which};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "Names", 1), arguments));
    }

    bool builtNameLists = false;
};

TEST_F(HumanSkeletonBindingsTest, EveryBoneAxisAnswersTheCataloguesDofBoneFlagAndLimits) {
    for (int32_t bone = -1; bone <= 54; ++bone) {
        for (int32_t axis = -1; axis <= 3; ++axis) {
            const int32_t dof = dofIndexOfBoneAxis(bone, axis);
            const std::string expected = std::to_string(dof) + " " + std::to_string(boneIndexOfDof(dof)) +
                                         " " + (isRequiredBodyBone(bone) ? "1" : "0") + " " +
                                         number(dofDefaultMinimum(dof)) + " " +
                                         number(dofDefaultMaximum(dof));
            EXPECT_EQ(ask(bone, axis), expected) << "bone " << bone << " axis " << axis;
        }
    }
    // A first-hand finger bone's dof lies among the first hand's dofs; ids outside give -1.
    const int32_t fingerDof = dofIndexOfBoneAxis(24, 1);
    EXPECT_TRUE(fingerDof == -1 || (fingerDof >= 52 && fingerDof <= 71)) << fingerDof;
    EXPECT_EQ(ask(54, 1).substr(0, 5), "-1 -1");
    EXPECT_EQ(ask(-1, 1).substr(0, 5), "-1 -1");
    EXPECT_FALSE(isRequiredBodyBone(24));

    // Every valid dof maps back to a bone whose axis gives the dof again.
    for (int32_t dof = 0; dof < 92; ++dof) {
        const int32_t bone = boneIndexOfDof(dof);
        ASSERT_GE(bone, 0) << dof;
        bool found = false;
        for (int32_t axis = 0; axis < 3; ++axis) {
            found = found || dofIndexOfBoneAxis(bone, axis) == dof;
        }
        EXPECT_TRUE(found) << dof;
    }

    const int32_t required = scriptingTestUnboxInt(
        scriptingTestInvoke(scriptingTestMethod("HumanSkeletonBindingProbe", "RequiredCount", 0), nullptr));
    EXPECT_EQ(required, countRequiredBodyBones());
    EXPECT_EQ(required, 15);
}

TEST_F(HumanSkeletonBindingsTest, TheNamesComeInIdOrderAsANewArrayOnEveryRead) {
    EXPECT_EQ(names(0), "92|" + std::string(copyDofNameList()[0].c_str()) + "|" +
                            std::string(copyDofNameList()[91].c_str()) + "|0");
    EXPECT_EQ(names(1), "54|" + std::string(getHumanBoneName(0).c_str()) + "|" +
                            std::string(getHumanBoneName(53).c_str()) + "|0");
    // The process-wide lists are untouched by the script's change of its copy.
    EXPECT_EQ(std::string(copyBoneNameList()[0].c_str()), std::string(getHumanBoneName(0).c_str()));
}

} // namespace vireo
