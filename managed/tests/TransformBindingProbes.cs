using System;
using System.Reflection;
using VireoEngine;

namespace VireoEngineTests
{
    // Drives the engine's Transform, Time and Debug API the way a game script does; the native tests pass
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
            return new Vector3 { x = x, y = y, z = z };
        }

        // 0 position, 1 localPosition, 2 localEulerAngles, 3 localScale, 4 lossyScale.
        public static void ReadVector(Transform t, int which, out Vector3 value)
        {
            switch (which)
            {
                case 0: value = t.position; break;
                case 1: value = t.localPosition; break;
                case 2: value = t.localEulerAngles; break;
                case 3: value = t.localScale; break;
                default: value = t.lossyScale; break;
            }
        }

        public static void WriteVector(Transform t, int which, ref Vector3 value)
        {
            switch (which)
            {
                case 0: t.position = value; break;
                case 1: t.localPosition = value; break;
                case 2: t.localEulerAngles = value; break;
                default: t.localScale = value; break;
            }
        }

        // 0 rotation, 1 localRotation.
        public static void ReadRotation(Transform t, int which, out Quaternion value)
        {
            value = which == 0 ? t.rotation : t.localRotation;
        }

        public static void WriteRotation(Transform t, int which, ref Quaternion value)
        {
            if (which == 0)
            {
                t.rotation = value;
            }
            else
            {
                t.localRotation = value;
            }
        }

        // 0 worldToLocalMatrix, 1 localToWorldMatrix.
        public static void ReadMatrix(Transform t, int which, out Matrix4x4 value)
        {
            value = which == 0 ? t.worldToLocalMatrix : t.localToWorldMatrix;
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
                case 0: t.parent = parent; break;
                case 1: t.SetParent(parent); break;
                case 2: t.SetParent(parent, true); break;
                default: t.SetParent(parent, false); break;
            }
        }

        public static Transform Parent(Transform t)
        {
            return t.parent;
        }

        public static Transform Root(Transform t)
        {
            return t.root;
        }

        public static int ChildCount(Transform t)
        {
            return t.childCount;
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
            return t.hasChanged;
        }

        public static void SetHasChanged(Transform t, bool value)
        {
            t.hasChanged = value;
        }

        // Every Transform call once, by its number; the outcome is "ok" or the exception's name.
        public static string CallRow(Transform t, int row)
        {
            Vector3 v = V(1f, 2f, 3f);
            Quaternion q = new Quaternion { x = 0f, y = 0f, z = 0f, w = 1f };
            switch (row)
            {
                case 1: return Outcome(() => v = t.position);
                case 2: return Outcome(() => t.position = v);
                case 3: return Outcome(() => v = t.localPosition);
                case 4: return Outcome(() => t.localPosition = v);
                case 5: return Outcome(() => v = t.localEulerAngles);
                case 6: return Outcome(() => t.localEulerAngles = v);
                case 7: return Outcome(() => q = t.rotation);
                case 8: return Outcome(() => t.rotation = q);
                case 9: return Outcome(() => q = t.localRotation);
                case 10: return Outcome(() => t.localRotation = q);
                case 11: return Outcome(() => v = t.localScale);
                case 12: return Outcome(() => t.localScale = v);
                case 13: return Outcome(() => { Transform p = t.parent; });
                case 14: return Outcome(() => t.SetParent(null));
                case 15: return Outcome(() => t.SetParent(null, false));
                case 16: return Outcome(() => { Matrix4x4 m = t.worldToLocalMatrix; });
                case 17: return Outcome(() => { Matrix4x4 m = t.localToWorldMatrix; });
                case 18: return Outcome(() => t.Rotate(v, 10f));
                case 19: return Outcome(() => t.LookAt(v));
                case 20: return Outcome(() => v = t.TransformDirection(v));
                case 21: return Outcome(() => v = t.InverseTransformDirection(v));
                case 22: return Outcome(() => v = t.TransformVector(v));
                case 23: return Outcome(() => v = t.InverseTransformVector(v));
                case 24: return Outcome(() => v = t.TransformPoint(v));
                case 25: return Outcome(() => v = t.InverseTransformPoint(v));
                case 26: return Outcome(() => { Transform r = t.root; });
                case 27: return Outcome(() => { int c = t.childCount; });
                case 28: return Outcome(() => t.DetachChildren());
                case 29: return Outcome(() => t.SetAsFirstSibling());
                case 30: return Outcome(() => t.SetAsLastSibling());
                case 31: return Outcome(() => t.SetSiblingIndex(1));
                case 32: return Outcome(() => t.GetSiblingIndex());
                case 33: return Outcome(() => t.Find("child"));
                case 34: return Outcome(() => v = t.lossyScale);
                case 36: return Outcome(() => { bool b = t.hasChanged; });
                case 37: return Outcome(() => t.hasChanged = true);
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
                Time.time, Time.timeSinceLevelLoad, Time.deltaTime, Time.fixedTime, Time.unscaledTime,
                Time.unscaledDeltaTime, Time.fixedDeltaTime, Time.maximumDeltaTime, Time.smoothDeltaTime,
                Time.timeScale, Time.frameCount, Time.renderedFrameCount, Time.realtimeSinceStartup,
                Time.captureFramerate,
            };
        }

        // 0 fixedDeltaTime, 1 maximumDeltaTime, 2 timeScale, 3 captureFramerate (truncated to int).
        public static void WriteTime(int which, float value)
        {
            switch (which)
            {
                case 0: Time.fixedDeltaTime = value; break;
                case 1: Time.maximumDeltaTime = value; break;
                case 2: Time.timeScale = value; break;
                default: Time.captureFramerate = (int)value; break;
            }
        }

        // ---- log ----

        // 0 Log, 1 LogWarning, 2 LogError.
        public static void Log(int which, string message, VireoEngine.Object context)
        {
            switch (which)
            {
                case 0: Debug.Log(message, context); break;
                case 1: Debug.LogWarning(message, context); break;
                default: Debug.LogError(message, context); break;
            }
        }

        // A log type that the public calls never pass.
        public static void LogWithType(int logType, string message)
        {
            MethodInfo method = typeof(Debug).GetMethod("Internal_Log", BindingFlags.NonPublic | BindingFlags.Static);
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
                Debug.LogException(e, context);
            }
        }

        public static string CallEmptyLogRows()
        {
            return Outcome(() => { Debug.Break(); Debug.DrawLine(V(0f, 0f, 0f), V(1f, 1f, 1f), new Color()); });
        }
    }
}
