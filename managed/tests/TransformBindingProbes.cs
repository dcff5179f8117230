using System;
using System.Reflection;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the engine's Transform, Time and ScriptLog API the way a game script does; the native tests pass
    // transforms in and read the values back.
    public static class TransformBindingProbes
    {
        static string Outcome(Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static Vector3 V(float x, float y, float z)
        {
            return new Vector3 { X = x, Y = y, Z = z };
        }

        // 0 position, 1 localPosition, 2 localEulerAngles, 3 localScale, 4 lossyScale.
        public static void ReadVector(Transform t, int which, out Vector3 value)
        {
            switch (which)
            {
                case 0: value = t.Position; break;
                case 1: value = t.LocalPosition; break;
                case 2: value = t.LocalEulerAngles; break;
                case 3: value = t.LocalScale; break;
                default: value = t.ApproximateWorldScale; break;
            }
        }

        public static void WriteVector(Transform t, int which, ref Vector3 value)
        {
            switch (which)
            {
                case 0: t.Position = value; break;
                case 1: t.LocalPosition = value; break;
                case 2: t.LocalEulerAngles = value; break;
                default: t.LocalScale = value; break;
            }
        }

        // 0 rotation, 1 localRotation.
        public static void ReadRotation(Transform t, int which, out Quaternion value)
        {
            value = which == 0 ? t.Rotation : t.LocalRotation;
        }

        public static void WriteRotation(Transform t, int which, ref Quaternion value)
        {
            if (which == 0)
            {
                t.Rotation = value;
            }
            else
            {
                t.LocalRotation = value;
            }
        }

        // 0 worldToLocalMatrix, 1 localToWorldMatrix.
        public static void ReadMatrix(Transform t, int which, out Matrix4x4 value)
        {
            value = which == 0 ? t.WorldToLocalMatrix : t.LocalToWorldMatrix;
        }

        // 0 TransformDirection, 1 InverseTransformDirection, 2 TransformVector, 3 InverseTransformVector,
        // 4 TransformPoint, 5 InverseTransformPoint.
        public static void Convert(Transform t, int which, ref Vector3 input, out Vector3 value)
        {
            switch (which)
            {
                case 0: value = t.TransformDirection(input); break;
                case 1: value = t.InverseTransformDirection(input); break;
                case 2: value = t.TransformVector(input); break;
                case 3: value = t.InverseTransformVector(input); break;
                case 4: value = t.TransformPoint(input); break;
                default: value = t.InverseTransformPoint(input); break;
            }
        }

        // 0 Rotate (world axis), 1 RotateAroundParentAxis.
        public static void RotateAbout(Transform t, int which, ref Vector3 axis, float angle)
        {
            if (which == 0)
            {
                t.Rotate(axis, angle);
            }
            else
            {
                t.RotateAroundParentAxis(axis, angle);
            }
        }

        public static void LookAt(Transform t, ref Vector3 target, ref Vector3 up)
        {
            t.LookAt(target, up);
        }

        // 0 the property (keeps the world placement), 1 SetParent(p), 2 SetParent(p, true),
        // 3 SetParent(p, false).
        public static void Reparent(Transform t, Transform parent, int mode)
        {
            switch (mode)
            {
                case 0: t.Parent = parent; break;
                case 1: t.SetParent(parent); break;
                case 2: t.SetParent(parent, true); break;
                default: t.SetParent(parent, false); break;
            }
        }

        public static Transform Parent(Transform t)
        {
            return t.Parent;
        }

        public static Transform Root(Transform t)
        {
            return t.Root;
        }

        public static int ChildCount(Transform t)
        {
            return t.ChildCount;
        }

        public static void DetachChildren(Transform t)
        {
            t.DetachChildren();
        }

        // 0 SetAsFirstSibling, 1 SetAsLastSibling, 2 SetSiblingIndex(index).
        public static void Reorder(Transform t, int operation, int index)
        {
            switch (operation)
            {
                case 0: t.SetAsFirstSibling(); break;
                case 1: t.SetAsLastSibling(); break;
                default: t.SetSiblingIndex(index); break;
            }
        }

        public static int SiblingIndex(Transform t)
        {
            return t.GetSiblingIndex();
        }

        public static Transform Find(Transform t, string path)
        {
            return t.Find(path);
        }

        public static Transform GetChild(Transform t, int index)
        {
            return t.GetChild(index);
        }

        public static string GetChildOutcome(Transform t, int index)
        {
            return Outcome(() => t.GetChild(index));
        }

        // 1 true, 0 false, or the name of the exception.
        public static string IsChildOf(Transform t, Transform parent)
        {
            try
            {
                return t.IsChildOf(parent) ? "1" : "0";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static bool HasChanged(Transform t)
        {
            return t.HasChanged;
        }

        public static void SetHasChanged(Transform t, bool value)
        {
            t.HasChanged = value;
        }

        // Every Transform call once, by its number; the outcome is "ok" or the exception's name.
        public static string CallRow(Transform t, int row)
        {
            Vector3 v = V(1f, 2f, 3f);
            Quaternion q = new Quaternion { X = 0f, Y = 0f, Z = 0f, W = 1f };
            switch (row)
            {
                case 1: return Outcome(() => v = t.Position);
                case 2: return Outcome(() => t.Position = v);
                case 3: return Outcome(() => v = t.LocalPosition);
                case 4: return Outcome(() => t.LocalPosition = v);
                case 5: return Outcome(() => v = t.LocalEulerAngles);
                case 6: return Outcome(() => t.LocalEulerAngles = v);
                case 7: return Outcome(() => q = t.Rotation);
                case 8: return Outcome(() => t.Rotation = q);
                case 9: return Outcome(() => q = t.LocalRotation);
                case 10: return Outcome(() => t.LocalRotation = q);
                case 11: return Outcome(() => v = t.LocalScale);
                case 12: return Outcome(() => t.LocalScale = v);
                case 13: return Outcome(() => { Transform p = t.Parent; });
                case 14: return Outcome(() => t.SetParent(null));
                case 15: return Outcome(() => t.SetParent(null, false));
                case 16: return Outcome(() => { Matrix4x4 m = t.WorldToLocalMatrix; });
                case 17: return Outcome(() => { Matrix4x4 m = t.LocalToWorldMatrix; });
                case 18: return Outcome(() => t.Rotate(v, 10f));
                case 19: return Outcome(() => t.LookAt(v));
                case 20: return Outcome(() => v = t.TransformDirection(v));
                case 21: return Outcome(() => v = t.InverseTransformDirection(v));
                case 22: return Outcome(() => v = t.TransformVector(v));
                case 23: return Outcome(() => v = t.InverseTransformVector(v));
                case 24: return Outcome(() => v = t.TransformPoint(v));
                case 25: return Outcome(() => v = t.InverseTransformPoint(v));
                case 26: return Outcome(() => { Transform r = t.Root; });
                case 27: return Outcome(() => { int c = t.ChildCount; });
                case 28: return Outcome(() => t.DetachChildren());
                case 29: return Outcome(() => t.SetAsFirstSibling());
                case 30: return Outcome(() => t.SetAsLastSibling());
                case 31: return Outcome(() => t.SetSiblingIndex(1));
                case 32: return Outcome(() => t.GetSiblingIndex());
                case 33: return Outcome(() => t.Find("child"));
                case 34: return Outcome(() => v = t.ApproximateWorldScale);
                case 36: return Outcome(() => { bool b = t.HasChanged; });
                case 37: return Outcome(() => t.HasChanged = true);
                case 38: return Outcome(() => t.RotateAroundParentAxis(v, 10f));
                case 39: return Outcome(() => t.GetChild(0));
                default: return "no such row";
            }
        }

        // A wrapper that stands for no engine object.
        public static Transform Unbound()
        {
            return new Transform();
        }

        // ---- time ----

        // The readable Time values in one array: time, timeSinceLevelLoad, deltaTime, fixedTime,
        // unscaledTime, unscaledDeltaTime, fixedDeltaTime, maximumDeltaTime, smoothDeltaTime, timeScale,
        // frameCount, renderedFrameCount, realtimeSinceStartup, captureFramerate.
        public static float[] ReadTime()
        {
            return new float[] {
                Time.Now, Time.TimeSinceSceneLoad, Time.DeltaTime, Time.FixedStepTime, Time.UnscaledTime,
                Time.UnscaledDeltaTime, Time.FixedStepDelta, Time.MaximumDelta, Time.SmoothedDeltaTime,
                Time.Scale, Time.FrameCount, Time.RenderedFrameCount, Time.RealTime,
                Time.FixedCaptureRate,
            };
        }

        // 0 fixedDeltaTime, 1 maximumDeltaTime, 2 timeScale, 3 captureFramerate (truncated to int).
        public static void WriteTime(int which, float value)
        {
            switch (which)
            {
                case 0: Time.FixedStepDelta = value; break;
                case 1: Time.MaximumDelta = value; break;
                case 2: Time.Scale = value; break;
                default: Time.FixedCaptureRate = (int)value; break;
            }
        }

        // ---- log ----

        // 0 Log, 1 LogWarning, 2 LogError.
        public static void Log(int which, string message, VireoEngine.Object context)
        {
            switch (which)
            {
                case 0: ScriptLog.Info(message, context); break;
                case 1: ScriptLog.Warning(message, context); break;
                default: ScriptLog.Error(message, context); break;
            }
        }

        // A log type that the public calls never pass.
        public static void LogWithType(int logType, string message)
        {
            MethodInfo method = typeof(ScriptLog).GetMethod("WriteNative", BindingFlags.NonPublic | BindingFlags.Static);
            method.Invoke(null, new object[] { logType, message, null });
        }

        public static void LogException(string message, VireoEngine.Object context)
        {
            try
            {
                throw new InvalidOperationException(message);
            }
            catch (Exception e)
            {
                ScriptLog.ReportException(e, context);
            }
        }

        public static string CallEmptyLogRows()
        {
            return Outcome(() => { ScriptLog.Break(); ScriptLog.DrawDebugLine(V(0f, 0f, 0f), V(1f, 1f, 1f), new Color()); });
        }
    }
}
