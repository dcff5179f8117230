// Text composed in the input method reaches the game as the composition string while it is composed
// and as characters once it is confirmed; the window's input method follows the input manager's wish.
#include "input/InputDeviceTestWorld.h"

#include <string>
#include <vector>

namespace vireo {

// The tests drive the window's input method through the host calls or hand messages straight to
// handleImeComposition, then read the outcome from the input manager's text fields and from the
// recorded events. The helpers below copy both into standard types for comparison.
class TextInputTest : public InputDeviceTestWorld {
protected:
    void SetUp() override {
        InputDeviceTestWorld::SetUp();
        // The mode is set before the message is posted, because the window takes up a changed mode
        // while it handles a message.
        input->imeMode = 1;        // composition on
        post(host::WM_NULL, 0, 0); // the first message associates the window with its input method
    }
    std::string typed() const { return std::string(input->typedText.c_str(), input->typedText.size()); }
    std::string composition() const {
        return std::string(input->imeCompositionText.c_str(), input->imeCompositionText.size());
    }
    // Gathers the UTF-16 units of key-down events in order of arrival. Events with character 0 are
    // passed over, since they carry no text.
    std::vector<uint16_t> characters() const {
        std::vector<uint16_t> out;
        for (const InputEvent& event : g_inputDeviceTestEvents) {
            if (event.kind == kInputEventKeyDown && event.character != 0) {
                out.push_back(event.character);
            }
        }
        return out;
    }
};

TEST_F(TextInputTest, AConfirmedCompositionArrivesAsCharacterEventsAndTypedText) {
    ASSERT_TRUE(host::imeStartComposition(window));
    // Lengths passed to the host calls count UTF-16 units without the closing zero. The expected
    // strings are UTF-8, three bytes for each of these characters.
    const char16_t composing[] = u"\u65E5\u672C";
    ASSERT_TRUE(host::imeUpdateComposition(window, composing, 2));
    EXPECT_EQ(composition(), "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_TRUE(typed().empty());
    // The confirmed text is one character longer than the composed one, which shows that the typed
    // text comes from the commit and not from the composition string.
    const char16_t confirmed[] = u"\u65E5\u672C\u8A9E";
    ASSERT_TRUE(host::imeCommitComposition(window, confirmed, 3));
    EXPECT_EQ(characters(), (std::vector<uint16_t>{0x65E5, 0x672C, 0x8A9E}));
    EXPECT_EQ(typed(), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
    EXPECT_EQ(composition(), "\xE6\x97\xA5\xE6\x9C\xAC")
        << "the composition stays until the composition ends";
    ASSERT_TRUE(host::imeEndComposition(window));
    EXPECT_TRUE(composition().empty());
}

TEST_F(TextInputTest, ACharacterOutsideTheBasicPlaneIsTwoEventsButOneTypedCharacter) {
    // U+1F600 lies 0xF600 above 0x10000; its upper ten bits 0x3D and lower ten 0x200 give the pair
    // D83D DE00, hence the length 2.
    const char16_t smile[] = u"\U0001F600";
    ASSERT_TRUE(host::imeUpdateComposition(window, smile, 2));
    EXPECT_EQ(composition(), "\xF0\x9F\x98\x80") << "the composition converts the pair as a whole";
    ASSERT_TRUE(host::imeCommitComposition(window, smile, 2));
    // An event's character is one 16-bit unit, so the pair takes two events. The typed text needs
    // both halves joined before conversion to get the single four-byte sequence.
    EXPECT_EQ(characters(), (std::vector<uint16_t>{0xD83D, 0xDE00}));
    EXPECT_EQ(typed(), "\xF0\x9F\x98\x80");
}

TEST_F(TextInputTest, AClickCommitsTheCompositionAndGoesOn) {
    const uint32_t clicks[] = {host::WM_LBUTTONDOWN, host::WM_RBUTTONDOWN, host::WM_MBUTTONDOWN};
    for (uint32_t click : clicks) {
        // Clears the previous round's typed text and events, which would otherwise add to this
        // round's "ab".
        input->endFrame();
        g_inputDeviceTestEvents.clear();
        const char16_t text[] = u"ab";
        ASSERT_TRUE(host::imeUpdateComposition(window, text, 2));
        // Nothing here commits the text explicitly, so the click alone has to do it.
        post(click, 0, 0);
        EXPECT_EQ(typed(), "ab") << click;
        std::vector<uint16_t> chars = characters();
        EXPECT_EQ(chars, (std::vector<uint16_t>{'a', 'b'})) << click;
        host::InputContext context = host::immGetContext(window);
        // With no buffer the call returns the size of the composition string; 0 means that none is
        // left.
        EXPECT_EQ(host::immGetCompositionString(context, host::GCS_COMPSTR, nullptr, 0), 0) << click;
        // The three button-down messages are 3 apart, so the division gives the button index 0, 1
        // or 2.
        EXPECT_TRUE(
            input->isKeyHeld(kMouseButtonKeyBase + static_cast<int32_t>((click - host::WM_LBUTTONDOWN) / 3)))
            << "the click itself is handled as usual";
        // Each button's up message is its down message plus 1. The release leaves no button held
        // for the next round.
        post(click + 1, 0, 0);
    }
}

TEST_F(TextInputTest, TheWindowsInputMethodFollowsTheInputManagersWish) {
    EXPECT_NE(host::immGetContext(window), 0u);
    input->imeMode = 2;
    // The new mode takes effect with the next message, so an empty one is posted.
    post(host::WM_NULL, 0, 0);
    EXPECT_EQ(host::immGetContext(window), 0u) << "composition off: no input context";
    EXPECT_FALSE(host::imeUpdateComposition(window, u"x", 1));
    input->imeMode = 1;
    post(host::WM_NULL, 0, 0);
    EXPECT_NE(host::immGetContext(window), 0u) << "on again: the default context is back";
}

TEST_F(TextInputTest, TheStartOfACompositionIsAnsweredHere) {
    bool handled = false;
    EXPECT_EQ(handleImeComposition(window, host::WM_IME_STARTCOMPOSITION, 0, 0, &handled), 0);
    EXPECT_TRUE(handled);
    // Reset by hand, so that a true left from the call before cannot pass for this call's answer.
    handled = false;
    handleImeComposition(window, host::WM_IME_ENDCOMPOSITION, 0, 0, &handled);
    EXPECT_FALSE(handled) << "the end goes on to the default handling";
    handleImeComposition(window, host::WM_KEYDOWN, 'A', 0, &handled);
    EXPECT_FALSE(handled);
}

TEST_F(TextInputTest, CandidateNotificationsAreAnsweredOnlyInFullScreen) {
    const host::WParam notices[] = {host::IMN_CHANGECANDIDATE, host::IMN_CLOSECANDIDATE,
                                    host::IMN_OPENCANDIDATE};
    for (host::WParam notice : notices) {
        bool handled = false;
        handleImeComposition(window, host::WM_IME_NOTIFY, notice, 0, &handled);
        EXPECT_FALSE(handled) << notice;
        g_inputDeviceTestFullScreen = true;
        EXPECT_EQ(handleImeComposition(window, host::WM_IME_NOTIFY, notice, 0, &handled), 0);
        EXPECT_TRUE(handled) << notice;
        // The flag is global, and the next notice is first tried outside full screen.
        g_inputDeviceTestFullScreen = false;
    }
}

TEST_F(TextInputTest, TheConversionModeSetsTheNativeModeFlag) {
    // Both calls pass 0x8, so only the native bit differs: the flag must follow that bit and not
    // merely a nonzero mode.
    ASSERT_TRUE(host::imeSetConversionMode(window, host::IME_CMODE_NATIVE | 0x8));
    EXPECT_TRUE(input->imeNativeMode);
    ASSERT_TRUE(host::imeSetConversionMode(window, 0x8));
    EXPECT_FALSE(input->imeNativeMode);
}

TEST_F(TextInputTest, TheCandidateWindowIsPlacedBelowTheCompositionCursor) {
    // The fractions show that the position is cut to whole pixels: 12.7 becomes 12, where rounding
    // would give 13. The window's origin is then added to get screen coordinates.
    input->imeCursorPosition = {12.7f, 30.2f};
    host::ImeCharPosition position{};
    position.dwSize = sizeof(position);
    bool handled = false;
    host::LResult result = handleImeComposition(window, host::WM_IME_REQUEST, host::IMR_QUERYCHARPOSITION,
                                                reinterpret_cast<host::LParam>(&position), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(position.pt.x, 12 + kWindowX);
    EXPECT_EQ(position.pt.y, 30 + kWindowY + kImeCandidateOffsetY);
    handled = false;
    handleImeComposition(window, host::WM_IME_REQUEST, 1, 0, &handled);
    EXPECT_FALSE(handled) << "other requests go on";
}

TEST_F(TextInputTest, WithoutAnInputManagerNothingIsHandled) {
    // Only the table slot is emptied; the fixture still holds the manager, so typed() can show
    // afterwards that the character did not reach it.
    setManagerInTable(kManagerSlotInput, nullptr);
    bool handled = false;
    handleImeComposition(window, host::WM_IME_STARTCOMPOSITION, 0, 0, &handled);
    EXPECT_FALSE(handled);
    appendUtf16CharToInputString('a');
    setManagerInTable(kManagerSlotInput, input);
    EXPECT_TRUE(typed().empty());
}

} // namespace vireo
