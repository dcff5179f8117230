using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The immediate-mode GUI state's internal calls (ImmediateGuiBindings.cpp); the script-facing API on top
    // of them is in Gui.cs.
    public static partial class Gui
    {
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WriteColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadContentColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WriteContentColor(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadBackgroundColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WriteBackgroundColor(ref Color value);

        public static extern bool changed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern string tooltip
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        internal static extern string pointerTooltip
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }
        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoLabel(ref Rect rect, GuiContent content, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void EnsureGuiTexture();
        public static extern Material textMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Material scriptMaterial { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool DoButton(ref Rect rect, GuiContent content, IntPtr style);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool DoToggle(ref Rect rect, int id, bool value, GuiContent content, IntPtr style);

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void DoDragWindow(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToFront(int windowId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BringWindowToBack(int windowId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusWindow(int windowId);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void UnfocusWindow();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void BeginWindows();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndWindows();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DoModalWindow(out Rect result, int id, ref Rect rect, WindowFunction function, GuiContent title, ControlStyle style, object skin);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DoWindow(out Rect result, int id, ref Rect rect, WindowFunction function, GuiContent title, ControlStyle style, object skin, bool forceRect);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetNextControlName(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string GetNameOfFocusedControl();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void FocusControl(string name);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadWindowRect(out Rect rect, int windowId);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WriteWindowRect(int windowId, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadWindowsBounds(out Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GetControlId(int hint, int focusMode);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetControlIdForRect(int hint, int focusMode, ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NextControlId();
        public static extern int activeControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int keyboardControl
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetScriptFlag(bool value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern ScriptComponent GetDefaultSkin(int ignored);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern ScriptComponent GetBuiltinSkin(int index);
        public static extern int nestingDepth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool pointerOverGui
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern bool insideWindow { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool modalWindowShown { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool textEntryRequested
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PushClip(ref Rect rect, ref Vector2 scroll, ref Vector2 renderOffset, bool resetOffset);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void PopClip();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadTopClipRect(out Rect rect);
        public static extern bool clipEnabled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnclipPoint(ref Vector2 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadVisibleClipRect(out Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void UnclipRect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ClipPoint(ref Vector2 point);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ClipRect(ref Rect rect);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void ReapplyClip();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadMatrix(out Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void WriteMatrix(ref Matrix4x4 matrix);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void ReadAbsoluteMouse(out Vector2 point);
    }
}
