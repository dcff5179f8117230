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
            SceneRenderSettings.FogEnabled = true;
            SceneRenderSettings.FogMode = 1;
            SceneRenderSettings.FogDensity = 0.5f;
            SceneRenderSettings.FogStartDistance = 2.0f;
            SceneRenderSettings.FogEndDistance = 40.0f;
            Color ambient;
            ambient.R = 0.25f;
            ambient.G = 0.5f;
            ambient.B = 0.75f;
            ambient.A = 1.0f;
            SceneRenderSettings.AmbientColor = ambient;
            SceneRenderSettings.HaloStrength = 0.75f;
            SceneRenderSettings.FlareStrength = 2.0f;
            SceneRenderSettings.FlareFadeSpeed = 5.0f;
            return SceneRenderSettings.FogEnabled + " " + SceneRenderSettings.FogMode + " " + SceneRenderSettings.FogDensity + " " +
                   SceneRenderSettings.FogStartDistance + " " + SceneRenderSettings.FogEndDistance + " " +
                   SceneRenderSettings.AmbientColor.R + " " + SceneRenderSettings.HaloStrength + " " +
                   SceneRenderSettings.FlareStrength + " " + SceneRenderSettings.FlareFadeSpeed;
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
            CurrentQualityLevel.CurrentLevel = 1;
            CurrentQualityLevel.IncreaseLevel(false);
            string text = CurrentQualityLevel.GetQualityLevel().ToString();
            CurrentQualityLevel.DecreaseLevel(false);
            CurrentQualityLevel.DecreaseLevel(false);
            CurrentQualityLevel.SetShadowDistance(-5.0f);
            return text + " " + CurrentQualityLevel.GetQualityLevel() + " " + CurrentQualityLevel.Names.Length +
                   " " + CurrentQualityLevel.ShadowDistance;
        }

        // Sets the lightmap mode: "stored" or "raised" with the mode kept.
        public static string LightmapMode(int mode)
        {
            try
            {
                LightmapTable.Mode = mode;
            }
            catch (ArgumentException)
            {
                return "raised " + LightmapTable.Mode;
            }
            return "stored " + LightmapTable.Mode;
        }

        // Draws count generated points instances times.
        public static string DrawProcedural(int count, int instances)
        {
            Drawing.DrawProcedural(MeshTopology.Points, count, instances);
            return "returned";
        }

        // The active buffers' words while the screen is the target.
        public static string ActiveBuffers()
        {
            RenderBufferRecord color = Drawing.ActiveColorBuffer;
            RenderBufferRecord depth = Drawing.ActiveDepthBuffer;
            return color.InstanceId + " " + color.Surface.ToInt64() + " " + depth.InstanceId + " " +
                   depth.Surface.ToInt64() + " " + (RenderTargetTexture.Active == null);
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
            position.X = 0.0f;
            position.Y = 0.0f;
            position.Z = 0.0f;
            Quaternion rotation;
            rotation.X = 0.0f;
            rotation.Y = 0.0f;
            rotation.Z = 0.0f;
            rotation.W = 1.0f;
            Drawing.DrawMeshNow(null, position, rotation);
            Drawing.DrawMeshNow(null, new Matrix4x4(), -1);
            return "returned";
        }

        // Buffers of the screen (all zero) bind the screen; five colour buffers or none are reported.
        public static string ScreenBuffers()
        {
            RenderBufferRecord none = new RenderBufferRecord();
            RenderTargetTexture.SetRenderBuffers(none, none);
            RenderTargetTexture.SetRenderBuffers(new RenderBufferRecord[5], none);
            RenderTargetTexture.SetRenderBuffers(new RenderBufferRecord[0], none);
            RenderTargetTexture.SetRenderBuffers(new RenderBufferRecord[4], none);
            return (RenderTargetTexture.Active == null).ToString();
        }

        // Planes of the identity matrix (the clip cube) tested against boxes: "inside outside straddling".
        public static string Frustum()
        {
            Matrix4x4 identity = new Matrix4x4();
            identity.M00 = 1.0f;
            identity.M11 = 1.0f;
            identity.M22 = 1.0f;
            identity.M33 = 1.0f;
            Plane[] planes = FrustumPlanes.Extract(identity);
            Bounds box;
            box.Extents.X = 0.5f;
            box.Extents.Y = 0.5f;
            box.Extents.Z = 0.5f;
            box.Center.X = 0.0f;
            box.Center.Y = 0.0f;
            box.Center.Z = 0.0f;
            string text = planes.Length + " " + FrustumPlanes.TestBox(planes, box);
            box.Center.X = 5.0f;
            text += " " + FrustumPlanes.TestBox(planes, box);
            box.Center.X = 1.25f;
            return text + " " + FrustumPlanes.TestBox(planes, box);
        }

        // Two lightmaps set and read back: "count first-far-is-texture first-near-null second-far-null";
        // then a null element raises.
        public static string Lightmaps(Texture2D texture)
        {
            LightmapRecord first = new LightmapRecord();
            first.PrimaryTexture = texture;
            LightmapRecord second = new LightmapRecord();
            LightmapTable.Entries = new LightmapRecord[] { first, second };
            LightmapRecord[] read = LightmapTable.Entries;
            string text = read.Length + " " + (read[0].PrimaryTexture.GetId() == texture.GetId()) + " " +
                          (read[0].SecondaryTexture == null) + " " + (read[1].PrimaryTexture == null);
            try
            {
                LightmapTable.Entries = new LightmapRecord[] { first, null };
                text += " returned";
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            return text + " " + LightmapTable.Entries.Length;
        }

        // The projector's settings, then its material set to a wrapper whose material is gone.
        public static string Projector(MaterialProjector projector, Material deadMaterial)
        {
            projector.NearClipPlane = 0.5f;
            projector.FarClipPlane = 30.0f;
            projector.FieldOfView = 50.0f;
            projector.AspectRatio = 2.0f;
            projector.Orthographic = true;
            projector.OrthographicSize = 4.0f;
            projector.IgnoreLayers = 12;
            projector.Material = (Material)null;
            string text = projector.NearClipPlane + " " + projector.FarClipPlane + " " + projector.FieldOfView +
                          " " + projector.AspectRatio + " " + projector.Orthographic + " " +
                          projector.OrthographicSize + " " + projector.IgnoreLayers + " " +
                          (projector.Material == null);
            projector.Material = deadMaterial;
            return text + " " + (projector.Material == null);
        }

        // "live-material-read-back", then the override set to a wrapper whose material is gone.
        public static string SkyOverride(SkyMaterialOverride sky, Material material, Material deadMaterial)
        {
            sky.Material = material;
            string text = (sky.Material != null && sky.Material.GetId() == material.GetId()).ToString();
            sky.Material = deadMaterial;
            return text + " " + (sky.Material == null);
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
            position.X = 0.0f;
            position.Y = 0.0f;
            position.Z = 0.0f;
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
            string text = probes.Count + " " + probes.CellCount + " " + probes.Positions.Length + " " +
                          probes.Coefficients.Length;
            try
            {
                float[] values = new float[setLength];
                for (int i = 0; i < setLength; ++i)
                {
                    values[i] = i;
                }
                probes.Coefficients = values;
                text += " stored";
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            float[] after = probes.Coefficients;
            return text + " " + after.Length + (after.Length > 28 ? " " + after[28] : "");
        }

        static string Keys(Gradient gradient)
        {
            StringBuilder text = new StringBuilder();
            foreach (GradientColorKey key in gradient.ColorKeys)
            {
                text.Append(key.Color.R).Append("/").Append(key.Color.A).Append("@").Append(key.Time).Append(" ");
            }
            foreach (GradientAlphaKey key in gradient.AlphaKeys)
            {
                text.Append("a").Append(key.Alpha).Append("@").Append(key.Time).Append(" ");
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
                color.R = i / 7.0f;
                color.G = 0.0f;
                color.B = 0.0f;
                color.A = 0.0f;
                eight[i] = new GradientColorKey(color, i / 7.0f);
            }
            gradient.SetKeys(eight, new GradientAlphaKey[] { new GradientAlphaKey(0.2f, 0.0f),
                                                            new GradientAlphaKey(0.6f, 1.0f) });
            text += " | " + gradient.ColorKeys.Length + " " + gradient.AlphaKeys.Length;
            gradient.ColorKeys = new GradientColorKey[9];
            gradient.AlphaKeys = null;
            text += " | " + gradient.ColorKeys.Length + " " + gradient.AlphaKeys.Length;
            Color start = gradient.Evaluate(-3.0f);
            Color zero = gradient.Evaluate(0.0f);
            Color end = gradient.Evaluate(1.0f);
            return text + " | " + (start.R == zero.R && start.A == zero.A) + " " + zero.A.ToString("0.00") + " " +
                   end.R + " " + end.A.ToString("0.00");
        }
    }
}
