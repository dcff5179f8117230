using System.Runtime.CompilerServices;
using System.Threading;

namespace VireoEngineTests
{
    // Objects with finalizers, for the tests of the runtime's finalizer thread: each finalizer counts.
    public class FinalizedProbe
    {
        static int finalized;

        ~FinalizedProbe()
        {
            Interlocked.Increment(ref finalized);
        }

        // Made in a method of its own so that no reference stays in the caller's frame.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void MakeGarbage(int count)
        {
            for (int i = 0; i < count; i++) {
                new FinalizedProbe();
            }
        }

        public static int FinalizedCount()
        {
            return Volatile.Read(ref finalized);
        }
    }
}
