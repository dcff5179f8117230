// Input axes over a frame clock of 1/8 s: key pairs with snap, gravity and sensitivity, button axes,
// inversion, the mouse channels, joystick dead zones and clamping, display names and the default set.
#include "InputTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {

namespace {

// A key pair on the arrows with exact rates: 1 per second toward a key, 2 per second back to centre.
InputAxis inputAxesTestPair(bool snap) {
    InputAxis axis("Pair");
    axis.setKeyPair(kKeyRightArrow, kKeyLeftArrow, 'd', 'a');
    // With a frame of 1/8 s these rates give steps of 0.125 and 0.25, which binary floats hold
    // exactly. The tests can therefore compare many values with EXPECT_EQ instead of a tolerance.
    axis.sensitivity = 1.0f;
    axis.gravity = 2.0f;
    axis.snap = snap;
    return axis;
}

} // namespace

class InputAxesTestKeys : public InputTestWorld {};

// A key opposite to the current value costs one whole frame when snap is on: 0.5 becomes 0, not
// -0.125, and only the next frame starts to move. rawValue shows the held side at once.
TEST_F(InputAxesTestKeys, SnapJumpsToZeroFirstThenMovesBySensitivityToTheLowerBound) {
    InputAxis& axis = useOnly(inputAxesTestPair(true));
    axis.value = 0.5f;
    input->setKeyState(kKeyLeftArrow, true);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    EXPECT_EQ(axis.rawValue, kAxisLowerBound);
    // Seven steps of 1/8 lead to -0.875. The eighth reaches the end of the range, so it is
    // compared with kAxisLowerBound, and one more frame shows that the value stays there.
    for (int k = 1; k <= 7; ++k) {
        frame();
        EXPECT_EQ(axis.value, -kInputTestFrameDelta * static_cast<float>(k)) << k;
    }
    frame();
    EXPECT_EQ(axis.value, kAxisLowerBound);
    frame();
    EXPECT_EQ(axis.value, kAxisLowerBound);
    EXPECT_EQ(axis.getRawValue(), kAxisLowerBound);

    // Turning round snaps the same way from the other side.
    input->setKeyState(kKeyLeftArrow, false);
    input->setKeyState(kKeyRightArrow, true);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    EXPECT_EQ(axis.rawValue, 1.0f);
    frame();
    EXPECT_EQ(axis.value, kInputTestFrameDelta);
}

TEST_F(InputAxesTestKeys, WithoutSnapGravityAddsToSensitivityWhileOnTheOtherSide) {
    InputAxis& axis = useOnly(inputAxesTestPair(false));
    axis.value = -0.5f;
    input->setKeyState('d', true); // the alternative positive button
    // -0.5 + 1/8, still below 0, + 2/8.
    frame();
    EXPECT_EQ(axis.value, -0.125f);
    EXPECT_EQ(axis.rawValue, 1.0f);
    // -0.125 + 1/8 reaches 0: no gravity.
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    frame();
    EXPECT_EQ(axis.value, 0.125f);
    // Seven of these ten frames take 0.125 up to 1; the other three show that the value is held at
    // the upper end.
    for (int k = 0; k < 10; ++k) {
        frame();
    }
    EXPECT_EQ(axis.value, 1.0f);
}

TEST_F(InputAxesTestKeys, BothSidesHeldFreezeTheValueAndReadRawZero) {
    // Snap and a gravity of 0.25 per frame are both set here, so either one acting by mistake
    // would bring 0.25 to 0 in the first frame. One side is held by its arrow and the other by its
    // alternative key, and both count alike.
    InputAxis& axis = useOnly(inputAxesTestPair(true));
    axis.value = 0.25f;
    input->setKeyState(kKeyRightArrow, true);
    input->setKeyState('a', true);
    for (int k = 0; k < 3; ++k) {
        frame();
        EXPECT_EQ(axis.value, 0.25f);
        EXPECT_EQ(axis.rawValue, 0.0f);
    }
}

