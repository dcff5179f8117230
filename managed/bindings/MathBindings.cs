using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // origin + t * direction.
    public struct Ray { public Vector3 Origin, Direction; }

    // Vector, rotation, matrix, box, colour-space and noise operations. Angles are in radians unless a
    // name says degrees.
    public static class VectorMath
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Vector3[] NewVectorArray();

        // t is clamped to [0, 1].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Slerp(ref Vector3 a, ref Vector3 b, float t, out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OrthoNormalize2(ref Vector3 normal, ref Vector3 tangent);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OrthoNormalize3(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RotateTowards(ref Vector3 current, ref Vector3 target, float maxAngle, float maxLength,
                                                out Vector3 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FromToRotation(ref Vector3 from, ref Vector3 to, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SlerpRotation(ref Quaternion a, ref Quaternion b, float t, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SlerpRotationUnclamped(ref Quaternion a, ref Quaternion b, float t, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InverseRotation(ref Quaternion q, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EulerRotation(ref Vector3 angles, out Quaternion result);
        // A singular matrix gives all zeros.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Inverse(ref Matrix4x4 m, out Matrix4x4 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Transpose(ref Matrix4x4 m, out Matrix4x4 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool TryInvert(ref Matrix4x4 m, out Matrix4x4 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsIdentity(Matrix4x4 m);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TranslationRotationScale(ref Vector3 position, ref Quaternion rotation, ref Vector3 scale,
                                                           out Matrix4x4 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Orthographic(float left, float right, float bottom, float top, float near, float far,
                                               out Matrix4x4 result);
        // The field of view in degrees.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Perspective(float fov, float aspect, float near, float far, out Matrix4x4 result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool BoxContains(ref Bounds box, ref Vector3 point);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float BoxSqrDistance(ref Bounds box, ref Vector3 point);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool RayHitsBox(ref Ray ray, ref Bounds box, out float distance);
        // The larger power on a tie; above 2^31 it is 2^31.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern uint ClosestPowerOfTwo(uint value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GammaToLinear(float value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float LinearToGamma(float value);
        // At most one bit set (0 too).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(uint value);
        // Gradient noise of the absolute coordinates, about [0, 1].
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Noise(float x, float y);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ToAngleAxisRaw(ref Quaternion q, out Vector3 axis, out float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AngleAxisRadians(ref Vector3 axis, float angle, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AngleAxis(float degrees, ref Vector3 axis, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LookRotation(ref Vector3 forward, ref Vector3 up, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void AxisAngleRadians(ref Vector3 axis, float angle, out Quaternion result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ToEuler(ref Quaternion q, out Vector3 angles);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ToAngleAxis(ref Quaternion q, out Vector3 axis, out float angle);
        // t is clamped to [0, 1]; the shorter way, normalised.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LerpRotation(ref Quaternion a, ref Quaternion b, float t, out Quaternion result);
    }
}
