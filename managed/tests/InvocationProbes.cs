using System;
using System.Runtime.CompilerServices;

namespace VireoEngineTests
{
    // Targets of the engine's method invocations.
    public class InvocationTarget
    {
        public int calls;

        public string Describe(int number, float ratio, bool flag, string text)
        {
            calls++;
            // Tenths as an integer: float formatting needs native parts of the runtime the tests lack.
            return number + "|" + (int)(ratio * 10) + "|" + flag + "|" + (text ?? "null");
        }

        public int Pair(int a, int b)
        {
            calls++;
            return a * 10 + b;
        }

        public bool IsTrue()
        {
            return true;
        }

        public bool Fail()
        {
            throw new InvalidOperationException("invocation probe failed");
        }

        public string TakeTarget(InvocationTarget other)
        {
            return other == null ? "null" : "target";
        }

        public static int Twice(int value)
        {
            return value * 2;
        }

        public static void Boom()
        {
            throw new ArgumentException("static probe failed");
        }
    }

    public class InvocationOther
    {
    }

    // The wrapper of a native record that is not an engine object.
    public class HandleRecordWrapper : VireoEngine.Object
    {
    }

    public class MethodListBase
    {
        public void BaseOnly()
        {
        }

        public static void BaseStatic()
        {
        }
    }

    public class MethodListDerived : MethodListBase
    {
        public void Own()
        {
        }

        public void OwnWithParameter(int value)
        {
        }
    }

    // Calls through an engine binding that resolves a wrapper as every binding does.
    public static class WrapperProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int NativeInstanceId(VireoEngine.Object target);

        public static string Resolve(VireoEngine.Object target)
        {
            try
            {
                return NativeInstanceId(target).ToString();
            }
            catch (NullReferenceException)
            {
                return "null-reference";
            }
        }

        public static VireoEngine.Object kept;

        public static void Keep(VireoEngine.Object target)
        {
            kept = target;
        }

        public static int KeptId()
        {
            // The wrapper itself, not the engine object it stood for (which compares equal to null now).
            return (object)kept == null ? 0 : kept.GetId();
        }

        public static string ClassOf(VireoEngine.Object target)
        {
            return target == null ? "null" : target.GetType().Name;
        }
    }
}
