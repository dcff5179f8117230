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
            return DiskCache.freeBytes + " " + DiskCache.maximumBytes + " " + DiskCache.usedBytes + " " +
                   DiskCache.expirationDelay + " " + Flag(DiskCache.enabled) + " " + Flag(DiskCache.ready);
        }

        public static void Set(long maximumBytes, int expirationDelay, bool enabled)
        {
            DiskCache.maximumBytes = maximumBytes;
            DiskCache.expirationDelay = expirationDelay;
            DiskCache.enabled = enabled;
        }

        public static string ClearAll()
        {
            return Flag(DiskCache.ClearAll());
        }
    }
}
