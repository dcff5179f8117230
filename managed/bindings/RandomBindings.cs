using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
    // One random number generator that every script shares: reseeding it repeats its sequence.
    public static class Random
    {
        // The seed just after seeding, a word of the generator's state afterwards.
        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // A value between a and b (either way round), both included.
        public static float Range(float a, float b)
        {
            return RangeFloat(a, b);
        }

        // A value from a (included) to b (excluded); a when both are equal.
        public static int Range(int a, int b)
        {
            return RangeInt(a, b);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float RangeFloat(float a, float b);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RangeInt(int a, int b);

        // From 0 (included) to 1 (excluded).
        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static Vector3 insideUnitSphere
        {
            get { Vector3 v; INTERNAL_get_insideUnitSphere(out v); return v; }
        }

        public static Vector2 insideUnitCircle
        {
            get { Vector2 v; INTERNAL_get_insideUnitCircle(out v); return v; }
        }

        public static Vector3 onUnitSphere
        {
            get { Vector3 v; INTERNAL_get_onUnitSphere(out v); return v; }
        }

        // A rotation uniform over all rotations.
        public static Quaternion rotation
        {
            get { Quaternion q; INTERNAL_get_rotation(out q); return q; }
        }

        // The normalised rotation of four random components.
        public static Quaternion rotationUniform
        {
            get { Quaternion q; INTERNAL_get_rotationUniform(out q); return q; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_insideUnitSphere(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_insideUnitCircle(out Vector2 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_onUnitSphere(out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotation(out Quaternion value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_get_rotationUniform(out Quaternion value);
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
