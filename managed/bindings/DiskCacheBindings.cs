using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // The disk cache that keeps downloaded content bundles: its current folder's size limit, usage and
    // expiration delay, whether downloads are cached, and clearing it. Without a current folder the sizes
    // and the delay read 0 and the folder is not ready.
    public static class DiskCache
    {
        // Deletes the current folder with its entries; false when it could not (no folder, or a file in use).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool ClearAll();

        public static extern long FreeBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern long MaximumBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern long UsedBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Seconds after its last use at which an entry is deleted.
        public static extern int ExpirationDelay
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern bool Enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // True once the clean-up worker has indexed the current folder.
        public static extern bool Ready
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}