TEST_F(InputAxesTestKeys, ReleasedKeysReturnToZeroByGravityWithoutPassingIt) {
    InputAxis& axis = useOnly(inputAxesTestPair(true));
    axis.gravity = 1.0f;
    // 0.3 loses 0.125 per frame: 0.175, then 0.05. The third step is larger than what is left, so
    // it ends at exactly 0 rather than at -0.075. The values on the way have no exact binary form
    // and need the float tolerance.
    axis.value = 0.3f;
    frame();
    EXPECT_FLOAT_EQ(axis.value, 0.175f);
    frame();
    EXPECT_FLOAT_EQ(axis.value, 0.05f);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    axis.value = -0.2f;
    frame();
    EXPECT_FLOAT_EQ(axis.value, -0.075f);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    EXPECT_EQ(axis.rawValue, 0.0f);

    // Without gravity the value stays where the keys left it.
    axis.gravity = 0.0f;
    axis.value = -0.625f;
    frame();
    frame();
    EXPECT_EQ(axis.value, -0.625f);
}

// The sign is applied to the result and not to the running sum. If the negated reading were summed
// again, the second frame would give -(-step + step), which is 0, instead of -2 * step.
TEST_F(InputAxesTestKeys, InvertedAxisAccumulatesInItsOwnSenseAndReadsNegated) {
    InputAxis axisTemplate("Inverted");
    axisTemplate.setKeyPair(kKeyRightArrow, kKeyLeftArrow, 0, 0);
    axisTemplate.invert = true;
    InputAxis& axis = useOnly(axisTemplate);
    input->setKeyState(kKeyRightArrow, true);
    const float step = kKeyAxisResponse * kInputTestFrameDelta;
    frame();
    EXPECT_EQ(axis.value, -step);
    EXPECT_EQ(axis.rawValue, -1.0f);
    frame();
    EXPECT_EQ(axis.value, -2.0f * step);
    for (int k = 0; k < 4; ++k) {
        frame();
        EXPECT_EQ(axis.value, -1.0f) << k;
        EXPECT_EQ(axis.rawValue, -1.0f) << k;
        EXPECT_EQ(input->readAxis("Inverted"), -1.0f);
    }
}

TEST_F(InputAxesTestKeys, ButtonAxisIsFullOnTheFirstFrameAndZeroAfterRelease) {
    InputAxis buttons("Button");
    buttons.setButtons(kKeySpace, kMouseButtonKeyBase);
    InputAxis& axis = useOnly(buttons);
    input->setKeyState(kMouseButtonKeyBase, true);
    frame();
    EXPECT_EQ(axis.value, 1.0f);
    input->setKeyState(kMouseButtonKeyBase, false);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
    // A press and a release between two frames still drives the next frame.
    input->setKeyState(kKeySpace, true);
    input->setKeyState(kKeySpace, false);
    // The key is already up when this frame runs, so the axis has to count a press made since the
    // last frame as well as a key held now. One frame later the press is spent and the value
    // returns to 0.
    frame();
    EXPECT_EQ(axis.value, 1.0f);
    EXPECT_EQ(axis.rawValue, 1.0f);
    frame();
    EXPECT_EQ(axis.value, 0.0f);
}

TEST_F(InputAxesTestKeys, WithoutATimeManagerKeyAxesDoNotMove) {
    InputAxis& axis = useOnly(inputAxesTestPair(true));
    input->setKeyState(kKeyRightArrow, true);
    // The raw value needs only the key state, while the value moves by rate times frame time and
    // so stays at 0 without a clock. updateAxes is called directly rather than through frame().
    setManagerInTable(kManagerSlotTime, nullptr);
    input->updateAxes();
    EXPECT_EQ(axis.value, 0.0f);
    EXPECT_EQ(axis.rawValue, 1.0f);
    // The time manager goes back into the table before the fixture is torn down. The checks above
    // are EXPECT, which carry on after a failure, so this line is reached either way.
    setManagerInTable(kManagerSlotTime, time);
}

class InputAxesTestDevices : public InputTestWorld {};

