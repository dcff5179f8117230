using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Each wrapping class makes its native record when it is constructed and frees it when it is finalized.
    public sealed partial class AnimationCurve
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class Gradient
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class SideOffsets
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }

    public sealed partial class ControlStyle
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void Cleanup();
    }
}
