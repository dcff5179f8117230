using VireoEngine;

namespace VireoEngineTests
{
    // The sample game's HUD button over a rectangle the test made, stepped once per frame the test sets up.
    public static class HudButtonProbes
    {
        static HudButton button;

        public static void Start(UiAnchoredRect rect)
        {
            button = new HudButton(rect);
        }

        // One frame: the look the button takes ("0" normal, "1" hovered, "2" pressed), then " click" when
        // the frame completes a click.
        public static string Step()
        {
            bool clicked = button.Step();
            return button.Look + (clicked ? " click" : "");
        }
    }
}
