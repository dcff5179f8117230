using System;
using System.Collections;
using System.Runtime.CompilerServices;
using VireoEngine;

namespace VireoEngineTests
{
    // Scripts of the script component and coroutine tests. Every event is recorded as "<name>.<event>;";
    // a script whose name is the throwing name throws after recording the event named by throwIn, and one
    // whose name is the destroying name destroys itself in the event named by destroyIn.
    public class LifecycleScript : ScriptComponent
    {
        public static string log = "";
        public static string throwingName = "";
        public static string throwIn = "";
        public static string destroyingName = "";
        public static string destroyIn = "";
        public static float destroyDelay = 0.0f;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroySelf(VireoEngine.Object self, float delay);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroySelfNow(VireoEngine.Object self);

        protected virtual string Label
        {
            get { return "L"; }
        }

        protected void Check(string eventName)
        {
            log += Label + "." + eventName + ";";
            if (destroyingName == Label && destroyIn == eventName)
            {
                if (destroyDelay < 0.0f)
                {
                    DestroySelfNow(this);
                }
                else
                {
                    DestroySelf(this, destroyDelay);
                }
            }
            if (throwingName == Label && throwIn == eventName)
            {
                ThrowFrom(eventName);
            }
        }

        void ThrowFrom(string eventName)
        {
            throw new InvalidOperationException("thrown in " + eventName);
        }

        void OnCreated() { Check("OnCreated"); }
        void OnActivated() { Check("OnActivated"); }
        void OnDeactivated() { Check("OnDeactivated"); }
        void OnReleased() { Check("OnReleased"); }
        void OnLateStart() { Check("OnLateStart"); }
        void OnFixedStep() { Check("OnFixedStep"); }
        void OnFrame() { Check("OnFrame"); }
        void OnFrameEnd() { Check("OnFrameEnd"); }

        // Start waits one frame, then half a second.
        IEnumerator OnStart()
        {
            Check("OnStart");
            yield return null;
            Check("AfterFrame");
            yield return new WaitSeconds(0.5f);
            Check("AfterTime");
        }

        void ScriptPing(int value)
        {
            Check("ScriptPing:" + value);
        }

        void ScriptTake(Transform transform)
        {
            Check("ScriptTake:" + (transform == null ? "null" : "transform"));
        }

        IEnumerator ScriptRoutine()
        {
            Check("Routine0");
            yield return null;
            Check("Routine1");
        }

        public static void Reset()
        {
            log = "";
            FrameOnlyScript.frames = 0;
            throwingName = "";
            throwIn = "";
            destroyingName = "";
            destroyIn = "";
            destroyDelay = 0.0f;
        }

        public static void Configure(string throwing, string thrownIn, string destroying, string destroyedIn, float delay)
        {
            throwingName = throwing;
            throwIn = thrownIn;
            destroyingName = destroying;
            destroyIn = destroyedIn;
            destroyDelay = delay;
        }

        public static string Log()
        {
            return log;
        }
    }

    public class LifecycleScriptA : LifecycleScript
    {
        protected override string Label { get { return "A"; } }
    }

    public class LifecycleScriptB : LifecycleScript
    {
        protected override string Label { get { return "B"; } }
    }

    // A script with stored fields; the constructor runs before they are read.
    public class StoredScript : ScriptComponent
    {
        public int count = 3;
        public string label = "constructed";

        public void Set(int value, string text)
        {
            count = value;
            label = text;
        }

        public string Describe()
        {
            return count + ":" + label;
        }
    }

    // A data asset and a script that hold other engine objects in their fields, for the unused-object
    // collection's reference shapes.
    public class HeldDataAsset : ScriptDataAsset
    {
        public VireoEngine.Object next;

        public void Hold(VireoEngine.Object target) { next = target; }
    }

    public class AssetHoldingScript : ScriptComponent
    {
        public VireoEngine.Object held;
        public VireoEngine.Object[] heldList;
        [NonSerialized] public VireoEngine.Object unstored;

        public void Hold(VireoEngine.Object target) { held = target; }

        public void HoldUnstored(VireoEngine.Object target) { unstored = target; }

        public void HoldInList(VireoEngine.Object target) { heldList = new VireoEngine.Object[] { null, target }; }
    }

    // Only an update method: no start is scheduled.
    public class FrameOnlyScript : ScriptComponent
    {
        public static int frames;

        void OnFrame() { frames++; }

        public static int Frames()
        {
            return frames;
        }
    }

    // Only a queued-render method: the cameras call it through the render callback list.
    public class QueuedRenderScript : ScriptComponent
    {
        public static int renders;

        void OnQueuedRender() { renders++; }

        public static int Renders()
        {
            return renders;
        }
    }

    // Coroutines started by name, from enumerators and waiting for each other.
    public class CoroutineScript : ScriptComponent
    {
        public static string log = "";
        public static Coroutine shared;

        IEnumerator Steps(string label)
        {
            log += label + "0;";
            yield return null;
            log += label + "1;";
            yield return null;
            log += label + "2;";
        }

        IEnumerator Immediate()
        {
            log += "immediate;";
            yield break;
        }

        IEnumerator TakesFloat(float value)
        {
            // Whole hundredths: number formatting needs a native library the test runtime lacks.
            log += "float:" + (int)(value * 100.0f) + ";";
            yield return null;
        }

        IEnumerator TakesInt(int value)
        {
            log += "int:" + value + ";";
            yield return null;
        }

        IEnumerator ZeroSeconds()
        {
            log += "zero0;";
            yield return new WaitSeconds(0.0f);
            log += "zero1;";
        }

        IEnumerator EndOfFrame()
        {
            log += "end0;";
            yield return new WaitFrameEnd();
            log += "end1;";
        }

        IEnumerator FixedStep()
        {
            log += "fixed0;";
            yield return new WaitFixedStep();
            log += "fixed1;";
        }

        IEnumerator ThrowsInAdvance()
        {
            log += "throws0;";
            yield return null;
            throw new InvalidOperationException("coroutine failed");
        }

        IEnumerator WaitsFor(Coroutine other)
        {
            log += "waiter0;";
            yield return other;
            log += "waiter1;";
        }

        public static IEnumerator MakeSteps(string label)
        {
            log += label + "0;";
            yield return null;
            log += label + "1;";
        }

        public static object NotAnEnumerator()
        {
            return "text";
        }

        public static void Reset()
        {
            log = "";
            shared = null;
        }

        public static string Log()
        {
            return log;
        }
    }
}
