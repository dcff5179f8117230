using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // A script's own timed calls and coroutines.
    public partial class ScriptComponent
    {
        // Cancels every pending timed call of this script.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CancelAllTimedCalls();

        // True while a timed call of this script is pending.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasTimedCall();

        // Calls the parameterless method after time seconds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ScheduleCall(string methodName, float time);

        // Calls the parameterless method after time seconds, then every repeatRate seconds; a repeatRate of 0
        // calls it once, and a rate above 0 must not be too small (EngineException).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ScheduleRepeatingCall(string methodName, float time, float repeatRate);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void CancelTimedCallsByName(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern bool HasTimedCallByName(string methodName);

        // Cancels the pending calls of that method.
        public void CancelTimedCalls(string methodName)
        {
            CancelTimedCallsByName(methodName);
        }

        public bool HasTimedCall(string methodName)
        {
            return HasTimedCallByName(methodName);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine StartCoroutineFromEnumerator(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Coroutine StartCoroutineByName(string methodName, object value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutineByName(string methodName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutineByEnumerator(IEnumerator routine);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void StopCoroutineByHandle(Coroutine routine);

        // Runs the enumerator's first step now and the others as it asks; null when it has finished already
        // or the script's entity is inactive.
        public Coroutine StartCoroutine(IEnumerator routine)
        {
            return StartCoroutineFromEnumerator(routine);
        }

        // Starts the script's method of that name as a coroutine, passing value when the method takes one.
        public Coroutine StartCoroutine(string methodName, object value)
        {
            return StartCoroutineByName(methodName, value);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutineByName(methodName, null);
        }

        // Stops the first running coroutine started by name with that method name.
        public void StopCoroutine(string methodName)
        {
            StopCoroutineByName(methodName);
        }

        public void StopCoroutine(IEnumerator routine)
        {
            StopCoroutineByEnumerator(routine);
        }

        public void StopCoroutine(Coroutine routine)
        {
            StopCoroutineByHandle(routine);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void StopAllCoroutines();

        // Whether the script takes part in the immediate-mode GUI's layout pass (true on creation).
        public extern bool UsesGuiLayout
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