TEST_F(InputAxesTestDevices, MouseChannelsReadMovementOrWheelScaledBySensitivity) {
    struct Case {
        int32_t channel;
        float source;
    };
    // Movement (3, -4), wheel (5 horizontal, -6 vertical); unknown channels read the vertical wheel.
    const Case cases[] = {{0, 3.0f}, {1, -4.0f}, {2, -6.0f}, {3, 5.0f}, {5, -6.0f}, {-1, -6.0f}};
    // The source numbers 3, -4, 5 and -6 all differ, so a channel that reads the wrong one cannot
    // pass by chance.
    for (const Case& c : cases) {
        for (bool inverted : {false, true}) {
            InputAxis mouse("Mouse");
            mouse.setMouseAxis(c.channel);
            mouse.sensitivity = 0.5f;
            mouse.invert = inverted;
            InputAxis& axis = useOnly(mouse);
            input->setMouseDelta({3.0f, -4.0f});
            input->setScrollDelta({5.0f, -6.0f});
            beginFrame();
            const float sign = inverted ? -1.0f : 1.0f;
            EXPECT_EQ(axis.value, sign * 0.5f * c.source) << c.channel << " " << inverted;
            EXPECT_EQ(axis.rawValue, sign * c.source) << c.channel;
            // For a mouse axis getRawValue gives the scaled value, not the rawValue field: a wheel
            // of -6 at sensitivity 0.5 gives -3 here, while rawValue is -6.
            EXPECT_EQ(axis.getRawValue(), axis.value);
            endFrame();
            // The deltas are gone after the frame, and so is the value.
            beginFrame();
            EXPECT_EQ(axis.value, 0.0f);
            endFrame();
        }
    }
}

