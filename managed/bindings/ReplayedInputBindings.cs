using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Input a script replays as though the player gave it: each call posts the window message a mouse or a
    // keyboard would, handled with the player's own input before the next frame, so PlayerInput, the GUI
    // and the UI canvas see it as they see a real mouse and keyboard. Positions are in pixels from the
    // bottom-left corner, as PlayerInput.PointerPosition reads them; keys by PlayerInput's key names.
    // Every call answers false (with an error in the log) for a wrong argument or when no window takes
    // input.
    public static class ReplayedInput
    {
        public static bool MovePointer(Vector2 position) { return MovePointerByRef(ref position); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool MovePointerByRef(ref Vector2 position);

        // 0 left, 1 right, 2 middle; pressed where the pointer was last moved.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetMouseButton(int button, bool down);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetKey(string name, bool down);
    }
}
