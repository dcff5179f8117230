using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

// The event's address is written by the engine, never by managed code.
#pragma warning disable 0649

namespace VireoEngine
{
    // One mouse, key or GUI event. A new event is of type 11 (ignored) with every other field 0; a copy
    // has its own command name.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class InputEvent
    {
        internal IntPtr nativeEvent;

        public InputEvent()
        {
            Init();
        }

        public InputEvent(InputEvent source)
        {
            InitFrom(source);
        }

        ~InputEvent()
        {
            Cleanup();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitFrom(InputEvent source);

        // The type as the GUI sees it; the set stores it as given.
        public extern int Type
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int TypeForControl(int controlId);

        public Vector2 Position
        {
            get { Vector2 v; ReadPosition(out v); return v; }
            set { WritePosition(ref value); }
        }

        public Vector2 Delta
        {
            get { Vector2 v; ReadDelta(out v); return v; }
            set { WriteDelta(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePosition(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteDelta(ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadDelta(out Vector2 value);

        public extern int Button
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // 1 shift, 2 control, 4 alt, 8 command.
        public extern int Modifiers
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float Pressure
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int ClickCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // One UTF-16 unit: only the low 16 bits are kept.
        public extern int Character
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Empty when the event has none.
        public extern string CommandName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int KeyCode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Marks the event consumed (type 12).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Use();

        // Takes the frame's oldest waiting event into this one; false when none waits.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool PopNext();
    }

    // Constants of the GUI's layout code.
    public static class GuiLayout
    {
        public static Color White { get { Color c; ReadWhite(out c); return c; } }
        public static Matrix4x4 Identity { get { Matrix4x4 m; ReadIdentity(out m); return m; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadWhite(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadIdentity(out Matrix4x4 value);
    }
}
