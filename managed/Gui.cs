using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

// The record addresses are written by the engine, never by managed code.
#pragma warning disable 0649

namespace VireoEngine
{
    // What a control shows. The engine reads the three fields in this order (text, image, tooltip).
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GuiContent
    {
        public string text;
        public Texture image;
        public string tooltip;

        public GuiContent() { }
        public GuiContent(string text) { this.text = text; }
        public GuiContent(string text, Texture image, string tooltip)
        {
            this.text = text;
            this.image = image;
            this.tooltip = tooltip;
        }
    }

    // One of a style's eight state looks (a background texture and a text colour). A state made here owns
    // its record; one read from a style points into the style.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class StyleState
    {
        internal IntPtr nativeRecord;
        readonly bool ownsRecord;
        readonly ControlStyle owner;

        public StyleState()
        {
            Init();
            ownsRecord = true;
        }

        internal StyleState(ControlStyle owner, IntPtr record)
        {
            this.owner = owner;
            nativeRecord = record;
        }

        ~StyleState()
        {
            if (ownsRecord)
            {
                Cleanup();
            }
        }

        public Color TextColor
        {
            get { Color c; ReadTextColor(out c); return c; }
            set { WriteTextColor(ref value); }
        }
    }

    // The style indexes of the state looks.
    public enum StyleStateIndex { Normal, Hover, Active, Focused, OnNormal, OnHover, OnActive, OnFocused }

    public sealed partial class ControlStyle
    {
        public ControlStyle(ControlStyle source)
        {
            InitCopy(source);
        }

        public StyleState GetState(StyleStateIndex index) { return new StyleState(this, StatePointer((int)index)); }
        public void SetState(StyleStateIndex index, StyleState state) { SetState((int)index, state); }

        public Vector2 ContentOffset
        {
            get { Vector2 v; ReadContentOffset(out v); return v; }
            set { WriteContentOffset(ref value); }
        }

        public float LineHeight() { return LineHeight(nativeRecord); }

        public Vector2 CalcSize(GuiContent content)
        {
            Vector2 size;
            ReadContentSize(nativeRecord, content, out size);
            return size;
        }

        public float CalcHeight(GuiContent content, float width) { return HeightForWidth(nativeRecord, content, width); }

        public void CalcMinMaxWidth(GuiContent content, out float minimum, out float maximum)
        {
            ReadMinMaxWidth(nativeRecord, content, out minimum, out maximum);
        }

        public Vector2 GetCursorPixelPosition(Rect rect, GuiContent content, int index)
        {
            Vector2 p;
            ReadCursorPosition(nativeRecord, ref rect, content, index, out p);
            return p;
        }

        public int GetCursorIndex(Rect rect, GuiContent content, Vector2 point)
        {
            return CursorIndexAt(nativeRecord, ref rect, content, ref point);
        }

        public int CharactersFitting(string text, float width) { return CharactersThatFit(nativeRecord, text, width); }

        public void Draw(Rect rect, GuiContent content, bool hover, bool active, bool on, bool focused)
        {
            var record = new StyleDrawRecord
            {
                Style = nativeRecord, Rect = rect, Hover = hover ? 1 : 0, Active = active ? 1 : 0,
                On = on ? 1 : 0, Focused = focused ? 1 : 0
            };
            DoDraw(content, ref record);
        }

        public void Draw(Rect rect, GuiContent content, int controlId, bool on)
        {
            DoDrawForControl(nativeRecord, ref rect, content, controlId, on);
        }

        public void DrawCursor(Rect rect, GuiContent content, int index, Color colour)
        {
            DoDrawCursor(nativeRecord, ref rect, content, index, ref colour);
        }

