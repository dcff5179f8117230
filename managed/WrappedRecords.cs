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
        internal IntPtr nativeRecord;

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
        internal IntPtr nativeRecord;

        public Gradient()
        {
            Init();
        }

        ~Gradient()
        {
            Cleanup();
        }
    }

    // Four integer distances in from the edges of a rectangle (the engine's SideOffsets).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class SideOffsets
    {
        internal IntPtr nativeRecord;

        public SideOffsets()
        {
            Init();
        }

        ~SideOffsets()
        {
            Cleanup();
        }
    }

    // How a GUI control looks (the engine's ControlStyle): eight state looks, border, margin, padding and
    // overflow, the font and the text and size settings.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class ControlStyle
    {
        internal IntPtr nativeRecord;

        // Counts the changes of the native record that the engine made (a load, a remap of its
        // references): state made from the record on this side is stale when it was made at another count.
        internal int recordVersion;

        public ControlStyle()
        {
            Init();
        }

        ~ControlStyle()
        {
            Cleanup();
        }

        // Run by the engine once it has read the record or remapped its references.
        void RefreshFromRecord()
        {
            ++recordVersion;
        }
    }
}
