using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // One random number generator that every script shares: reseeding it repeats its sequence.
    public static class Random
    {
        // The seed just after seeding, a word of the generator's state afterwards.
        public static extern int Seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A value between a and b (either way round), both included.
        public static float Between(float a, float b)
        {
            return BetweenFloats(a, b);
        }

        // A value from a (included) to b (excluded); a when both are equal.
        public static int Between(int a, int b)
        {
            return BetweenInts(a, b);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BetweenFloats(float a, float b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int BetweenInts(int a, int b);

        // From 0 (included) to 1 (excluded).
        public static extern float Fraction
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector3 PointInSphere
        {
            get { Vector3 v; ReadPointInSphere(out v); return v; }
        }

        public static Vector2 PointInCircle
        {
            get { Vector2 v; ReadPointInCircle(out v); return v; }
        }

        public static Vector3 PointOnSphere
        {
            get { Vector3 v; ReadPointOnSphere(out v); return v; }
        }

        // A rotation uniform over all rotations.
        public static Quaternion AnyRotation
        {
            get { Quaternion q; ReadAnyRotation(out q); return q; }
        }

        // The normalised rotation of four random components.
        public static Quaternion UniformRotation
        {
            get { Quaternion q; ReadUniformRotation(out q); return q; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadPointInSphere(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadPointInCircle(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadPointOnSphere(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadAnyRotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReadUniformRotation(out Quaternion value);
    }
}
