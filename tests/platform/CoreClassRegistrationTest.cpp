// The core class list: every class the program contains is registered with its base, in class-id order.
#include "platform/CoreClassRegistration.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/Modules.h"

#include <gtest/gtest.h>

namespace vireo {

int g_coreRegistrationModuleCalls = 0;

TEST(CoreClassRegistrationTest, EveryCoreClassIsRegisteredWithItsBase) {
    createClassRegistry();
    clearRegisteredModules();
    registerModule([](void* argument) { g_coreRegistrationModuleCalls += argument != nullptr ? 1 : 100; },
                   nullptr);
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    EXPECT_EQ(g_coreRegistrationModuleCalls, 1);

    struct Expected {
        int32_t id;
        int32_t base;
        const char* name;
        bool isAbstract;
    };
    const Expected expected[] = {
        {0, -1, nullptr, true},
        {1, 18, "Entity", false},
        {2, 18, "Component", false},
        {3, 9, "SceneSettingsManager", true},
        {4, 2, "Transform", false},
        {5, 6, "TimeManager", false},
        {6, 9, "GlobalManager", true},
        {9, 0, "ManagerBase", true},
        {18, 0, "ContentObject", false},
        {47, 6, "GraphicsQualityLevels", false},
        {78, 6, "NameTableManager", false},
        {129, 6, "ApplicationSettings", false},
        {130, 18, "NamedAsset", true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const ClassRecord* record = findClassRecord(e.id);
        ASSERT_NE(record, nullptr);
        if (e.base >= 0) {
            EXPECT_EQ(getBaseClassId(e.id), e.base);
            EXPECT_EQ(getClassName(e.id), e.name);
            EXPECT_EQ(findClassIdByName(e.name), e.id);
        }
        EXPECT_EQ(record->isAbstract, e.isAbstract);
    }
    EXPECT_TRUE(isDerivedFrom(4, 18));
    EXPECT_TRUE(isDerivedFrom(129, 9));
    EXPECT_FALSE(isDerivedFrom(1, 2));
    clearRegisteredModules();
    destroyClassRegistry();
}

} // namespace vireo
