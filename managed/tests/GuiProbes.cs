using VireoEngine;

namespace VireoEngineTests
{
    // A window with a button, a toggle, a label, a text field and a scroll view; what the controls did is
    // kept in statics the test reads.
    public class GuiProbeScript : ScriptComponent
    {
        public static int Clicks;
        public static bool Toggled;
        public static string Typed = "";
        public static int Caret;
        public static string Focused = "";
        public static string Kinds = "";
        public static Rect WindowRect;
        public static Vector2 Scroll;

        public static void Reset()
        {
            Clicks = 0;
            Toggled = false;
            Typed = "";
            Caret = 0;
            Focused = "";
            Kinds = "";
            WindowRect = new Rect { X = 20, Y = 20, Width = 300, Height = 260 };
            Scroll = new Vector2();
        }

        public static string State()
        {
            return Clicks + " " + (Toggled ? 1 : 0) + " [" + Typed + "] " + Caret + " [" + Focused + "] " +
                   WindowRect.X + "," + WindowRect.Y;
        }

        // A content with a text of a two-byte character, a tooltip and a 2 x 2 texture as its image.
        public static GuiContent Content()
        {
            return new GuiContent("h\u00e9llo", new Texture2D(2, 2), "tip");
        }

        public static string KindsText()
        {
            return Kinds;
        }

        void OnDrawGui()
        {
            Kinds += Gui.CurrentEvent.Type + " ";
            WindowRect = Gui.Window(1, WindowRect, DrawWindow, "Panel");
        }

        void DrawWindow(int id)
        {
            Gui.DragWindow(new Rect { X = 0, Y = 0, Width = 300, Height = 20 });
            if (Gui.Button(new Rect { X = 10, Y = 30, Width = 100, Height = 30 }, "Press"))
            {
                Clicks++;
            }
            Gui.SetNextControlName("toggle");
            Toggled = Gui.Toggle(new Rect { X = 10, Y = 70, Width = 100, Height = 20 }, Toggled, "Toggle");
            Gui.Label(new Rect { X = 10, Y = 100, Width = 100, Height = 20 }, "Label");
            Gui.SetNextControlName("field");
            Typed = Gui.TextField(new Rect { X = 10, Y = 130, Width = 200, Height = 20 }, Typed);
            Caret = Gui.TextCursor(-1);
            Scroll = Gui.BeginScrollView(new Rect { X = 10, Y = 160, Width = 200, Height = 60 }, Scroll,
                                         new Rect { X = 0, Y = 0, Width = 400, Height = 400 });
            Gui.Label(new Rect { X = 0, Y = 0, Width = 100, Height = 20 }, "Inside");
            Gui.EndScrollView();
            Focused = Gui.GetNameOfFocusedControl();
        }
    }
}
