using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The control style rows (GuiStyleBindings.cpp): drawing and measuring with a style's native record,
    // and the handles of styles, style states and side offsets.
    public sealed partial class ControlStyle
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float LineHeight(IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoDraw(GuiContent content, ref StyleDrawRecord record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoDrawForControl(IntPtr style, ref Rect rect, GuiContent content, int controlId, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoDrawForControlPrivate(IntPtr style, ref Rect rect, GuiContent content, int controlId, bool on);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoDrawCursor(IntPtr style, ref Rect rect, GuiContent content, int index, ref Color colour);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int DoDrawWithSelection(GuiContent content, ref StyleSelectionDrawRecord record);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadCursorPosition(IntPtr style, ref Rect rect, GuiContent content, int index, out Vector2 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int CursorIndexAt(IntPtr style, ref Rect rect, GuiContent content, ref Vector2 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadContentSize(IntPtr style, GuiContent content, out Vector2 size);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float HeightForWidth(IntPtr style, GuiContent content, float width);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadMinMaxWidth(IntPtr style, GuiContent content, out float minimum, out float maximum);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int CharactersThatFit(IntPtr style, string text, float width);

        public extern string Name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr StatePointer(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void SetState(int index, StyleState state);
        [MethodImpl(MethodImplOptions.InternalCall)] extern IntPtr OffsetsPointer(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetOffsets(int index, SideOffsets offsets);
        public extern int ImagePosition
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool WordWrap
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Clipping
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ReadContentOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void WriteContentOffset(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ReadClipOffset(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void WriteClipOffset(ref Vector2 value);
        public extern float FixedWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float FixedHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool StretchWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool StretchHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int FontSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int FontStyle
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern bool RichText
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(ControlStyle source);
        public extern Font Font
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed partial class StyleState
    {
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ReadTextColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void WriteTextColor(ref Color value);
        public extern Texture Background
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed partial class SideOffsets
    {
        public extern int Left
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Right
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Top
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Bottom
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int Horizontal { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int Vertical { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void DoGrow(ref Rect rect, out Rect result);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void DoShrink(ref Rect rect, out Rect result);

        public Rect Add(Rect rect) { Rect r; DoGrow(ref rect, out r); return r; }
        public Rect Remove(Rect rect) { Rect r; DoShrink(ref rect, out r); return r; }
    }

    public static partial class Gui
    {
        public static extern float lastPressTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetDefaultFont(Font font);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void SetCurrentEvent(IntPtr nativeEvent);
        public static extern int queuedEventCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
