// The controller library binding and the small system helpers.
#include "system/ControllerLibrary.h"
#include "system/CrashFilter.h"
#include "system/FakeControllerLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

TEST(ControllerLibrary, WithoutTheLibraryNoControllerIsConnected) {
    // The third argument names the state query function; null leaves the default name in place.
    setControllerLibraryNames("libvireo-no-such-controller.so", "libvireo-no-such-controller-2.so", nullptr);
    HostTestCapture capture;
    EXPECT_FALSE(loadControllerLibrary());
    // One line at start-up says it, naming both libraries.
    EXPECT_EQ(capture.linesContaining("controller"), 1);
    EXPECT_EQ(capture.linesContaining("controllers are read without it"), 1);
    EXPECT_TRUE(capture.logged("libvireo-no-such-controller.so"));
    EXPECT_TRUE(capture.logged("libvireo-no-such-controller-2.so"));
    // The names are shared by the whole process, so they go back to their defaults for the tests
    // that follow.
    setControllerLibraryNames(nullptr, nullptr, nullptr);
    ControllerState state{};
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot) {
        EXPECT_EQ(getControllerState(slot, &state), kControllerNotConnected) << slot;
    }
    // Nine is no valid slot, so finding it unchanged shows that a failed search does not write its
    // result.
    uint32_t slot = 9;
    EXPECT_FALSE(findFreeControllerSlot(0, &slot));
    EXPECT_EQ(slot, 9u);
}

TEST(ControllerLibrary, TheStateQueryFindsTheFirstFreeConnectedSlot) {
    FakeControllerLibrary library;
    if (!library.ready()) {
        GTEST_SKIP() << "no C compiler to build the stand-in controller library";
    }
    // Has to come before the load, which reads the names. The set calls below may precede the load
    // too: opening the same path twice gives the same loaded object, so the binding sees the
    // arrays they filled.
    library.install();
    library.set(1, true, 10, 20);
    library.set(3, true);
    ASSERT_TRUE(loadControllerLibrary());
    ControllerState state{};
    EXPECT_EQ(getControllerState(0, &state), kControllerNotConnected);
    ASSERT_EQ(getControllerState(1, &state), 0u);
    EXPECT_EQ(state.leftTrigger, 10);
    EXPECT_EQ(state.rightTrigger, 20);
    uint32_t slot = 0;
    ASSERT_TRUE(findFreeControllerSlot(0, &slot));
    EXPECT_EQ(slot, 1u);
    // The first argument is a mask with one bit per busy slot. 0x2 marks slot 1, slot 2 is not
    // connected, so slot 3 is found; 15 marks slots 0 to 3 and leaves none.
    ASSERT_TRUE(findFreeControllerSlot(0x2, &slot));
    EXPECT_EQ(slot, 3u) << "a busy slot is skipped";
    EXPECT_FALSE(findFreeControllerSlot(15, &slot)) << "every slot busy";
    unloadControllerLibrary();
    EXPECT_EQ(getControllerState(1, &state), kControllerNotConnected);
}

TEST(ControllerLibrary, ALibraryWithoutTheStateQueryIsNotUsed) {
    FakeControllerLibrary library;
    if (!library.ready()) {
        GTEST_SKIP() << "no C compiler to build the stand-in controller library";
    }
    setControllerLibraryNames(library.path().c_str(), nullptr, "NoSuchStateQuery");
    HostTestCapture capture;
    EXPECT_FALSE(loadControllerLibrary());
    EXPECT_TRUE(capture.logged("NoSuchStateQuery"));
    ControllerState state{};
    EXPECT_EQ(getControllerState(0, &state), kControllerNotConnected);
}

TEST(ControllerLibrary, DevicePathsOfTheLibrarysControllersCarryAMarker) {
    // Both accepted paths contain "IG_" in one letter case or the other. The bare "IG" further
    // down lacks the underscore and is refused, as is a null path.
    EXPECT_TRUE(isControllerDevicePath(u"\\\\?\\HID#VID_045E&PID_028E&IG_00#7&1"));
    EXPECT_TRUE(isControllerDevicePath(u"/virtual/ig_01"));
    EXPECT_FALSE(isControllerDevicePath(u"/dev/hidraw3"));
    EXPECT_FALSE(isControllerDevicePath(u"IG"));
    EXPECT_FALSE(isControllerDevicePath(nullptr));
}

TEST(SystemHelpers, TheVersionAndPlatformCodeDescribeThisSystem) {
    EXPECT_EQ(getWindowsVersionNumber(), 0) << "not a Windows NT system";
    EXPECT_EQ(getPlatformCode(), 2);
}

TEST(SystemHelpers, AFailedSystemCallIsLoggedWithItsMessageCutAfterTheLastFullStop) {
    HostTestCapture capture;
    logFailedSystemCall("Opening the device", 5, 42);
    // The expected text is built from the formatter's own answer, so the wording is not fixed
    // here. The stop itself is kept: "Not ready. Code" would become "Not ready.".
    std::string message(formatSystemErrorMessage(5).c_str());
    size_t stop = message.rfind('.');
    std::string expected = stop != std::string::npos ? message.substr(0, stop + 1) : message;
    EXPECT_TRUE(capture.logged("Opening the device failed: " + expected + " (value 42)"));
    // A code without a known text. If its message has no full stop, the whole of it is expected.
    logFailedSystemCall("Reading", 987654, -1);
    std::string whole(formatSystemErrorMessage(987654).c_str());
    EXPECT_TRUE(capture.logged("Reading failed: " + whole.substr(0, whole.rfind('.') == std::string::npos
                                                                        ? whole.size()
                                                                        : whole.rfind('.') + 1)));
}

} // namespace vireo
