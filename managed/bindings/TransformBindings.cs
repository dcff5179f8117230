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
        public Vector3 Position
        {
            get { Vector3 value; ReadPositionByRef(out value); return value; }
            set { WritePositionByRef(ref value); }
        }

        // The position relative to the parent (world space for a root).
        public Vector3 LocalPosition
        {
            get { Vector3 value; ReadLocalPositionByRef(out value); return value; }
            set { WriteLocalPositionByRef(ref value); }
        }

        // The local rotation as Euler angles in degrees (applied z first, then x, then y).
        public Vector3 LocalEulerAngles
        {
            get { Vector3 value; ReadLocalEulerAnglesByRef(out value); return value; }
            set { WriteLocalEulerAnglesByRef(ref value); }
        }

        // The rotation in world space.
        public Quaternion Rotation
        {
            get { Quaternion value; ReadRotationByRef(out value); return value; }
            set { WriteRotationByRef(ref value); }
        }

        // The rotation relative to the parent; stored normalised.
        public Quaternion LocalRotation
        {
            get { Quaternion value; ReadLocalRotationByRef(out value); return value; }
            set { WriteLocalRotationByRef(ref value); }
        }

        public Vector3 LocalScale
        {
            get { Vector3 value; ReadLocalScaleByRef(out value); return value; }
            set { WriteLocalScaleByRef(ref value); }
        }

        // The approximate scale in world space (exact without skew).
        public Vector3 ApproximateWorldScale
        {
            get { Vector3 value; ReadApproximateWorldScaleByRef(out value); return value; }
        }

        // Turns world points into local points.
        public Matrix4x4 WorldToLocalMatrix
        {
            get { Matrix4x4 value; ReadWorldToLocalMatrixByRef(out value); return value; }
        }

        // Turns local points into world points.
        public Matrix4x4 LocalToWorldMatrix
        {
            get { Matrix4x4 value; ReadLocalToWorldMatrixByRef(out value); return value; }
        }

        // Set when the transform changed; scripts clear it themselves.
        public extern bool HasChanged
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // ---- hierarchy ----

        // Null for a root. Setting it keeps the world placement.
        public Transform Parent
        {
            get { return ReadParent(); }
            set { SetParentNative(value); }
        }

        // Makes parent (null: none) the parent, keeping the world position, rotation and scale.
        public void SetParent(Transform parent)
        {
            SetParentNative(parent);
        }

        // With worldPositionStays false the local values stay and the world placement follows the parent.
        public void SetParent(Transform parent, bool worldPositionStays)
        {
            SetParentWithModeNative(parent, worldPositionStays);
        }

        // The topmost transform of the hierarchy; this transform when it has no parent.
        public extern Transform Root
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int ChildCount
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
            RotateAroundWorldAxisByRef(ref axis, angle);
        }

        public void RotateAroundWorldAxis(Vector3 axis, float angle)
        {
            RotateAroundWorldAxisByRef(ref axis, angle);
        }

        // Rotates by angle degrees about an axis given in the parent's space (world space for a root).
        public void RotateAroundParentAxis(Vector3 axis, float angle)
        {
            RotateAroundParentAxisByRef(ref axis, angle);
        }

        // Turns the forward axis toward a world point, the up axis toward world up.
        public void LookAt(Vector3 worldPosition)
        {
            Vector3 up = new Vector3 { X = 0f, Y = 1f, Z = 0f };
            LookAtByRef(ref worldPosition, ref up);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            LookAtByRef(ref worldPosition, ref worldUp);
        }

        public void LookAt(Transform target)
        {
            LookAt(target.Position);
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            LookAt(target.Position, worldUp);
        }

        // ---- space conversions ----

        // Rotation only.
        public Vector3 TransformDirection(Vector3 direction)
        {
            Vector3 value; TransformDirectionByRef(ref direction, out value); return value;
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            Vector3 value; InverseTransformDirectionByRef(ref direction, out value); return value;
        }

        // Scale and rotation, no translation.
        public Vector3 TransformVector(Vector3 vector)
        {
            Vector3 value; TransformVectorByRef(ref vector, out value); return value;
        }

        public Vector3 InverseTransformVector(Vector3 vector)
        {
            Vector3 value; InverseTransformVectorByRef(ref vector, out value); return value;
        }

        // A local point to world space.
        public Vector3 TransformPoint(Vector3 point)
        {
            Vector3 value; TransformPointByRef(ref point, out value); return value;
        }

        // A world point to local space.
        public Vector3 InverseTransformPoint(Vector3 point)
        {
            Vector3 value; InverseTransformPointByRef(ref point, out value); return value;
        }

        // ---- internal calls ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WritePositionByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalPositionByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalPositionByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalEulerAnglesByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalEulerAnglesByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadRotationByRef(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteRotationByRef(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalRotationByRef(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalRotationByRef(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalScaleByRef(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void WriteLocalScaleByRef(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Transform ReadParent();
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetParentNative(Transform parent);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetParentWithModeNative(Transform parent, bool worldPositionStays);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadWorldToLocalMatrixByRef(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadLocalToWorldMatrixByRef(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void RotateAroundWorldAxisByRef(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void RotateAroundParentAxisByRef(ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void LookAtByRef(ref Vector3 target, ref Vector3 up);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void TransformDirectionByRef(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InverseTransformDirectionByRef(ref Vector3 direction, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void TransformVectorByRef(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InverseTransformVectorByRef(ref Vector3 vector, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void TransformPointByRef(ref Vector3 point, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InverseTransformPointByRef(ref Vector3 point, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void ReadApproximateWorldScaleByRef(out Vector3 value);
    }

    // The game clock. Inside a fixed step time and deltaTime are those of the fixed step; everywhere else
    // those of the frame. Times are in seconds.
    public static class Time
    {
        public static extern float Now { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Seconds since the last scene finished loading.
        public static extern float TimeSinceSceneLoad { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern float DeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // The time of the latest fixed step.
        public static extern float FixedStepTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds since start-up at the start of the frame, unaffected by timeScale.
        public static extern float UnscaledTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds between the last two frames.
        public static extern float UnscaledDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Clamped to at least a tenth of a millisecond; maximumDeltaTime grows to it when needed.
        public static extern float FixedStepDelta
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // The most game time one frame may advance; never below fixedDeltaTime.
        public static extern float MaximumDelta
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float SmoothedDeltaTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // 0 to 100; other values are refused with an error and the scale stays.
        public static extern float Scale
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int FrameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int RenderedFrameCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Real seconds since start-up, read now.
        public static extern float RealTime { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Above 0, every frame advances game time by timeScale / captureFramerate whatever it took.
        public static extern int FixedCaptureRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
