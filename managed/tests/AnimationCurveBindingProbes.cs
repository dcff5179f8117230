using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Float curve key editing through the bindings; each probe returns what it saw as text.
    public static class AnimationCurveBindingProbe
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Times(AnimationCurve curve)
        {
            string text = "";
            foreach (Keyframe key in curve.Keys)
            {
                text += F(key.Time) + ",";
            }
            return text;
        }

        public static string Edit()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0.0f, 0.0f), new Keyframe(2.0f, 4.0f));
            string text = Times(curve) + " ";
            text += curve.AddKey(1.0f, 5.0f) + " " + curve.AddKey(1.0f, 7.0f) + " ";
            text += curve.AddKey(new Keyframe(3.0f, 1.0f)) + " " + curve.AddKey(new Keyframe(3.0f, 2.0f)) + " ";
            text += F(curve[1].Value) + " " + Times(curve) + " ";
            // Onto an occupied time: the key stays at its old time.
            text += curve.MoveKey(3, new Keyframe(0.0f, 9.0f)) + " " + F(curve[3].Value) + " " + Times(curve) + " ";
            text += curve.MoveKey(0, new Keyframe(2.5f, 8.0f)) + " " + Times(curve) + " ";
            curve.RemoveKey(0);
            text += Times(curve) + " " + F(curve.Evaluate(3.0f)) + " ";
            curve.SmoothTangents(0, 0.0f);
            return text + F(curve[0].OutSlope);
        }

        public static string SetKeysAndWrap()
        {
            AnimationCurve curve = new AnimationCurve();
            string text = curve.Keys.Length + " ";
            curve.Keys = new Keyframe[] { new Keyframe(2.0f, 1.0f), new Keyframe(0.0f, 3.0f), new Keyframe(1.0f, 2.0f) };
            text += Times(curve) + " ";
            curve.Keys = null;
            text += curve.KeyCount + " ";
            curve.PreWrapMode = AnimationWrapMode.PingPong;
            text += (int)curve.PreWrapMode + " ";
            curve.PreWrapMode = AnimationWrapMode.Once;
            text += (int)curve.PreWrapMode + " ";
            curve.PostWrapMode = AnimationWrapMode.Repeat;
            return text + (int)curve.PostWrapMode;
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string Errors()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0.0f, 1.0f));
            string text = Raised(() => curve.RemoveKey(1)) + " ";
            text += Raised(() => curve.MoveKey(-1, new Keyframe(0.0f, 0.0f))) + " ";
            text += Raised(() => { Keyframe k = curve[5]; }) + " ";
            text += Raised(() => curve.SmoothTangents(-2, 0.0f)) + " " + curve.KeyCount + " ";
            AnimationCurve empty = new AnimationCurve((Keyframe[])null);
            return text + empty.KeyCount;
        }
    }
}
