#include "world/components/ComponentRules.h"

#include "ComponentTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

class ComponentRulesTest : public ShellComponentWorld {
protected:
    // A rule whose object class this build lacks: ClothRenderer requires FreeCloth, which is missing.
    void registerExtraClasses() override { addComponentClass<161>("ClothRenderer", Component::kClassId); }

    static std::vector<int32_t> listOf(const DynamicArray<int32_t>& list) {
        return std::vector<int32_t>(list.begin(), list.end());
    }
};

struct ComponentRulesListCase {
    int32_t classId;
    std::vector<int32_t> required;
    std::vector<int32_t> conflicting;
    bool multipleAllowed;
};

TEST_F(ComponentRulesTest, RulesHoldForDerivedClassesAndListsAreSortedWithoutDuplicates) {
    const std::vector<int32_t> planar = {50, 53, 230};
    const std::vector<int32_t> threeD = {54, 56, 57, 75};
    const ComponentRulesListCase cases[] = {
        {65, {4}, planar, true},      // BoxCollider through Collider
        {56, {4}, planar, false},     // Collider itself (abstract) is not in the multiple set
        {233, {4, 50}, threeD, true}, // PlanarHingeJoint through PlanarJointBase
        {212, {4}, {23, 33}, false},  // SpriteComponent: Renderer's rule, two conflicts sorted by id
        {23, {4}, {212}, false},      // UnskinnedRenderer through Renderer
        {102, {4, 23}, {}, false},    // WorldTextComponent
        {59, {54}, planar, true},     // HingeJoint through Joint
        {57, {54}, planar, false},    // Joint
        {169, {180}, {}, false},      // LowPassFilterComponent
        {82, {4}, {}, true},          // AudioSourceComponent
        {61, {4}, threeD, true},      // PlanarBoxCollider through PlanarColliderBase
        {20, {4}, {}, false},         // Camera
        {4, {}, {}, false},           // Transform has no rule
        {161, {}, {}, false},         // ClothRenderer's object class is not registered
        {114, {}, {}, true},          // ScriptComponent
        {150, {}, {}, false},         // an unregistered class
    };
    for (const ComponentRulesListCase& testCase : cases) {
        SCOPED_TRACE(testCase.classId);
        EXPECT_EQ(listOf(getRequiredClasses(testCase.classId)), testCase.required);
        EXPECT_EQ(listOf(getConflictingClasses(testCase.classId)), testCase.conflicting);
        EXPECT_EQ(isMultipleAllowed(testCase.classId), testCase.multipleAllowed);
    }
    EXPECT_TRUE(g_shellWorldReports.empty());
}

TEST_F(ComponentRulesTest, RulesNamingUnregisteredClassesAreSkipped) {
    buildComponentRules();
    addRequirementRule("Light", "NoSuchClass");
    addRequirementRule("NoSuchClass", "Light");
    addConflictRule("Light", "NoSuchClass");
    addConflictRule("NoSuchClass", "Light");
    EXPECT_EQ(listOf(getRequiredClasses(108)), std::vector<int32_t>{4});
    EXPECT_TRUE(getConflictingClasses(108).empty());
    // A rule added by hand between registered classes goes to the subject and its derived classes.
    addConflictRule("Collider", "Light");
    EXPECT_EQ(listOf(getConflictingClasses(65)), (std::vector<int32_t>{50, 53, 108, 230}));
    EXPECT_EQ(listOf(getConflictingClasses(56)), (std::vector<int32_t>{50, 53, 108, 230}));
}

TEST_F(ComponentRulesTest, ConflictingComponentIsTheFirstInListOrderFoundByDerivation) {
    Entity* crate = makeEntity("Crate");
    Component* body = add(crate, 54);
    add(crate, 65);
    EXPECT_EQ(findConflictingComponent(crate, 50), body);
    EXPECT_EQ(findConflictingComponent(crate, 61), body);

    Entity* wall = makeEntity("Wall");
    Component* box = add(wall, 65);
    EXPECT_EQ(findConflictingComponent(wall, 61), box); // BoxCollider derives from Collider
    EXPECT_EQ(findConflictingComponent(wall, 108), nullptr);
    EXPECT_EQ(findConflictingComponent(nullptr, 50), nullptr);
}

TEST_F(ComponentRulesTest, QueriesWithoutTablesAnswerEmptyAndReport) {
    destroyComponentRules();
    EXPECT_TRUE(getRequiredClasses(65).empty());
    EXPECT_TRUE(getConflictingClasses(212).empty());
    EXPECT_FALSE(isMultipleAllowed(65));
    EXPECT_TRUE(reportedContaining("before they were created"));
    createComponentRules();
    EXPECT_EQ(listOf(getRequiredClasses(65)), std::vector<int32_t>{4});
}

} // namespace vireo
