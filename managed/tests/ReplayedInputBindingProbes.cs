using VireoEngine;

namespace VireoEngineTests
{
    // Replays input from a script: each call answers "1" when the input was taken, "0" when refused.
    public static class ReplayedInputBindingProbe
    {
        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // A move, the left button down and a key down, as a recording replays one frame.
        public static string MoveClickAndPress(string key)
        {
            return Flag(ReplayedInput.MovePointer(new Vector2 { X = 12.5f, Y = 34.0f })) +
                   Flag(ReplayedInput.SetMouseButton(0, true)) + Flag(ReplayedInput.SetKey(key, true));
        }

        public static string Button(int button)
        {
            return Flag(ReplayedInput.SetMouseButton(button, true));
        }

        public static string Release(string key)
        {
            return Flag(ReplayedInput.SetMouseButton(0, false)) + Flag(ReplayedInput.SetKey(key, false));
        }
    }
}
