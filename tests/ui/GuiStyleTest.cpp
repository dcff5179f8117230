// Control styles over a dynamic DejaVu font: the state look chosen for hover, press, focus and on (a look
// without a background falls back, a focused control shows the hover look without the pointer, a disabled
// switched-on control shows idleOn); measurement (an empty content is the padding plus one line, exact
// sizes short-circuit or replace); image placement (scaled down keeping the aspect, never up, also for an
// image alone); word-wrapped minimum widths; the characters that fit at the style's own size; and the
// composition underline ending for a line height of zero or less and far down the page, where a line
// step no longer moves a float on.

#include "ui/ControlStyle.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"

#include "FontTestWorld.h"
#include "support/HangGuards.h"

#include <cmath>

namespace vireo {

namespace {

Utf16Text guiStyleText(const char* text) {
    return Utf16Text::fromUtf8(text);
}

} // namespace

class GuiStyleTest : public FontTestWorld {
protected:
    void SetUp() override {
        FontTestWorld::SetUp();
        createImmediateGui();
        font = makeDynamicFont(16);
        style.font.instanceId = font->getInstanceId();
    }
    void TearDown() override {
        content.text.release();
        destroyImmediateGui();
        setDefaultGuiFont(nullptr);
        FontTestWorld::TearDown();
    }
    int32_t texture() { return makeAtlasTexture()->getInstanceId(); }
    ImmediateGuiState& state() { return *getImmediateGuiState(); }

