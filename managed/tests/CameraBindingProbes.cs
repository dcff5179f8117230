using System;
using System.Text;
using VireoEngine;

namespace VireoEngineTests
{
    // Lists cameras, sets and reads their settings, converts points and makes rays from a script.
    public static class CameraBindingProbes
    {
        static string Ids(Camera[] cameras)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < cameras.Length; ++i)
            {
                text.Append(i == 0 ? "" : ",").Append(cameras[i] == null ? 0 : cameras[i].GetId());
            }
            return text.ToString();
        }

        // "count | all | filled-count: filled-with-trailing-slot | short | null".
        public static string List()
        {
            string text = Camera.AllCamerasCount + " | " + Ids(Camera.AllCameras);
            Camera[] filled = new Camera[Camera.AllCamerasCount + 1];
            int written = Camera.GetAllCameras(filled);
            text += " | " + written + ": " + Ids(filled);
            try
            {
                Camera.GetAllCameras(new Camera[Camera.AllCamerasCount - 1]);
                text += " | returned";
            }
            catch (ArgumentException)
            {
                text += " | raised";
            }
            try
            {
                Camera.GetAllCameras(null);
                text += " | returned";
            }
            catch (NullReferenceException)
            {
                text += " | raised";
            }
            return text + " | " + (Camera.Current == null);
        }

        // Each setter then its getter.
        public static string Settings(Camera camera)
        {
            StringBuilder text = new StringBuilder();
            camera.FieldOfView = 45.0f;
            camera.NearPlane = 0.5f;
            camera.FarPlane = 200.0f;
            text.Append(camera.FieldOfView).Append(" ").Append(camera.NearPlane).Append(" ")
                .Append(camera.FarPlane);
            camera.RenderPath = -1;
            text.Append(" ").Append(camera.RenderPath);
            camera.OrthographicHalfHeight = 3.0f;
            camera.Orthographic = true;
            text.Append(" ").Append(camera.OrthographicHalfHeight).Append(" ").Append(camera.Orthographic);
            camera.Orthographic = false;
            camera.TransparencySortRule = 2;
            camera.Depth = 4.0f;
            camera.VisibleLayers = 5;
            camera.EventLayers = 9;
            camera.ClearMode = 3;
            text.Append(" ").Append(camera.TransparencySortRule).Append(" ").Append(camera.Depth).Append(" ")
                .Append(camera.VisibleLayers).Append(" ").Append(camera.EventLayers).Append(" ")
                .Append(camera.ClearMode);
            Color background;
            background.R = 0.25f;
            background.G = 0.5f;
            background.B = 0.75f;
            background.A = 1.0f;
            camera.BackgroundColor = background;
            text.Append(" ").Append(camera.BackgroundColor.B);
            Rect viewport;
            viewport.X = 0.0f;
            viewport.Y = 0.0f;
            viewport.Width = 0.5f;
            viewport.Height = 1.0f;
            camera.Rect = viewport;
            text.Append(" ").Append(camera.Rect.Width).Append(" ").Append(camera.PixelWidth).Append(" ")
                .Append(camera.PixelHeight);
            camera.UsesOcclusionCulling = false;
            camera.LayerCullSpherical = true;
            camera.ClearStencilAfterLighting = true;
            camera.DepthTextureRequest = 1;
            camera.StereoEyeDistance = 0.5f;
            camera.StereoFocusDistance = 7.0f;
            text.Append(" ").Append(camera.UsesOcclusionCulling).Append(" ").Append(camera.LayerCullSpherical)
                .Append(" ").Append(camera.ClearStencilAfterLighting).Append(" ").Append(camera.DepthTextureRequest)
                .Append(" ").Append(camera.StereoEyeDistance).Append(" ").Append(camera.StereoFocusDistance)
                .Append(" ").Append(camera.LayerCullDistances.Length);
            return text.ToString();
        }

        // Rays through points that differ only in z: "same-origin same-direction".
        public static string Rays(Camera camera)
        {
            Vector3 a;
            a.X = 0.25f;
            a.Y = 0.75f;
            a.Z = 1.0f;
            Vector3 b = a;
            b.Z = 50.0f;
            Ray first = camera.ViewportPointToRay(a);
            Ray second = camera.ViewportPointToRay(b);
            Vector3 screen = camera.ViewportToScreenPoint(a);
            Ray third = camera.ScreenPointToRay(screen);
            return (first.Origin.X == second.Origin.X && first.Origin.Z == second.Origin.Z) + " " +
                   (first.Direction.Y == second.Direction.Y && first.Direction.Z == second.Direction.Z) + " " +
                   (Math.Abs(third.Direction.X - first.Direction.X) < 1e-4f);
        }

        // The viewport point a world point lands on, and back.
        public static string RoundTrip(Camera camera, float x, float y, float z)
        {
            Vector3 world;
            world.X = x;
            world.Y = y;
            world.Z = z;
            Vector3 viewport = camera.WorldToViewportPoint(world);
            Vector3 back = camera.ViewportToWorldPoint(viewport);
            return viewport.X.ToString("0.000") + " " + viewport.Y.ToString("0.000") + " " +
                   viewport.Z.ToString("0.000") + " " + back.X.ToString("0.000") + " " + back.Y.ToString("0.000") +
                   " " + back.Z.ToString("0.000");
        }

        // The oblique projection's sixteen elements, column by column, in round-trip form.
        public static string Oblique(Camera camera, float a, float b, float c, float d)
        {
            Vector4 plane;
            plane.X = a;
            plane.Y = b;
            plane.Z = c;
            plane.W = d;
            Matrix4x4 m = camera.CalculateObliqueMatrix(plane);
            float[] values = { m.M00, m.M10, m.M20, m.M30, m.M01, m.M11, m.M21, m.M31,
                               m.M02, m.M12, m.M22, m.M32, m.M03, m.M13, m.M23, m.M33 };
            StringBuilder text = new StringBuilder();
            foreach (float value in values)
            {
                text.Append(value.ToString("R", System.Globalization.CultureInfo.InvariantCulture)).Append(" ");
            }
            return text.ToString().Trim();
        }

        // Copying from a null camera is reported and returns; the replacement shader is cleared.
        public static string CopyFromNull(Camera camera)
        {
            camera.CopyFrom(null);
            camera.ResetReplacementShader();
            return camera.RenderToCubemapTarget(null, 63) + " " + camera.RenderToCubemapTexture(null, 63);
        }
    }
}
