using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // The managed side of the call benchmarks: a loop of internal calls into native code, and a method the
    // native side invokes.
    public static class CallBenchProbes
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int NativeAdd(int a, int b);

        public static int CallNativeTimes(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
            {
                sum = NativeAdd(sum, i);
            }
            return sum;
        }

        public static int Add(int a, int b)
        {
            return a + b;
        }
    }
}
