using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using System.Runtime.CompilerServices;
using VireoEngine;

namespace VireoEngineTests
{
    public enum AnimationEventProbeKind
    {
        First,
        Second,
        Third
    }

    // The script of the animation event tests: every event method records "<label>.<method> <argument>;".
    public class AnimationEventScript : ScriptComponent
    {
        public static string log = "";
        static AnimationEvent kept;

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool IsDestroyRefused();

        public static void Reset()
        {
            log = "";
            kept = null;
        }

        public static string Log()
        {
            return log;
        }

        // Whether the event object the last OnEvent kept has lost its engine event.
        public static bool KeptEventIsEmpty()
        {
            FieldInfo field = typeof(AnimationEvent).GetField("nativeEvent",
                                                              BindingFlags.NonPublic | BindingFlags.Instance);
            return kept != null && (IntPtr)field.GetValue(kept) == IntPtr.Zero;
        }

        void Record(string text)
        {
            log += text + ";";
        }

        void OnStep() { Record("step"); }
        void OnFloat(float value) { Record("float " + value.ToString(CultureInfo.InvariantCulture)); }
        void OnInt(int value) { Record("int " + value); }
        void OnText(string value) { Record("text " + value); }
        void OnKind(AnimationEventProbeKind kind) { Record("kind " + (int)kind); }
        void OnObject(VireoEngine.Object target) { Record("object " + ((object)target == null ? "null" : "set")); }
        void OnEvent(AnimationEvent animationEvent)
        {
            kept = animationEvent;
            Record("event " + (animationEvent != null ? "given" : "null"));
        }
        void OnTwo(float a, float b) { Record("two"); }
        void OnDouble(double value) { Record("double"); }
        void OnDestroyCheck() { Record("refused " + IsDestroyRefused()); }

        IEnumerator OnRoutine()
        {
            Record("routine");
            yield return null;
            Record("routine resumed");
        }
    }
}

namespace VireoEngineTests
{
    // The scripts of the animation binding tests: fields an animation may drive, and some it may not.
    [Serializable]
    public struct AnimatedInner
    {
        public float weight;
        public bool on;
    }

    [Serializable]
    public class AnimatedHolder
    {
        public float deep;
    }

    public class AnimatedFieldsScript : ScriptComponent
    {
        public float speed = 1.0f;
        public bool flag;
        public AnimatedInner inner;
        public AnimatedHolder holder = new AnimatedHolder();
        public Transform target;
        public int count;

        public static string Fields(AnimatedFieldsScript script)
        {
            return script.speed.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + script.flag +
                   " " + script.inner.weight.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " +
                   ((object)script.target == null ? "none" : "set");
        }
    }

    public class OtherAnimatedScript : ScriptComponent
    {
        public float speed;
    }
}

namespace VireoEngineTests
{
    // Scripts that build clips: curves by property path, cleared, and events added.
    public static class AnimationClipBindingProbe
    {
        public static AnimationClip Build()
        {
            AnimationClip clip = new AnimationClip();
            clip.SampleRate = 30.0f;
            AnimationCurve curve = new AnimationCurve(new Keyframe(0.0f, 0.0f), new Keyframe(1.0f, 2.0f));
            clip.SetCurve("Arm", typeof(Transform), "localPosition.x", curve);
            clip.SetCurve("Arm", typeof(Transform), "localRotation.z", curve);
            clip.SetCurve("Arm", typeof(AnimatedFieldsScript), "speed", curve);
            foreach (float time in new float[] { 0.5f, 0.25f })
            {
                AnimationEvent evt = new AnimationEvent();
                evt.Time = time;
                evt.FunctionName = "OnFloat";
                evt.FloatParameter = time * 2.0f;
                evt.StringParameter = "step";
                clip.AddEvent(evt);
            }
            return clip;
        }

        public static string Describe(AnimationClip clip)
        {
            return clip.Length.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " +
                   clip.SampleRate.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " + (int)clip.WrapMode;
        }

        public static void Clear(AnimationClip clip)
        {
            clip.ClearCurves();
            clip.SetCurve("Arm", typeof(Transform), "localPosition.x", null);
        }

        // What an event method sees of the event it is handed, and whether it may change it.
        public static string Fresh()
        {
            AnimationEvent evt = new AnimationEvent();
            return evt.Time + " [" + evt.FunctionName + "] [" + evt.StringParameter + "] " +
                   ((object)evt.ObjectParameter == null ? "null" : "set") + " " + evt.FloatParameter + " " +
                   evt.IntParameter + " " + evt.MessageOptions;
        }
    }

    public class AnimationEventReaderScript : ScriptComponent
    {
        public static string log = "";

        void OnRead(AnimationEvent evt)
        {
            log += evt.FunctionName + " " + evt.IntParameter + " ";
            try
            {
                evt.IntParameter = 5;
                log += "changed";
            }
            catch (Exception e)
            {
                log += e.GetType().Name;
            }
        }

        public static string Log()
        {
            string text = log;
            log = "";
            return text;
        }
    }
}
