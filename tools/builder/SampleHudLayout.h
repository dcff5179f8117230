#pragma once
// Where the sample game's HUD lies: the anchors of the UI canvas's elements as fractions of the parent's
// rectangle (x from the left, y from the bottom). The builder stores them; the screenshot test reads the
// same constants to find the elements in the frame.

namespace vireo {

struct SampleHudBox {
    float left, bottom, right, top;
};

// The panel in the frame's bottom-left corner, on the canvas (which spans the whole frame).
inline constexpr SampleHudBox kSampleHudPanel{0.03f, 0.04f, 0.43f, 0.2f};
// Inside the panel: the score's rich text and the sprite.
inline constexpr SampleHudBox kSampleHudScore{0.04f, 0.1f, 0.72f, 0.9f};
inline constexpr SampleHudBox kSampleHudSprite{0.75f, 0.15f, 0.95f, 0.85f};
// The button right of the panel, on the canvas; its label spans the whole button.
inline constexpr SampleHudBox kSampleHudButton{0.45f, 0.06f, 0.59f, 0.18f};

// The names the scripts find the elements by.
inline constexpr char kSampleHudButtonName[] = "HUD Button";
inline constexpr char kSampleHudButtonLabelName[] = "HUD Button Label";

} // namespace vireo