    FontAsset* font = nullptr;
    ControlStyle style;
    ControlContent content;
};

TEST_F(GuiStyleTest, TheStateLookFallsBackToWhatIsPresent) {
    style.states[kStyleIdle].background.instanceId = texture();
    style.states[kStyleHovered].background.instanceId = texture();
    style.states[kStyleIdleOn].background.instanceId = texture();
    style.states[kStylePressedOn].background.instanceId = texture();
    struct Case {
        bool hovered, pressed, on, focused;
        int32_t enabled;
        int32_t expected;
    };
    const Case cases[] = {
        {false, false, false, false, 1, kStyleIdle},   {true, false, false, false, 1, kStyleHovered},
        {true, true, false, false, 1, kStyleHovered},  // no pressed look
        {false, false, false, true, 1, kStyleHovered}, // no focused look: hover, without the pointer
        {false, false, true, false, 1, kStyleIdleOn},  {true, true, true, false, 1, kStylePressedOn},
        {true, true, true, false, 0, kStyleIdleOn}, // disabled
        {true, false, false, false, 0, kStyleIdle},
    };
    for (const Case& c : cases) {
        state().enabled = c.enabled;
        const StateLook& look = style.pickState(state(), c.hovered, c.pressed, c.on, c.focused);
        EXPECT_EQ(&look, &style.states[c.expected])
            << c.hovered << c.pressed << c.on << c.focused << c.enabled;
    }
}

TEST_F(GuiStyleTest, MeasurementIsPaddingAndOneLineForEmptyContentAndExactSizesWin) {
    style.padding = SideOffsets{3, 4, 5, 6};
    const Vector2 empty = style.measure(state(), content);
    EXPECT_EQ(empty.x, 7.0f);
    EXPECT_FLOAT_EQ(empty.y, 11.0f + font->lineSpacingForSize(0));
    content.text = guiStyleText("Wide text");
    const Vector2 measured = style.measure(state(), content);
    EXPECT_GT(measured.x, 7.0f + 20.0f);
    style.exactWidth = 50.0f;
    EXPECT_EQ(style.measure(state(), content).x, 50.0f);
    EXPECT_EQ(style.measure(state(), content).y, measured.y)
        << "an exact width alone only replaces the width";
    style.exactHeight = 9.0f;
    EXPECT_EQ(style.measure(state(), content).y, 9.0f);
}

TEST_F(GuiStyleTest, ImagesAreScaledDownKeepingTheirAspectAndNeverUp) {
    const Rect box{0, 0, 40, 40};
    ContentPlacement large =
        placeImageAndText(box, Vector2{80, 40}, Vector2{0, 0}, kImageLeftOfText, 0, Vector2{0, 0});
    EXPECT_EQ(large.imageRect.width, 40.0f);
    EXPECT_EQ(large.imageRect.height, 20.0f);
    ContentPlacement small =
        placeImageAndText(box, Vector2{10, 5}, Vector2{0, 0}, kImageOnly, 4, Vector2{0, 0});
    EXPECT_EQ(small.imageRect.width, 10.0f) << "an image alone is not scaled up either";
    EXPECT_EQ(small.imageRect.height, 5.0f);
    EXPECT_EQ(small.imageRect.x, 15.0f) << "centred";
    ContentPlacement only =
        placeImageAndText(box, Vector2{80, 80}, Vector2{0, 0}, kImageOnly, 0, Vector2{0, 0});
    EXPECT_EQ(only.imageRect.width, 40.0f);
    ContentPlacement beside = placeImageAndText(Rect{0, 0, 100, 40}, Vector2{20, 20}, Vector2{30, 10},
                                                kImageLeftOfText, 0, Vector2{0, 0});
    EXPECT_EQ(beside.textRect.x, 20.0f + kGuiImageTextGap);
    EXPECT_EQ(beside.textRect.y, 5.0f) << "centred on the image's height";
    setGuiFixedImageSizeForTests(Vector2{7, 7});
    ContentPlacement fixed =
        placeImageAndText(box, Vector2{80, 40}, Vector2{0, 0}, kImageLeftOfText, 0, Vector2{0, 0});
    setGuiFixedImageSizeForTests(Vector2{kGuiFixedImageSizeInitial, kGuiFixedImageSizeInitial});
    EXPECT_EQ(fixed.imageRect.width, 7.0f);
}

TEST_F(GuiStyleTest, WrappedTextReportsASmallMinimumWidth) {
    content.text = guiStyleText("A long line of words that wraps");
    const Vector2 unwrapped = style.widthRange(content);
    EXPECT_EQ(unwrapped.x, unwrapped.y);
    style.wordWrap = 1;
    const Vector2 wrapped = style.widthRange(content);
    EXPECT_LE(wrapped.x, kGuiWrapMinWidth);
    EXPECT_EQ(wrapped.y, unwrapped.y);
}

TEST_F(GuiStyleTest, TheCharactersThatFitAreMeasuredAtTheStylesOwnSize) {
    style.fontSize = 32;
    style.padding = SideOffsets{2, 3, 0, 0};
    Utf16Text text = guiStyleText("abcdef");
    // Just past three characters of the large size, the padding given back.
    const int32_t probe = style.characterIndexAtX(text, 1000.0f);
    EXPECT_EQ(probe, 6) << "every character has an advance at the style's size";
    float three = 0.0f;
    for (int i = 0; i < 3; ++i) {
        three += font->glyphAdvance(text.units[i], 32, 0);
    }
    EXPECT_GT(three, font->glyphAdvance('a', 16, 0) * 3.0f);
    EXPECT_EQ(style.characterIndexAtX(text, three + 5.0f + 0.5f), 3);
    text.release();
}

TEST_F(GuiStyleTest, TheCompositionUnderlineEndsForALineHeightOfZeroOrLess) {
    // The text lays out at the font's own size while the underline steps by the style's line height.
    style.font.instanceId = 0;
    setDefaultGuiFont(font);
    style.fontSize = -16;
    content.text = guiStyleText("one\ntwo\nthree");
    ASSERT_LT(style.lineSpacing(), 0.0f);
    ASSERT_LT(style.caretPoint(state(), Rect{0, 0, 200, 200}, content, 0).y,
              style.caretPoint(state(), Rect{0, 0, 200, 200}, content, 12).y - kGuiUnderlineMargin);
    const int result = boundedChildRun([&] {
        style.drawCompositionUnderline(state(), Rect{0, 0, 200, 200}, content, 0, 12,
                                       style.states[kStyleIdle]);
        return 0;
    });
    EXPECT_EQ(result, 0) << "the underline loop ended";
}

TEST_F(GuiStyleTest, TheCompositionUnderlineEndsFarDownWhereALineStepNoLongerMovesOn) {
    content.text = guiStyleText("one\ntwo\nthree");
    // So far down that a float plus one line height rounds back to itself.
    const Rect rect{0.0f, 1.0e9f, 200.0f, 200.0f};
    const float first = style.caretPoint(state(), rect, content, 0).y;
    const float last = style.caretPoint(state(), rect, content, 12).y;
    const float step = std::ceil(style.lineSpacing());
    ASSERT_GT(step, 0.0f);
    ASSERT_EQ(first + step, first);
    ASSERT_LT(first, last - kGuiUnderlineMargin);
    const int result = boundedChildRun([&] {
        style.drawCompositionUnderline(state(), rect, content, 0, 12, style.states[kStyleIdle]);
        return 0;
    });
    EXPECT_EQ(result, 0) << "the underline loop ended";
}

} // namespace vireo
