using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Reads and sets lights, the enable switch and the main camera from a script.
    public static class LightBindingProbes
    {
        // The instance ids of the lights of the type that reach the layer, comma-separated.
        public static string Lights(int type, int layer)
        {
            Light[] lights = Light.GetLights(type, layer);
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < lights.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(lights[i].GetInstanceID());
            }
            return text.ToString();
        }

        // Each setter then its getter: "intensity-low intensity-high range-tiny range spot shadows strength
        // bias softness fade colour.g mask drawSprite renderMode".
        public static string Settings(Light light)
        {
            StringBuilder text = new StringBuilder();
            light.intensity = -1.0f;
            text.Append(light.intensity);
            light.intensity = 20.0f;
            text.Append(" ").Append(light.intensity);
            light.range = 0.00001f;
            text.Append(" ").Append(light.range);
            light.range = 12.5f;
            text.Append(" ").Append(light.range);
            light.spotAngle = 45.0f;
            text.Append(" ").Append(light.spotAngle);
            light.shadows = 2;
            light.shadowStrength = 0.25f;
            light.shadowBias = 0.5f;
            light.shadowSoftness = 3.0f;
            light.shadowSoftnessFade = 2.0f;
            text.Append(" ").Append(light.shadows).Append(" ").Append(light.shadowStrength).Append(" ")
                .Append(light.shadowBias).Append(" ").Append(light.shadowSoftness).Append(" ")
                .Append(light.shadowSoftnessFade);
            Color color;
            color.r = 0.5f;
            color.g = 0.75f;
            color.b = 1.0f;
            color.a = 1.0f;
            light.color = color;
            text.Append(" ").Append(light.color.g);
            light.cullingMask = 6;
            text.Append(" ").Append(light.cullingMask);
            light.drawSprite = true;
            text.Append(" ").Append(light.drawSprite);
            light.renderMode = 2;
            text.Append(" ").Append(light.renderMode);
            return text.ToString();
        }

        // A render mode above 2 raises before anything is stored: "raised mode".
        public static string BadRenderMode(Light light, int mode)
        {
            try
            {
                light.renderMode = mode;
            }
            catch (ArgumentException)
            {
                return "raised " + light.renderMode;
            }
            return "returned " + light.renderMode;
        }

        // "enabled active" before, after switching off, after switching on again.
        public static string Enable(EnableableComponent component)
        {
            string text = component.enabled + " " + component.isActiveAndEnabled;
            component.enabled = false;
            text += " | " + component.enabled + " " + component.isActiveAndEnabled;
            component.enabled = true;
            return text + " | " + component.enabled + " " + component.isActiveAndEnabled;
        }

        // The main camera's instance id, 0 for none.
        public static string MainCamera()
        {
            Camera camera = Camera.main;
            return (camera == null ? 0 : camera.GetInstanceID()) + " " + Screen.windowWidth + "x" + Screen.windowHeight;
        }

        // The lights of an array with a null element and a dead light become the device's lights.
        public static string SetupLights(Light first, Light dead, Light second)
        {
            Drawing.SetupFixedFunctionLights(new Light[] { first, null, dead, second });
            Drawing.SetupFixedFunctionLights(null);
            return "returned";
        }

        // A call on a wrapper whose light is gone raises the null-reference error.
        public static string DeadLight(Light light)
        {
            try
            {
                light.intensity = 2.0f;
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
            return "returned";
        }
    }
}
