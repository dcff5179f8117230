using System;
using System.Runtime.CompilerServices;

namespace VireoEngine
{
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
