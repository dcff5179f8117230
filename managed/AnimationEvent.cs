using System;
using System.Runtime.InteropServices;

// The event's address is written by the engine, never by managed code.
#pragma warning disable 0649

namespace VireoEngine
{
    // An animation event as an event method receives it. The engine's event address is the first field,
    // right after the object header; the engine clears it when the method returns, so a script that keeps
    // the object afterwards holds an empty event.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationEvent
    {
        internal IntPtr nativeEvent;
    }
}
