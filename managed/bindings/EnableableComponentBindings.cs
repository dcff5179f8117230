using System.Runtime.CompilerServices;

namespace VireoEngine
{
    public partial class EnableableComponent
    {
        public extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Enabled, and the owner entity active in the hierarchy.
        public extern bool IsActiveAndEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }

    public static partial class Screen
    {
        // The window's size in pixels.
        public static extern float WindowWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float WindowHeight
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
