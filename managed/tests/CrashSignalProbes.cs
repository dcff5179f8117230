using System;
using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // Scripts of the crash signal tests: faults the runtime turns into exceptions of its own (a call through
    // null, a division by zero), and two places a crash signal can land while a script runs: the script's own
    // loop, and a native call it makes.
    public static class CrashSignalProbes
    {
        // Read at run time, so that the compiler neither folds the division nor drops the call.
        static object nothing = null;
        static int zero = 0;
        static long turns;

        // Native: tells the test that the loop is about to run.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Announce();

        // Native: sends the crash signal to its own thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SignalItself();

        // True when both faults came back as the runtime's exceptions.
        public static bool FaultsBecomeExceptions()
        {
            bool nullCaught = false;
            bool divisionCaught = false;
            try {
                nullCaught = nothing.GetHashCode() == 0;
            } catch (NullReferenceException) {
                nullCaught = true;
            }
            try {
                divisionCaught = 1 / zero == 0;
            } catch (DivideByZeroException) {
                divisionCaught = true;
            }
            return nullCaught && divisionCaught;
        }

        // Runs until the process ends.
        public static long SpinForEver()
        {
            Announce();
            while (turns >= 0) {
                turns = turns + 1;
            }
            return turns;
        }

        public static void SignalFromNativeCall()
        {
            SignalItself();
        }
    }
}
