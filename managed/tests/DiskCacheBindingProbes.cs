using System;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads and sets the disk cache from a script.
    public static class DiskCacheBindingProbe
    {
        static string Flag(bool value)
        {
            return value ? "1" : "0";
        }

        // "free max used delay enabled ready".
        public static string Read()
        {
            return DiskCache.FreeBytes + " " + DiskCache.MaximumBytes + " " + DiskCache.UsedBytes + " " +
                   DiskCache.ExpirationDelay + " " + Flag(DiskCache.Enabled) + " " + Flag(DiskCache.Ready);
        }

        public static void Set(long maximumBytes, int expirationDelay, bool enabled)
        {
            DiskCache.MaximumBytes = maximumBytes;
            DiskCache.ExpirationDelay = expirationDelay;
            DiskCache.Enabled = enabled;
        }

        public static string ClearAll()
        {
            return Flag(DiskCache.ClearAll());
        }
    }
}
