using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The desktop's clipboard text and the text caret's flash rate (flashes per second).
    public static class SystemClipboard
    {
        public static extern string Text
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float CaretFlashRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
