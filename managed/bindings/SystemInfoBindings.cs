using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The machine and its graphics device, and a few script utilities: object lists, the engine's memory
    // totals, three operations that only report they are not available here and one that always raises.
    public static class MachineInfo
    {
        public static extern int ProcessorCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int MemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int GraphicsMemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int GraphicsDeviceId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int GraphicsVendorId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int GraphicsShaderLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int KnownGraphicsValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsCubeRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsNonPowerOfTwoRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsVolumeTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsCompute
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsInstancing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsTiledTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int RenderTargetCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int MultisampledRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Formats 0 to 20; any other raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SupportsRenderTargetFormat(int format);

        public static extern int NonPowerOfTwoSupport
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string DeviceIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string ComputerName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string DeviceModel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool SupportsVibration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int DeviceKind
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int MaxTextureSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Gives a script object made with 'new' a script component of its own; answers the object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object CreateScriptComponentFor(Object instance);

        // Every live object of the type, hidden ones too.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindAllObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendCrashReport();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakeProfilerSample();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakeMemorySnapshot();

        public static extern int UsedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int UnusedReservedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int ReservedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AlwaysRaise();
    }
}
