using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VireoEngine
{
    // What a script coroutine may yield besides null. The engine reads the first field of each directly.

    // Resumes the coroutine after the given number of seconds of game time.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitSeconds
    {
        internal float duration;

        public WaitSeconds(float seconds)
        {
            duration = seconds;
        }
    }

    // Resumes the coroutine after the next fixed step.
    public sealed class WaitFixedStep
    {
    }

    // Resumes the coroutine once the frame has been rendered.
    public sealed class WaitFrameEnd
    {
    }

    // A running coroutine as scripts see it; yielding it waits until it has finished. The first field is the
    // address of the engine's record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine
    {
        internal IntPtr nativeRecord;

        Coroutine()
        {
        }

        // The engine keeps the record's memory while this object refers to it.
        ~Coroutine()
        {
            ReleaseCoroutine(nativeRecord);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr record);
    }

    // Work the engine does in the background (a bundle load, a scene load); yielding it from a coroutine
    // resumes the coroutine once the work has finished. The first field is the native operation.
    // Its state, priority and activation switch are in the application bindings.
    [StructLayout(LayoutKind.Sequential)]
    public partial class BackgroundOperation
    {
        internal IntPtr nativeOperation;

        internal BackgroundOperation()
        {
        }

        // The engine keeps the operation while this object refers to it.
        ~BackgroundOperation()
        {
            if (nativeOperation != IntPtr.Zero)
            {
                DestroyNative();
            }
        }
    }

    // Support the engine calls when it starts a coroutine method whose argument it cannot pass directly.
    public static class CoroutineSupport
    {
        // Calls the instance's method of that name with the argument converted to the parameter's type and
        // returns what it returned (the enumerator).
        static object InvokeWithConvertedArgument(object instance, string methodName, object argument)
        {
            const BindingFlags flags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
            for (Type type = instance.GetType(); type != null; type = type.BaseType)
            {
                foreach (MethodInfo method in type.GetMethods(flags | BindingFlags.DeclaredOnly))
                {
                    ParameterInfo[] parameters = method.GetParameters();
                    if (method.Name != methodName || parameters.Length != 1)
                    {
                        continue;
                    }
                    object converted = Convert.ChangeType(argument, parameters[0].ParameterType);
                    return method.Invoke(instance, new object[] { converted });
                }
            }
            throw new MissingMethodException(instance.GetType().Name, methodName);
        }
    }
}