TEST_F(InputAxesTestDevices, JoystickValuesPassTheDeadZoneAndClampToTheRange) {
    struct Case {
        float input;
        float sensitivity;
        float deadZone;
        float expected;
    };
    // Sensitivity comes first, then the dead zone is cut off and the rest stretched to the full
    // range, then the result is clamped. 0.3125 at sensitivity 2 is 0.625, and (0.625 - 0.25) /
    // 0.75 is 0.5. An input of 1.5 gives 1.25 / 0.75, about 1.67, which is clamped to 1.
    const Case cases[] = {
        {0.1f, 1.0f, 0.19f, 0.0f},
        {-0.1f, 1.0f, 0.19f, 0.0f},
        // Exactly on the dead zone is outside it: the edge value.
        {0.25f, 1.0f, 0.25f, static_cast<float>(kDeadZoneEdgeValue)},
        {-0.25f, 1.0f, 0.25f, -static_cast<float>(kDeadZoneEdgeValue)},
        {0.625f, 1.0f, 0.25f, 0.5f},
        {-0.625f, 1.0f, 0.25f, -0.5f},
        {1.0f, 1.0f, 0.25f, 1.0f},
        {-1.0f, 1.0f, 0.25f, -1.0f},
        {0.3125f, 2.0f, 0.25f, 0.5f},
        {1.5f, 1.0f, 0.25f, 1.0f},
        {-3.0f, 1.0f, 0.25f, -1.0f},
        {0.75f, 2.0f, 0.0f, 1.0f},
        // A dead zone of 1 leaves only the ends, which read full instead of 0/0.
        {1.0f, 1.0f, 1.0f, 1.0f},
        {-1.0f, 1.0f, 1.0f, -1.0f},
        {0.5f, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        for (bool inverted : {false, true}) {
            InputAxis stick("Stick");
            stick.setJoystickAxis(2);
            stick.joystickNumber = 1;
            stick.sensitivity = c.sensitivity;
            stick.deadZone = c.deadZone;
            stick.invert = inverted;
            InputAxis& axis = useOnly(stick);
            input->setJoystickAxisValue(1, 2, c.input);
            frame();
            const float sign = inverted ? -1.0f : 1.0f;
            EXPECT_FALSE(std::isnan(axis.value)) << c.input << " " << c.deadZone;
            EXPECT_FLOAT_EQ(axis.value, sign * c.expected)
                << c.input << " " << c.sensitivity << " " << c.deadZone;
            // rawValue is the input before sensitivity, dead zone and clamp, so -3 stays -3.
            // getRawValue returns the processed value, which is 0 for an input of 0.1 inside the
            // dead zone.
            EXPECT_EQ(axis.rawValue, sign * c.input);
            EXPECT_EQ(axis.getRawValue(), axis.value);
        }
    }
}

TEST_F(InputAxesTestDevices, JoystickAxesReadTheCombinedRowOrNothingOutOfRange) {
    InputAxis combined("Stick");
    combined.setJoystickAxis(0);
    input->axes.clear();
    input->axes.pushBack(combined);
    InputAxis farRow = combined;
    farRow.joystickNumber = 12;
    input->axes.pushBack(farRow);
    InputAxis farAxis = combined;
    farAxis.axis = 20;
    input->axes.pushBack(farAxis);

    input->setJoystickAxisValue(2, 0, 0.595f);
    input->setJoystickAxisValue(3, 20, 1.0f); // ignored
    frame();
    // This axis names no joystick of its own, so it reads the combined row and sees the input of
    // joystick 2. The default dead zone turns 0.595 into (0.595 - 0.19) / 0.81, which is 0.5.
    EXPECT_NEAR(input->axes[0].value, 0.5f, 1e-6);
    EXPECT_EQ(input->axes[1].value, 0.0f);
    EXPECT_EQ(input->axes[2].value, 0.0f);
    // All three axes share the name, and the lookup gives the one that moves rather than either
    // zero.
    EXPECT_EQ(input->readAxis("Stick"), input->axes[0].value);
}

TEST(InputAxesTestNames, DisplayNameFallsBackToTheNameAndMarksTheSidesOfAPair) {
    struct Case {
        const char* descriptive;
        const char* descriptiveNegative;
        KeyCode negativeButton;
        const char* positiveSide;
        const char* negativeSide;
    };
    // The positive side takes " (+)" only on a pair that lacks at least one descriptive name; with
    // both names set, or with no negative button, it stands plain. The negative side uses its own
    // descriptive name if there is one, and otherwise adds " (-)" to the base name of the positive
    // side.
    const Case cases[] = {
        {"", "", 0, "Steer", "Steer (-)"},
        {"", "", kKeyLeftArrow, "Steer (+)", "Steer (-)"},
        {"Right", "", kKeyLeftArrow, "Right (+)", "Right (-)"},
        {"Right", "", 0, "Right", "Right (-)"},
        {"Right", "Left", kKeyLeftArrow, "Right", "Left"},
        {"", "Left", kKeyLeftArrow, "Steer (+)", "Left"},
    };
    for (const Case& c : cases) {
        InputAxis axis("Steer");
        axis.descriptiveName = c.descriptive;
        axis.descriptiveNegativeName = c.descriptiveNegative;
        axis.negativeButton = c.negativeButton;
        EXPECT_EQ(axis.getDisplayName(false), String(c.positiveSide)) << c.descriptive << c.negativeButton;
        EXPECT_EQ(axis.getDisplayName(true), String(c.negativeSide)) << c.descriptive << c.negativeButton;
    }
}

class InputAxesTestDefaults : public InputTestWorld {};

TEST_F(InputAxesTestDefaults, DefaultSetHasTheEighteenAxesInOrder) {
    struct Row {
        const char* name;
        InputAxisKind kind;
        KeyCode positive;
        KeyCode negative;
        KeyCode altPositive;
        KeyCode altNegative;
        int32_t axis;
        bool invert;
    };
    const Row rows[] = {
        {kAxisNameMoveX, kInputAxisKeys, kKeyRightArrow, kKeyLeftArrow, 'd', 'a', 0, false},
        {kAxisNameMoveY, kInputAxisKeys, kKeyUpArrow, kKeyDownArrow, 'w', 's', 0, false},
        {kAxisNameActionA, kInputAxisKeys, kKeyLeftControl, 0, 323, 0, 0, false},
        {kAxisNameActionB, kInputAxisKeys, kKeyLeftAlt, 0, 324, 0, 0, false},
        {kAxisNameActionC, kInputAxisKeys, kKeyLeftWindows, 0, 325, 0, 0, false},
        {kAxisNameLeap, kInputAxisKeys, kKeySpace, 0, 0, 0, 0, false},
        {kAxisNamePointerX, kInputAxisMouse, 0, 0, 0, 0, 0, false},
        {kAxisNamePointerY, kInputAxisMouse, 0, 0, 0, 0, 1, false},
        {kAxisNameWheel, kInputAxisMouse, 0, 0, 0, 0, 2, false},
        {kAxisNameMoveX, kInputAxisJoystick, 0, 0, 0, 0, 0, false},
        {kAxisNameMoveY, kInputAxisJoystick, 0, 0, 0, 0, 1, true},
        {kAxisNameActionA, kInputAxisKeys, 330, 0, 0, 0, 0, false},
        {kAxisNameActionB, kInputAxisKeys, 331, 0, 0, 0, 0, false},
        {kAxisNameActionC, kInputAxisKeys, 332, 0, 0, 0, 0, false},
        {kAxisNameLeap, kInputAxisKeys, 333, 0, 0, 0, 0, false},
        {kAxisNameConfirm, kInputAxisKeys, kKeyReturn, 0, 330, 0, 0, false},
        {kAxisNameConfirm, kInputAxisKeys, kKeyKeypadEnter, 0, kKeySpace, 0, 0, false},
        {kAxisNameBack, kInputAxisKeys, kKeyEscape, 0, 331, 0, 0, false},
    };
    InputAxisList axes;
    buildDefaultInputAxes(axes);
    // ASSERT stops the test on a size mismatch, since the loop indexes rows by the position in
    // axes and could read past the table.
    ASSERT_EQ(axes.size(), std::size(rows));
    for (size_t i = 0; i < axes.size(); ++i) {
        const InputAxis& axis = axes[i];
        const Row& row = rows[i];
        // Names repeat in the set, such as kAxisNameMoveX for both keys and joystick, so entries
        // are matched by index and not by name.
        EXPECT_EQ(axis.name, String(row.name)) << i;
        EXPECT_EQ(axis.kind, row.kind) << i;
        EXPECT_EQ(axis.positiveButton, row.positive) << i;
        EXPECT_EQ(axis.negativeButton, row.negative) << i;
        EXPECT_EQ(axis.altPositiveButton, row.altPositive) << i;
        EXPECT_EQ(axis.altNegativeButton, row.altNegative) << i;
        EXPECT_EQ(axis.axis, row.axis) << i;
        EXPECT_EQ(axis.invert, row.invert) << i;
        EXPECT_EQ(axis.joystickNumber, 0) << i;
        EXPECT_TRUE(axis.descriptiveName.empty() && axis.descriptiveNegativeName.empty()) << i;
        if (row.kind == kInputAxisKeys) {
            // A negative key marks the entry as a pair, and among the key axes only pairs snap.
            // Gravity equals sensitivity on both sorts, so the value returns as fast as it moves
            // out.
            const bool pair = row.negative != 0;
            const float response = pair ? kKeyAxisResponse : kButtonAxisResponse;
            EXPECT_EQ(axis.gravity, response) << i;
            EXPECT_EQ(axis.sensitivity, response) << i;
            EXPECT_EQ(axis.snap, pair) << i;
            EXPECT_EQ(axis.deadZone, kDefaultAxisDeadZone) << i;
        } else if (row.kind == kInputAxisMouse) {
            EXPECT_EQ(axis.deadZone, 0.0f) << i;
            EXPECT_EQ(axis.sensitivity, kDefaultAxisSensitivity) << i;
        } else {
            EXPECT_EQ(axis.deadZone, kDefaultJoystickDeadZone) << i;
            EXPECT_EQ(axis.sensitivity, 1.0f) << i;
            EXPECT_EQ(axis.gravity, 0.0f) << i;
        }
    }
}

} // namespace vireo
