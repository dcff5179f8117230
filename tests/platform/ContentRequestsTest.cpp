// Content requests: a pending request's operation is done once completed, a success adds its groups and a
// failure does not, a loaded mask is answered at once, and a second request while one is pending is
// reported and answered as finished without disturbing the first; the hidden progress entity exists only
// while a request is pending.
#include "scripting/bindings/ContentRequests.h"

#include "scripting/ScriptComponent.h"
#include "support/EntityTestWorld.h"
#include "support/ReportCapture.h"
#include "world/EnableableComponent.h"
#include "world/components/ComponentRules.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(ContentRequestsTest, RequestsCompleteOnceAndOnlySuccessesLoadTheirGroups) {
    ContentLoadState state;
    AsyncOperation* first = state.request(0b0110);
    EXPECT_FALSE(first->isDone());
    EXPECT_EQ(state.requestedMask, 0b0110u);
    {
        ReportCapture reports;
        AsyncOperation* second = state.request(0b1000);
        EXPECT_TRUE(second->isDone());
        EXPECT_EQ(reports.count(), 1u);
        second->release();
    }
    EXPECT_EQ(state.requestedMask, 0b0110u);
    state.completeRequest(false);
    EXPECT_TRUE(first->isDone());
    EXPECT_EQ(state.requestedMask, 0u);
    EXPECT_FALSE(state.isLoaded(0b0010));
    first->release();

    AsyncOperation* third = state.request(0b0110);
    state.completeRequest(true);
    EXPECT_TRUE(third->isDone());
    EXPECT_TRUE(state.isLoaded(0b0100));
    third->release();
    AsyncOperation* loaded = state.request(0b0010);
    EXPECT_TRUE(loaded->isDone());
    EXPECT_EQ(state.requestedMask, 0u);
    EXPECT_EQ(state.pending, nullptr);
    loaded->release();
}

TEST(ContentRequestsTest, TheProgressEntityLivesWhileARequestIsPending) {
    startEntityTestWorld(
        [] {
            registerEnableableComponentClass();
            registerScriptComponentClass();
        },
        nullptr);
    createComponentRules();
    ContentLoadState state;
    EXPECT_EQ(state.getProgressBehaviour(), nullptr) << "no request: no entity";
    EXPECT_EQ(state.progressEntity, 0);
    AsyncOperation* operation = state.request(0b1);
    ScriptComponent* behaviour = state.getProgressBehaviour();
    ASSERT_NE(behaviour, nullptr);
    Entity* entity = behaviour->getEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->isActiveInHierarchy());
    EXPECT_EQ(state.progressEntity, entity->getInstanceId());
    EXPECT_EQ(state.getProgressBehaviour(), behaviour) << "one entity for the whole request";
    const int32_t id = entity->getInstanceId();
    state.completeRequest(true);
    EXPECT_EQ(state.getProgressBehaviour(), nullptr);
    EXPECT_EQ(findObjectByInstanceId(id), nullptr) << "destroyed once the request has ended";
    EXPECT_EQ(state.progressEntity, 0);
    operation->release();
    destroyComponentRules();
    stopEntityTestWorld();
}

} // namespace vireo
