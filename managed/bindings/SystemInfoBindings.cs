using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The machine and its graphics device, and a few script utilities: object lists, the engine's memory
    // totals, three operations that only report they are not available here and one that always raises.
    public static class MachineInfo
    {
        public static extern int processorCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int memorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsMemorySize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsDeviceId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsVendorId
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int graphicsShaderLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int knownGraphicsValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsShadows
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsCubeRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsNonPowerOfTwoRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsVolumeTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsCompute
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsInstancing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsTiledTextures
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int renderTargetCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int multisampledRenderTargets
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Formats 0 to 20; any other raises ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SupportsRenderTextureFormat(int format);

        public static extern int nonPowerOfTwoSupport
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceIdentifier
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string computerName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string deviceModel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool supportsVibration
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int deviceKind
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int maxTextureSize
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

        public static extern int usedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int unusedReservedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int reservedMemory
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AlwaysRaise();
    }
}
