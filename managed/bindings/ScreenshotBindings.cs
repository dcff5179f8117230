using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Screenshots of the game's frames as PNG files.
    public static class Screenshot
    {
        // Asks for the frame being made to be written to the file at path (relative to the working folder)
        // once it is drawn; superSize 2 to 16 renders it at that many times the window's size. A second
        // request in the same frame replaces the first.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Capture(string path, int superSize);
    }
}
