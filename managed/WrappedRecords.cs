using System;
using System.Runtime.InteropServices;

// The record addresses are written by the engine, never by managed code.
#pragma warning disable 0649

namespace VireoEngine
{
    // Script classes that stand for a native record of the engine. The record's address is the first
    // field, right after the object header: the engine's field serializer reads and writes the record
    // through it. The constructor makes the record and the finalizer frees it (WrappedRecordBindings.cs).

    // A float curve of keyframes (the engine's KeyframeCurve).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class AnimationCurve
    {
        internal IntPtr m_Ptr;

        public AnimationCurve()
        {
            Init();
        }

        ~AnimationCurve()
        {
            Cleanup();
        }
    }

    // A colour gradient of up to eight colour and eight alpha keys (the engine's ColorGradient).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Gradient
    {
        internal IntPtr m_Ptr;

        public Gradient()
        {
            Init();
        }

        ~Gradient()
        {
            Cleanup();
        }
    }

    // Four integer distances in from the edges of a rectangle (the engine's EdgeInsets).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class EdgeInsets
    {
        internal IntPtr m_Ptr;

        public EdgeInsets()
        {
            Init();
        }

        ~EdgeInsets()
        {
            Cleanup();
        }
    }
}
