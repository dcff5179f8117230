#pragma once
// The world of the input tests: the key-name table, an input manager in slot 1 and a time manager in slot
// 7 whose frame clock advances by exactly kInputTestFrameDelta per frame (capture mode over a clock that
// stands still), so that axis updates see a known delta.
#include "core/log/Log.h"
#include "core/objects/Object.h"
#include "input/InputAxes.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>

namespace vireo {

// An eighth of a second: every multiple the tests need is exact in binary.
inline constexpr int32_t kInputTestFrameRate = 8;
inline constexpr float kInputTestFrameDelta = 0.125f;

class InputTestClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return 500.0; }
    void sleep(double) override {}
};

// Counts error reports while a test runs.
inline std::atomic<int> g_inputTestErrorReports{0};

inline bool inputTestLogListener(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_inputTestErrorReports;
    }
    return true;
}

class InputTestWorld : public testing::Test {
protected:
    void SetUp() override {
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(inputTestLogListener);
            listenerAdded = true;
        }
        g_inputTestErrorReports = 0;
        initializeKeyNameTables();
        setTimeSource(&clock);
        time = static_cast<TimeManager*>(createTimeManager(kMemLabelObject, kCreateRegistered));
        ASSERT_NE(time, nullptr);
        time->setCaptureFrameRate(kInputTestFrameRate);
        previousTime = getManagerFromTable(kManagerSlotTime);
        setManagerInTable(kManagerSlotTime, time);
        input = static_cast<InputManager*>(createInputManager(kMemLabelObject, kCreateRegistered));
        ASSERT_NE(input, nullptr);
        previousInput = getManagerFromTable(kManagerSlotInput);
        setManagerInTable(kManagerSlotInput, input);
    }
    void TearDown() override {
        if (input != nullptr) {
            deleteObjectWithoutUnregister(input);
        }
        if (time != nullptr) {
            deleteObjectWithoutUnregister(time);
        }
        setManagerInTable(kManagerSlotInput, previousInput);
        setManagerInTable(kManagerSlotTime, previousTime);
        setTimeSource(nullptr);
        releaseKeyNameTables();
    }

    // The frame function's share of input: the clock advance, the axis update, then (endFrame) the clear.
    void beginFrame() {
        time->advanceFrame();
        input->updateAxes();
    }
    void endFrame() { input->endFrame(); }
    void frame() {
        beginFrame();
        endFrame();
    }
    // Makes axis the manager's only axis and returns it as stored there.
    InputAxis& useOnly(const InputAxis& axis) {
        input->axes.clear();
        input->axes.pushBack(axis);
        return input->axes[0];
    }

    InputTestClock clock;
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
    Object* previousTime = nullptr;
    Object* previousInput = nullptr;
};

} // namespace vireo
