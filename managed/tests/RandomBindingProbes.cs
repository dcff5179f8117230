using System;
using System.Globalization;
using VireoEngine;

namespace VireoEngineTests
{
    // Draws from the scripts' generator and uses the settings store from a script.
    public static class RandomBindingProbe
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        // After seeding: "seed value range(2,8) rangeInt(3,9) sphere.x rotation.w uniform.w".
        public static string Draw(int seed)
        {
            VireoEngine.Random.Seed = seed;
            string text = VireoEngine.Random.Seed + " " + F(VireoEngine.Random.Fraction) + " " +
                          F(VireoEngine.Random.Between(2.0f, 8.0f)) + " " + VireoEngine.Random.Between(3, 9);
            Vector3 sphere = VireoEngine.Random.PointOnSphere;
            Quaternion rotation = VireoEngine.Random.AnyRotation;
            Quaternion uniform = VireoEngine.Random.UniformRotation;
            return text + " " + F(sphere.X) + " " + F(rotation.W) + " " + F(uniform.W);
        }

        // "setInt getInt getFloat(default) getString has"; then the key is deleted.
        public static string Store(string key)
        {
            bool set = SettingsStore.SetInt(key, 17);
            string text = (set ? "1" : "0") + " " + SettingsStore.GetInt(key, -1) + " " +
                          F(SettingsStore.GetFloat(key, 2.5f)) + " " + SettingsStore.GetString(key, "none") + " " +
                          (SettingsStore.HasKey(key) ? "1" : "0");
            SettingsStore.SetString(key + ".text", "héllo");
            text += " " + SettingsStore.GetString(key + ".text", "none");
            SettingsStore.DeleteKey(key);
            return text + " " + (SettingsStore.HasKey(key) ? "1" : "0") + " " + SettingsStore.Save();
        }
    }
}
