using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Sets and reads the scene's render settings, quality levels, lightmap settings, projectors, sky
    // overrides, light probes and colour gradients from a script.
    public static class RenderSettingsBindingProbes
    {
        // "fog mode density start end ambient.r halo flare fade".
        public static string Fog()
        {
            RenderSettings.fog = true;
            RenderSettings.fogMode = 1;
            RenderSettings.fogDensity = 0.5f;
            RenderSettings.fogStartDistance = 2.0f;
            RenderSettings.fogEndDistance = 40.0f;
            Color ambient;
            ambient.r = 0.25f;
            ambient.g = 0.5f;
            ambient.b = 0.75f;
            ambient.a = 1.0f;
            RenderSettings.ambientLight = ambient;
            RenderSettings.haloStrength = 0.75f;
            RenderSettings.flareStrength = 2.0f;
            RenderSettings.flareFadeSpeed = 5.0f;
            return RenderSettings.fog + " " + RenderSettings.fogMode + " " + RenderSettings.fogDensity + " " +
                   RenderSettings.fogStartDistance + " " + RenderSettings.fogEndDistance + " " +
                   RenderSettings.ambientLight.r + " " + RenderSettings.haloStrength + " " +
                   RenderSettings.flareStrength + " " + RenderSettings.flareFadeSpeed;
        }

        // "stored-shadow-mode stored-cascades" for the two values given.
        public static string Shadows(int mode, int cascades)
        {
            return CurrentQualityLevel.SetShadowMode(mode) + " " + CurrentQualityLevel.SetShadowCascades(cascades);
        }

        // The level index after selecting level.
        public static string SelectLevel(int level)
        {
            CurrentQualityLevel.SetQualityLevel(level, false);
            return CurrentQualityLevel.GetQualityLevel().ToString();
        }

        // "after-increase after-decrease names-count distance".
        public static string StepLevels()
        {
            CurrentQualityLevel.currentLevel = 1;
            CurrentQualityLevel.IncreaseLevel(false);
            string text = CurrentQualityLevel.GetQualityLevel().ToString();
            CurrentQualityLevel.DecreaseLevel(false);
            CurrentQualityLevel.DecreaseLevel(false);
            CurrentQualityLevel.SetShadowDistance(-5.0f);
            return text + " " + CurrentQualityLevel.GetQualityLevel() + " " + CurrentQualityLevel.names.Length +
                   " " + CurrentQualityLevel.shadowDistance;
        }

        // Sets the lightmap mode: "stored" or "raised" with the mode kept.
        public static string LightmapMode(int mode)
        {
            try
            {
                LightmapSettings.lightmapsMode = mode;
            }
            catch (ArgumentException)
            {
                return "raised " + LightmapSettings.lightmapsMode;
            }
            return "stored " + LightmapSettings.lightmapsMode;
        }

        // The active buffers' words while the screen is the target.
        public static string ActiveBuffers()
        {
            RenderBufferRecord color = Drawing.activeColorBuffer;
            RenderBufferRecord depth = Drawing.activeDepthBuffer;
            return color.instanceId + " " + color.surface.ToInt64() + " " + depth.instanceId + " " +
                   depth.surface.ToInt64() + " " + (RenderTexture.active == null);
        }

        // Blits with a null material report and draw nothing.
        public static string BlitsWithoutMaterial()
        {
            Drawing.BlitWithMaterial(null, null, null, -1, false);
            Drawing.BlitMultiTap(null, null, null, new Vector2[2]);
            return "returned";
        }

        // An orthographic projection over a rectangle.
        public static string RectangleProjection()
        {
            Drawing.LoadRectangleProjection(10.0f, 30.0f, 20.0f, 60.0f);
            return "returned";
        }

        // Meshes drawn now before any pass was set report and draw nothing, even a null mesh.
        public static string DrawWithoutPass()
        {
            Vector3 position;
            position.x = 0.0f;
            position.y = 0.0f;
            position.z = 0.0f;
            Quaternion rotation;
            rotation.x = 0.0f;
            rotation.y = 0.0f;
            rotation.z = 0.0f;
            rotation.w = 1.0f;
            Drawing.DrawMeshNow(null, position, rotation);
            Drawing.DrawMeshNow(null, new Matrix4x4(), -1);
            return "returned";
        }

        // Buffers of the screen (all zero) bind the screen; five colour buffers or none are reported.
        public static string ScreenBuffers()
        {
            RenderBufferRecord none = new RenderBufferRecord();
            RenderTexture.SetRenderBuffers(none, none);
            RenderTexture.SetRenderBuffers(new RenderBufferRecord[5], none);
            RenderTexture.SetRenderBuffers(new RenderBufferRecord[0], none);
            RenderTexture.SetRenderBuffers(new RenderBufferRecord[4], none);
            return (RenderTexture.active == null).ToString();
        }

        // Planes of the identity matrix (the clip cube) tested against boxes: "inside outside straddling".
        public static string Frustum()
        {
            Matrix4x4 identity = new Matrix4x4();
            identity.m00 = 1.0f;
            identity.m11 = 1.0f;
            identity.m22 = 1.0f;
            identity.m33 = 1.0f;
            Plane[] planes = FrustumPlanes.Extract(identity);
            Bounds box;
            box.extents.x = 0.5f;
            box.extents.y = 0.5f;
            box.extents.z = 0.5f;
            box.center.x = 0.0f;
            box.center.y = 0.0f;
            box.center.z = 0.0f;
            string text = planes.Length + " " + FrustumPlanes.TestBox(planes, box);
            box.center.x = 5.0f;
            text += " " + FrustumPlanes.TestBox(planes, box);
            box.center.x = 1.25f;
            return text + " " + FrustumPlanes.TestBox(planes, box);
        }

        // Two lightmaps set and read back: "count first-far-is-texture first-near-null second-far-null";
        // then a null element raises.
        public static string Lightmaps(Texture2D texture)
        {
            LightmapData first = new LightmapData();
            first.lightmapFar = texture;
            LightmapData second = new LightmapData();
            LightmapSettings.lightmaps = new LightmapData[] { first, second };
            LightmapData[] read = LightmapSettings.lightmaps;
            string text = read.Length + " " + (read[0].lightmapFar.GetInstanceID() == texture.GetInstanceID()) + " " +
                          (read[0].lightmapNear == null) + " " + (read[1].lightmapFar == null);
            try
            {
                LightmapSettings.lightmaps = new LightmapData[] { first, null };
                text += " returned";
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            return text + " " + LightmapSettings.lightmaps.Length;
        }

        // The projector's settings, then its material set to a wrapper whose material is gone.
        public static string Projector(MaterialProjector projector, Material deadMaterial)
        {
            projector.nearClipPlane = 0.5f;
            projector.farClipPlane = 30.0f;
            projector.fieldOfView = 50.0f;
            projector.aspectRatio = 2.0f;
            projector.orthographic = true;
            projector.orthographicSize = 4.0f;
            projector.ignoreLayers = 12;
            projector.material = (Material)null;
            string text = projector.nearClipPlane + " " + projector.farClipPlane + " " + projector.fieldOfView +
                          " " + projector.aspectRatio + " " + projector.orthographic + " " +
                          projector.orthographicSize + " " + projector.ignoreLayers + " " +
                          (projector.material == null);
            projector.material = deadMaterial;
            return text + " " + (projector.material == null);
        }

        // "live-material-read-back", then the override set to a wrapper whose material is gone.
        public static string SkyOverride(SkyMaterialOverride sky, Material material, Material deadMaterial)
        {
            sky.material = material;
            string text = (sky.material != null && sky.material.GetInstanceID() == material.GetInstanceID()).ToString();
            sky.material = deadMaterial;
            return text + " " + (sky.material == null);
        }

        // Interpolation into an array of length floats: "raised" or the sum of the floats.
        public static string Interpolate(LightProbeSet probes, int length)
        {
            float[] values = new float[length];
            for (int i = 0; i < length; ++i)
            {
                values[i] = 9.0f;
            }
            Vector3 position;
            position.x = 0.0f;
            position.y = 0.0f;
            position.z = 0.0f;
            try
            {
                probes.GetInterpolatedLightProbe(position, null, values);
            }
            catch (ArgumentException)
            {
                return "raised";
            }
            float sum = 0.0f;
            foreach (float value in values)
            {
                sum += value;
            }
            return sum.ToString();
        }

        // "count cells positions coefficients-before set(empty) coefficients-after-27-each".
        public static string Coefficients(LightProbeSet probes, int setLength)
        {
            string text = probes.count + " " + probes.cellCount + " " + probes.positions.Length + " " +
                          probes.coefficients.Length;
            try
            {
                float[] values = new float[setLength];
                for (int i = 0; i < setLength; ++i)
                {
                    values[i] = i;
                }
                probes.coefficients = values;
                text += " stored";
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            float[] after = probes.coefficients;
            return text + " " + after.Length + (after.Length > 28 ? " " + after[28] : "");
        }

        static string Keys(Gradient gradient)
        {
            StringBuilder text = new StringBuilder();
            foreach (GradientColorKey key in gradient.colorKeys)
            {
                text.Append(key.color.r).Append("/").Append(key.color.a).Append("@").Append(key.time).Append(" ");
            }
            foreach (GradientAlphaKey key in gradient.alphaKeys)
            {
                text.Append("a").Append(key.alpha).Append("@").Append(key.time).Append(" ");
            }
            return text.ToString().Trim();
        }

        // A new gradient's keys | after eight colour keys | after nine (refused) | evaluations.
        public static string GradientKeys()
        {
            Gradient gradient = new Gradient();
            string text = Keys(gradient);
            GradientColorKey[] eight = new GradientColorKey[8];
            for (int i = 0; i < 8; ++i)
            {
                Color color;
                color.r = i / 7.0f;
                color.g = 0.0f;
                color.b = 0.0f;
                color.a = 0.0f;
                eight[i] = new GradientColorKey(color, i / 7.0f);
            }
            gradient.SetKeys(eight, new GradientAlphaKey[] { new GradientAlphaKey(0.2f, 0.0f),
                                                            new GradientAlphaKey(0.6f, 1.0f) });
            text += " | " + gradient.colorKeys.Length + " " + gradient.alphaKeys.Length;
            gradient.colorKeys = new GradientColorKey[9];
            gradient.alphaKeys = null;
            text += " | " + gradient.colorKeys.Length + " " + gradient.alphaKeys.Length;
            Color start = gradient.Evaluate(-3.0f);
            Color zero = gradient.Evaluate(0.0f);
            Color end = gradient.Evaluate(1.0f);
            return text + " | " + (start.r == zero.r && start.a == zero.a) + " " + zero.a.ToString("0.00") + " " +
                   end.r + " " + end.a.ToString("0.00");
        }
    }
}
