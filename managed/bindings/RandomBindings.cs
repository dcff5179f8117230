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

    // Values a game keeps between runs, per user: integers, floats and texts by key.
    public static class SettingsStore
    {
        // False when the settings could not be opened for writing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetInt(string key, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetFloat(string key, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool SetString(string key, string value);

        // The stored value, or the default when there is none of that type.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int GetInt(string key, int defaultValue);

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetFloat(string key, float defaultValue);

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0.0f);
        }

        // An empty stored text also gives the default.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string GetString(string key, string defaultValue);

        public static string GetString(string key)
        {
            return GetString(key, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteKey(string key);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeleteAll();

        // Values are written as they are set; this does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int Save();
    }
}
