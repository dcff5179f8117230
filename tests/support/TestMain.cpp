// Entry point of every test executable: the process start-up that the program runs, then the tests.
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