        public void DrawWithSelection(Rect rect, GuiContent content, bool focused, int caret, int anchor, Color caretColour,
                                      Color selectionColour)
        {
            var record = new StyleSelectionDrawRecord
            {
                Style = nativeRecord, Rect = rect, First = caret, Last = anchor, CaretColor = caretColour,
                SelectionColor = selectionColour, Focused = focused ? 1 : 0
            };
            DoDrawWithSelection(content, ref record);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    struct StyleDrawRecord
    {
        public IntPtr Style;
        public Rect Rect;
        public int Hover, Active, On, Focused;
    }

    [StructLayout(LayoutKind.Sequential)]
    struct StyleSelectionDrawRecord
    {
        public IntPtr Style;
        public Rect Rect;
        public int First, Last;
        public Color CaretColor, SelectionColor;
        public int Hover, Active, On, Focused, Composition;
    }

    // A floating window's function: called with the window's id to draw its contents.
    public delegate void WindowFunction(int windowId);

    // Thrown by a GUI call to leave the rest of the GUI method; the engine does not report it.
    public sealed class ExitGuiException : Exception { }

    // The engine's entry points into the script side of the GUI.
    static class GuiRuntime
    {
        static InputEvent current;

        // Before every event the engine copies the event into the record this one holds.
        static void ResetForEvent()
        {
            if (current == null)
            {
                current = new InputEvent();
            }
            // Every time: a GUI made again after this record was made points at its own record until told.
            Gui.SetCurrentEvent(current.nativeEvent);
        }

        internal static InputEvent Current
        {
            get
            {
                ResetForEvent();
                return current;
            }
        }

        static void BeginOwner(int mode, int instanceId, int layoutFlag) { }

        static void EndOwner(int layoutFlag) { }

        static bool IsExitException(Exception exception) { return exception is ExitGuiException; }

        static void RunWindow(WindowFunction function, int id, object skin, int option, float width, float height, object style)
        {
            if (function != null)
            {
                function(id);
            }
        }
    }

    // The immediate-mode GUI: controls drawn and handled by the code of a script's GUI method, which the
    // engine calls once per event.
    public static partial class Gui
    {
        // Event kinds as the GUI reads them.
        public const int MouseDown = 0, MouseUp = 1, MouseMove = 2, MouseDrag = 3, KeyDown = 4, KeyUp = 5,
                         ScrollWheel = 6, Repaint = 7, Layout = 8, Ignore = 11, Used = 12;
        // Focus modes of an id request.
        public const int NotFocusable = 0, Focusable = 1, Inert = 2;

        const int ToggleHint = 0x6c3a1f2d;
        const int TextFieldHint = 0x54655478;
        const int ScrollViewHint = 0x5363726c;
        const int KeyBackspace = 8, KeyDelete = 127, KeyRightArrow = 275, KeyLeftArrow = 276;

        static ControlStyle defaultStyle;
        static readonly GuiContent sharedContent = new GuiContent();
        static readonly Dictionary<int, int[]> textCursors = new Dictionary<int, int[]>();
        static readonly Stack<Rect> scrollViews = new Stack<Rect>();

        // The event the GUI method runs for.
        public static InputEvent CurrentEvent { get { return GuiRuntime.Current; } }

        static ControlStyle StyleOrDefault(ControlStyle style)
        {
            if (style != null)
            {
                return style;
            }
            if (defaultStyle == null)
            {
                defaultStyle = new ControlStyle();
            }
            return defaultStyle;
        }

        static GuiContent Content(string text)
        {
            sharedContent.text = text;
            sharedContent.image = null;
            sharedContent.tooltip = null;
            return sharedContent;
        }

        public static Color color
        {
            get { Color c; ReadColor(out c); return c; }
            set { WriteColor(ref value); }
        }

        public static Matrix4x4 matrix
        {
            get { Matrix4x4 m; ReadMatrix(out m); return m; }
            set { WriteMatrix(ref value); }
        }

        public static void Label(Rect rect, string text, ControlStyle style = null)
        {
            DoLabel(ref rect, Content(text), StyleOrDefault(style).nativeRecord);
        }

        public static bool Button(Rect rect, string text, ControlStyle style = null)
        {
            return DoButton(ref rect, Content(text), StyleOrDefault(style).nativeRecord);
        }

        public static bool Toggle(Rect rect, bool value, string text, ControlStyle style = null)
        {
            int id = GetControlIdForRect(ToggleHint, Focusable, ref rect);
            return DoToggle(ref rect, id, value, Content(text), StyleOrDefault(style).nativeRecord);
        }

        // The caret and the selection anchor of a text field (of the focused one for -1); (0, 0) when unknown.
        public static int TextCursor(int controlId)
        {
            int[] cursor;
            return textCursors.TryGetValue(controlId < 0 ? keyboardControl : controlId, out cursor) ? cursor[0] : 0;
        }

        public static string TextField(Rect rect, string text, ControlStyle style = null)
        {
            text = text ?? "";
            ControlStyle used = StyleOrDefault(style);
            int id = GetControlIdForRect(TextFieldHint, Focusable, ref rect);
            int[] cursor;
            if (!textCursors.TryGetValue(id, out cursor))
            {
                cursor = new int[] { text.Length, text.Length };
                textCursors[id] = cursor;
            }
            cursor[0] = Math.Min(cursor[0], text.Length);
            cursor[1] = Math.Min(cursor[1], text.Length);
            InputEvent e = CurrentEvent;
            switch (e.TypeForControl(id))
            {
            case MouseDown:
                if (Contains(rect, e.Position))
                {
                    keyboardControl = id;
                    activeControl = id;
                    cursor[0] = cursor[1] = Math.Max(0, Math.Min(text.Length, used.GetCursorIndex(rect, Content(text), e.Position)));
                    e.Use();
                }
                break;
            case MouseUp:
                if (activeControl == id)
                {
                    activeControl = 0;
                    e.Use();
                }
                break;
            case KeyDown:
                if (keyboardControl == id)
                {
                    text = EditText(e, text, cursor);
                }
                break;
            case Repaint:
                if (keyboardControl == id)
                {
                    textEntryRequested = true;
                    used.DrawWithSelection(rect, Content(text), true, cursor[0], cursor[1], new Color { R = 0, G = 0, B = 0, A = 1 },
                                           new Color { R = 0.5f, G = 0.6f, B = 1, A = 1 });
                }
                else
                {
                    used.Draw(rect, Content(text), id, false);
                }
                break;
            }
            return text;
        }

        // One key of a focused text field: typed characters go in at the caret, Backspace and Delete take one
        // out, the arrows move the caret; anything else (Tab among them) is left to the GUI.
        static string EditText(InputEvent e, string text, int[] cursor)
        {
            int character = e.Character;
            int key = e.KeyCode;
            // Control characters are the keys' second events (their key down came first): Tab is the GUI's.
            if (character > 0 && character < 32 || character == 127)
            {
                return text;
            }
            if (key == KeyBackspace)
            {
                if (cursor[0] > 0)
                {
                    text = text.Remove(cursor[0] - 1, 1);
                    cursor[0] -= 1;
                }
            }
            else if (key == KeyDelete)
            {
                if (cursor[0] < text.Length)
                {
                    text = text.Remove(cursor[0], 1);
                }
            }
            else if (key == KeyLeftArrow)
            {
                cursor[0] = Math.Max(0, cursor[0] - 1);
            }
            else if (key == KeyRightArrow)
            {
                cursor[0] = Math.Min(text.Length, cursor[0] + 1);
            }
            else if (character >= 32)
            {
                text = text.Insert(cursor[0], ((char)character).ToString());
                cursor[0] += 1;
            }
            else
            {
                return text;
            }
            cursor[1] = cursor[0];
            changed = true;
            e.Use();
            return text;
        }

        // A scrolled region: the view rect's content moves by scroll inside position. The wheel scrolls it.
        public static Vector2 BeginScrollView(Rect position, Vector2 scroll, Rect view)
        {
            InputEvent e = CurrentEvent;
            int id = GetControlId(ScrollViewHint, Inert);
            if (e.TypeForControl(id) == ScrollWheel && Contains(position, e.Position))
            {
                Vector2 delta = e.Delta;
                scroll.X = Clamp(scroll.X + delta.X, 0, Math.Max(0, view.Width - position.Width));
                scroll.Y = Clamp(scroll.Y + delta.Y, 0, Math.Max(0, view.Height - position.Height));
                e.Use();
            }
            Vector2 offset = new Vector2 { X = view.X - scroll.X, Y = view.Y - scroll.Y };
            Vector2 none = new Vector2();
            PushClip(ref position, ref offset, ref none, false);
            scrollViews.Push(position);
            return scroll;
        }

        public static void EndScrollView()
        {
            if (scrollViews.Count > 0)
            {
                scrollViews.Pop();
            }
            PopClip();
        }

        public static Rect Window(int id, Rect rect, WindowFunction function, string title, ControlStyle style = null)
        {
            Rect result;
            DoWindow(out result, id, ref rect, function, new GuiContent(title), style, null, false);
            return result;
        }

        public static Rect ModalWindow(int id, Rect rect, WindowFunction function, string title, ControlStyle style = null)
        {
            Rect result;
            DoModalWindow(out result, id, ref rect, function, new GuiContent(title), style, null);
            return result;
        }

        // Inside a window function: a press in rect (window coordinates) and the drags after it move the window.
        public static void DragWindow(Rect rect)
        {
            DoDragWindow(ref rect);
        }

        public static Rect GetWindowRect(int id)
        {
            Rect r;
            ReadWindowRect(out r, id);
            return r;
        }

        public static void SetWindowRect(int id, Rect rect)
        {
            WriteWindowRect(id, ref rect);
        }

        public static void Exit()
        {
            throw new ExitGuiException();
        }

        static bool Contains(Rect rect, Vector2 point)
        {
            return point.X >= rect.X && point.X < rect.X + rect.Width && point.Y >= rect.Y && point.Y < rect.Y + rect.Height;
        }

        static float Clamp(float value, float minimum, float maximum)
        {
            return value < minimum ? minimum : value > maximum ? maximum : value;
        }
    }
}
