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
                text.Append(i == 0 ? "" : ",").Append(lights[i].GetId());
            }
            return text.ToString();
        }

        // Each setter then its getter: "intensity-low intensity-high range-tiny range spot shadows strength
        // bias softness fade colour.g mask drawSprite renderMode".
        public static string Settings(Light light)
        {
            StringBuilder text = new StringBuilder();
            light.Intensity = -1.0f;
            text.Append(light.Intensity);
            light.Intensity = 20.0f;
            text.Append(" ").Append(light.Intensity);
            light.Range = 0.00001f;
            text.Append(" ").Append(light.Range);
            light.Range = 12.5f;
            text.Append(" ").Append(light.Range);
            light.SpotAngle = 45.0f;
            text.Append(" ").Append(light.SpotAngle);
            light.ShadowKind = 2;
            light.ShadowStrength = 0.25f;
            light.ShadowBias = 0.5f;
            light.ShadowSoftness = 3.0f;
            light.ShadowSoftnessFade = 2.0f;
            text.Append(" ").Append(light.ShadowKind).Append(" ").Append(light.ShadowStrength).Append(" ")
                .Append(light.ShadowBias).Append(" ").Append(light.ShadowSoftness).Append(" ")
                .Append(light.ShadowSoftnessFade);
            Color color;
            color.R = 0.5f;
            color.G = 0.75f;
            color.B = 1.0f;
            color.A = 1.0f;
            light.Color = color;
            text.Append(" ").Append(light.Color.G);
            light.VisibleLayers = 6;
            text.Append(" ").Append(light.VisibleLayers);
            light.DrawsSprite = true;
            text.Append(" ").Append(light.DrawsSprite);
            light.RenderMode = 2;
            text.Append(" ").Append(light.RenderMode);
            return text.ToString();
        }

        // The cookie and the sprite set read back as set, then as none: "True True False False".
        public static string Attachments(Light light, Texture cookie, SpriteSetAsset set)
        {
            light.Cookie = cookie;
            light.SpriteSet = set;
            string text = (light.Cookie == cookie) + " " + (light.SpriteSet == set);
            light.Cookie = null;
            light.SpriteSet = null;
            return text + " " + (light.Cookie != null) + " " + (light.SpriteSet != null);
        }

        // A render mode above 2 raises before anything is stored: "raised mode".
        public static string BadRenderMode(Light light, int mode)
        {
            try
            {
                light.RenderMode = mode;
            }
            catch (ArgumentException)
            {
                return "raised " + light.RenderMode;
            }
            return "returned " + light.RenderMode;
        }

        // "enabled active" before, after switching off, after switching on again.
        public static string Enable(EnableableComponent component)
        {
            string text = component.Enabled + " " + component.IsActiveAndEnabled;
            component.Enabled = false;
            text += " | " + component.Enabled + " " + component.IsActiveAndEnabled;
            component.Enabled = true;
            return text + " | " + component.Enabled + " " + component.IsActiveAndEnabled;
        }

        // The main camera's instance id, 0 for none.
        public static string MainCamera()
        {
            Camera camera = Camera.Primary;
            return (camera == null ? 0 : camera.GetId()) + " " + Screen.WindowWidth + "x" + Screen.WindowHeight;
        }

        // The lights of an array with a null element and a dead light become the device's lights.
        public static string SetupLights(Light first, Light dead, Light second)
        {
            Drawing.SetupLights(new Light[] { first, null, dead, second });
            Drawing.SetupLights(null);
            return "returned";
        }

        // A call on a wrapper whose light is gone raises the null-reference error.
        public static string DeadLight(Light light)
        {
            try
            {
                light.Intensity = 2.0f;
            }
            catch (NullReferenceException)
            {
                return "raised";
            }
            return "returned";
        }
    }
}
