// Content requests: a pending request's operation is done once completed, a success adds its groups and a
// failure does not, a loaded mask is answered at once, and a second request while one is pending is
// reported and answered as finished without disturbing the first.
#include "platform/ContentRequests.h"

#include "support/ReportCapture.h"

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

} // namespace vireo
