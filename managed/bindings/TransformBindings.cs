using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // Position, rotation and scale of an entity, its place in the hierarchy, and conversions between its
    // local space and world space. Angles are in degrees; rotations are quaternions (w last).
    public partial class Transform
    {
        // ---- placement ----

        // The position in world space.
        public Vector3 position
        {
            get { Vector3 value; INTERNAL_get_position(out value); return value; }
            set { INTERNAL_set_position(ref value); }
        }

        // The position relative to the parent (world space for a root).
        public Vector3 localPosition
        {
            get { Vector3 value; INTERNAL_get_localPosition(out value); return value; }
            set { INTERNAL_set_localPosition(ref value); }
        }

        // The local rotation as Euler angles in degrees (applied z first, then x, then y).
        public Vector3 localEulerAngles
        {
            get { Vector3 value; INTERNAL_get_localEulerAngles(out value); return value; }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }

        // The rotation in world space.
        public Quaternion rotation
        {
            get { Quaternion value; INTERNAL_get_rotation(out value); return value; }
            set { INTERNAL_set_rotation(ref value); }
        }

        // The rotation relative to the parent; stored normalised.
        public Quaternion localRotation
        {
            get { Quaternion value; INTERNAL_get_localRotation(out value); return value; }
            set { INTERNAL_set_localRotation(ref value); }
        }

        public Vector3 localScale
        {
            get { Vector3 value; INTERNAL_get_localScale(out value); return value; }
            set { INTERNAL_set_localScale(ref value); }
        }

        // The approximate scale in world space (exact without skew).
        public Vector3 lossyScale
        {
            get { Vector3 value; INTERNAL_get_lossyScale(out value); return value; }
        }

        // Turns world points into local points.
        public Matrix4x4 worldToLocalMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_worldToLocalMatrix(out value); return value; }
        }

        // Turns local points into world points.
        public Matrix4x4 localToWorldMatrix
        {
            get { Matrix4x4 value; INTERNAL_get_localToWorldMatrix(out value); return value; }
        }

        // Set when the transform changed; scripts clear it themselves.
        public extern bool hasChanged
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // ---- hierarchy ----

        // Null for a root. Setting it keeps the world placement.
        public Transform parent
        {
            get { return INTERNAL_get_parent(); }
            set { INTERNAL_SetParent(value); }
        }

        // Makes parent (null: none) the parent, keeping the world position, rotation and scale.
        public void SetParent(Transform parent)
        {
            INTERNAL_SetParent(parent);
        }

        // With worldPositionStays false the local values stay and the world placement follows the parent.
        public void SetParent(Transform parent, bool worldPositionStays)
        {
            INTERNAL_SetParentWithMode(parent, worldPositionStays);
        }

        // The topmost transform of the hierarchy; this transform when it has no parent.
        public extern Transform root
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        // Unparents every child; each keeps its world placement.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachChildren();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsFirstSibling();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsLastSibling();

        // 0 or less moves it first, the last index or more moves it last.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetSiblingIndex(int index);

        // The position among the parent's children; 0 for a root.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetSiblingIndex();

        // The descendant named by a '/'-separated path ("..": the parent; a leading '/': from the scene's
        // roots), or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform Find(string name);

        // True when parent is this transform or one of its ancestors; parent must not be null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsChildOf(Transform parent);

        // Throws an EngineException for an index outside 0 to childCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        // ---- rotations ----

        // Rotates by angle degrees about an axis given in world space.
        public void Rotate(Vector3 axis, float angle)
        {
            INTERNAL_RotateAroundWorldAxis(ref axis, angle);
        }

        public void RotateAroundWorldAxis(Vector3 axis, float angle)
        {
            INTERNAL_RotateAroundWorldAxis(ref axis, angle);
        }

        // Rotates by angle degrees about an axis given in the parent's space (world space for a root).
        public void RotateAroundParentAxis(Vector3 axis, float angle)
        {
            INTERNAL_RotateAroundParentAxis(ref axis, angle);
        }

        // Turns the forward axis toward a world point, the up axis toward world up.
        public void LookAt(Vector3 worldPosition)
        {
            Vector3 up = new Vector3 { x = 0f, y = 1f, z = 0f };
            INTERNAL_LookAt(ref worldPosition, ref up);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_LookAt(ref worldPosition, ref worldUp);
        }

        public void LookAt(Transform target)
        {
            LookAt(target.position);
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            LookAt(target.position, worldUp);
        }

        // ---- space conversions ----

        // Rotation only.
        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_TransformDirection(ref direction, out value); return value;
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value; INTERNAL_InverseTransformDirection(ref direction, out value); return value;
        }

        // Scale and rotation, no translation.
        public Vector3 TransformVector(Vector3 vector)
        {
            Vector3 value; INTERNAL_TransformVector(ref vector, out value); return value;
        }

        public Vector3 InverseTransformVector(Vector3 vector)
        {
            Vector3 value; INTERNAL_InverseTransformVector(ref vector, out value); return value;
        }

        // A local point to world space.
        public Vector3 TransformPoint(Vector3 point)
        {
            Vector3 value; INTERNAL_TransformPoint(ref point, out value); return value;
        }

        // A world point to local space.
        public Vector3 InverseTransformPoint(Vector3 point)
        {
            Vector3 value; INTERNAL_InverseTransformPoint(ref point, out value); return value;
        }

        // ---- internal calls ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localEulerAngles(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localEulerAngles(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_rotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_localScale(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Transform INTERNAL_get_parent();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetParent(Transform parent);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_SetParentWithMode(Transform parent, bool worldPositionStays);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_RotateAroundWorldAxis(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_RotateAroundParentAxis(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_LookAt(ref Vector3 target, ref Vector3 up);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_TransformDirection(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_InverseTransformDirection(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_TransformVector(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_InverseTransformVector(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_TransformPoint(ref Vector3 point, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_InverseTransformPoint(ref Vector3 point, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_lossyScale(out Vector3 value);
    }

    // The game clock. Inside a fixed step time and deltaTime are those of the fixed step; everywhere else
    // those of the frame. Times are in seconds.
    public static class Time
    {
        public static extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Seconds since the last scene finished loading.
        public static extern float timeSinceLevelLoad { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float deltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The time of the latest fixed step.
        public static extern float fixedTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds since start-up at the start of the frame, unaffected by timeScale.
        public static extern float unscaledTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds between the last two frames.
        public static extern float unscaledDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Clamped to at least a tenth of a millisecond; maximumDeltaTime grows to it when needed.
        public static extern float fixedDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // The most game time one frame may advance; never below fixedDeltaTime.
        public static extern float maximumDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float smoothDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 0 to 100; other values are refused with an error and the scale stays.
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int frameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int renderedFrameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds since start-up, read now.
        public static extern float realtimeSinceStartup { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Above 0, every frame advances game time by timeScale / captureFramerate whatever it took.
        public static extern int captureFramerate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
