#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

TEST(ProcessStartup, TestMainRecordsTheMainThread) { EXPECT_TRUE(vireo::isMainThread()); }
